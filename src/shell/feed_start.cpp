#include "shell/feed_start.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

namespace tickerloom {

std::string ws_connection_url(std::string_view url, const std::optional<std::string>& api_key) {
  std::string out(url);
  if (!api_key) return out;
  out += url.find('?') != std::string_view::npos ? '&' : '?';
  out += "api_key=";
  // Everything but RFC 3986's unreserved characters is percent-encoded.
  out += boost::urls::encode(*api_key, boost::urls::unreserved_chars);
  return out;
}

FeedStart choose_feed(const Args& args) {
  if (args.protocol == "quic") return QuicFeedStart{args.quic_url, args.api_key.value_or("")};
  return WsFeedStart{ws_connection_url(args.url, args.api_key)};
}

}  // namespace tickerloom
