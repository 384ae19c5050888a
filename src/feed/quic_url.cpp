#include "feed/quic_url.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <boost/url/grammar/error.hpp>
#include <boost/url/grammar/parse.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/uri_rule.hpp>
#include <boost/url/url_view.hpp>

#include "common/decimal.hpp"
#include "common/system_message.hpp"
#include "feed/feed_failure.hpp"

namespace tickerloom::feed {
namespace {

namespace ip = boost::asio::ip;
namespace urls = boost::urls;

constexpr std::string_view kMustStart = "invalid URL: QUIC URL must start with quic://";

Result<unsigned short> parse_port(std::string_view text) {
  const auto value = parse_decimal(text, 65535);
  if (!value) return tl::unexpected(value.error());
  return static_cast<unsigned short>(*value);
}

// A piece of the URL as an error text may show it: never what follows a "?" or "#" (a key
// put in a query) nor what precedes an "@" (user information the URL parser did not take).
std::string shown_part(std::string_view part) {
  if (const auto at = part.rfind('@'); at != std::string_view::npos) part.remove_prefix(at + 1);
  std::string out(part.substr(0, part.find_first_of("?#")));
  if (out.size() < part.size()) out += "...";
  return out;
}

// The scheme is compared as written: "QUIC://" is refused as another scheme.
Result<void> check_scheme(const urls::url_view& u) {
  if (u.scheme() != "quic" && u.has_authority()) {
    return fail("unsupported URL scheme \"" + std::string(u.scheme()) + "\" (use quic://)");
  }
  if (u.scheme() != "quic" || !u.has_authority()) return fail(std::string(kMustStart));
  return {};
}

struct AddrinfoFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

std::string resolver_error_text(int code, int saved_errno) {
  if (code == EAI_SYSTEM) return system_message(saved_errno);
  return gai_strerror(code);
}

// A blocking lookup on the feed task's thread, as the attempt needs the answer anyway.
Result<ip::address> resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* raw = nullptr;
  errno = 0;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &raw);
  const int saved_errno = errno;
  std::unique_ptr<addrinfo, AddrinfoFree> list(raw);
  if (rc == EAI_NONAME || rc == EAI_NODATA || rc == EAI_AGAIN || rc == EAI_FAIL) {
    return fail(unresolved_text(host));
  }
  if (rc != 0) return fail("cannot look up " + host + ": " + resolver_error_text(rc, saved_errno));
  for (const addrinfo* ai = list.get(); ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_family == AF_INET) {
      const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
      ip::address_v4::bytes_type bytes;
      std::memcpy(bytes.data(), &sin->sin_addr, bytes.size());
      return ip::address_v4(bytes);
    }
    if (ai->ai_family == AF_INET6) {
      const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(ai->ai_addr);
      ip::address_v6::bytes_type bytes;
      std::memcpy(bytes.data(), &sin6->sin6_addr, bytes.size());
      return ip::address_v6(bytes, sin6->sin6_scope_id);
    }
  }
  return fail(unresolved_text(host));
}

}  // namespace

Result<QuicTarget> parse_quic_url(std::string_view url) {
  // Only the longest leading part that is a URL is parsed: what the parser leaves (a "+"
  // before the port's digits, a blank) is read with the port below.
  const char* const end = url.data() + url.size();
  const char* parsed_end = url.data();
  const auto parsed = urls::grammar::parse(parsed_end, end, urls::uri_rule);
  if (!parsed) {
    // The scheme is judged first all the same, from the text up to its "://".
    const auto separator = url.find("://");
    if (separator == std::string_view::npos) return fail(std::string(kMustStart));
    const auto head = urls::parse_uri(url.substr(0, separator + 3));
    if (!head) return fail(std::string(kMustStart));
    if (auto scheme = check_scheme(*head); !scheme) return tl::unexpected(scheme.error());
    return fail("invalid URL: " + parsed.error().message());
  }
  const urls::url_view& u = *parsed;
  if (auto scheme = check_scheme(u); !scheme) return tl::unexpected(scheme.error());

  // The text from piece, a part of url the parser points into, to the end of url.
  const auto from = [url](std::string_view piece) {
    return url.substr(static_cast<std::size_t>(piece.data() - url.data()));
  };
  const std::string_view host = u.encoded_host();
  std::string_view port_text;
  if (u.has_port()) {
    // Everything after the colon is the port's: a path, a query or text the parser left
    // makes it invalid.
    port_text = from(u.port());
  } else if (parsed_end != end) {
    const boost::system::error_code leftover = urls::grammar::error::leftover;
    return fail("invalid URL: " + leftover.message());
  } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    // A bracketed IPv6 address and no port: the port is looked for after the address's last
    // colon, and the error names what stands there ("1]" for "[::1]").
    port_text = from(host.substr(colon + 1));
  } else {
    return fail("invalid URL: QUIC URL must include port: " + shown_part(from(host)));
  }
  const auto port = parse_port(port_text);
  if (!port) {
    return fail("invalid URL: invalid port '" + shown_part(port_text) +
                "': " + port.error().message);
  }

  // An address literal with a port of digits alone is taken as it is. Otherwise (a "+" before
  // the digits, an IPv6 zone the address would lose) the host goes to the resolver as written,
  // which gives a dotted IPv4 address back as itself and takes no bracketed IPv6 address.
  const bool plain_port = port_text.size() == u.port().size();
  if (plain_port && u.host_type() == urls::host_type::ipv4) {
    const ip::address_v4 address(u.host_ipv4_address().to_bytes());
    return QuicTarget{ip::udp::endpoint(address, *port), address.to_string(), true};
  }
  if (plain_port && u.host_type() == urls::host_type::ipv6 && u.encoded_zone_id().empty()) {
    const ip::address_v6 address(u.host_ipv6_address().to_bytes());
    return QuicTarget{ip::udp::endpoint(address, *port), address.to_string(), true};
  }
  const std::string name(host);
  const auto address = resolve(name);
  if (!address) return tl::unexpected(address.error());
  return QuicTarget{ip::udp::endpoint(*address, *port), name,
                    u.host_type() == urls::host_type::ipv4};
}

}  // namespace tickerloom::feed
