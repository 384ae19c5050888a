#include "shell/feed_start.hpp"

namespace tickerloom {

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                            (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}

std::string ws_connection_url(std::string_view url, const std::optional<std::string>& api_key) {
  std::string out(url);
  if (!api_key) return out;
  out += url.find('?') != std::string_view::npos ? '&' : '?';
  out += "api_key=";
  out += percent_encode(*api_key);
  return out;
}

FeedStart choose_feed(const Args& args) {
  if (args.protocol == "quic") return QuicFeedStart{args.quic_url, args.api_key.value_or("")};
  return WsFeedStart{ws_connection_url(args.url, args.api_key)};
}

}  // namespace tickerloom
