#include "feed/quic_url.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "common/system_message.hpp"
#include "feed/feed_failure.hpp"

namespace tickerloom::feed {
namespace {

namespace ip = boost::asio::ip;

constexpr std::string_view kScheme = "quic://";

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<ip::address> parse_v4(const std::string& text) {
  in_addr raw{};
  if (inet_pton(AF_INET, text.c_str(), &raw) != 1) return std::nullopt;
  ip::address_v4::bytes_type bytes;
  std::memcpy(bytes.data(), &raw, bytes.size());
  return ip::address_v4(bytes);
}

std::optional<ip::address> parse_v6(const std::string& text) {
  in6_addr raw{};
  if (inet_pton(AF_INET6, text.c_str(), &raw) != 1) return std::nullopt;
  ip::address_v6::bytes_type bytes;
  std::memcpy(bytes.data(), &raw, bytes.size());
  return ip::address_v6(bytes);
}

// "1.2.3.4:port" or "[v6]:port" with a plain decimal port; anything else is not a literal.
std::optional<QuicTarget> parse_socket_literal(std::string_view rest) {
  const auto colon = rest.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, colon);
  const std::string_view port_text = rest.substr(colon + 1);
  if (!all_digits(port_text)) return std::nullopt;
  const auto port = parse_port(port_text);
  if (!port) return std::nullopt;

  std::optional<ip::address> address;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    address = parse_v6(std::string(host.substr(1, host.size() - 2)));
  } else {
    address = parse_v4(std::string(host));
  }
  if (!address) return std::nullopt;
  return QuicTarget{ip::udp::endpoint(*address, *port), address->to_string(), true};
}

struct AddrinfoFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

std::string resolver_error_text(int code, int saved_errno) {
  if (code == EAI_SYSTEM) return system_message(saved_errno);
  return gai_strerror(code);
}

// RFC 3986: a letter, then letters, digits, "+", "-" and ".".
bool is_scheme(std::string_view text) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (text.empty() || !letter(text.front())) return false;
  return std::all_of(text.begin(), text.end(), [&](char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

// A piece of the URL as an error text may show it: never what follows a "?" or "#" (a key
// put in a query) nor what precedes an "@" (user information).
std::string shown_part(std::string_view part) {
  if (const auto at = part.rfind('@'); at != std::string_view::npos) part.remove_prefix(at + 1);
  std::string out(part.substr(0, part.find_first_of("?#")));
  if (out.size() < part.size()) out += "...";
  return out;
}

bool is_ip_literal(const std::string& text) {
  return parse_v4(text).has_value() || parse_v6(text).has_value();
}

}  // namespace

Result<unsigned short> parse_port(std::string_view text) {
  if (text.empty()) return fail("cannot parse integer from empty string");
  if (text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return fail("invalid digit found in string");
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fail("invalid digit found in string");
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 65535) return fail("number too large to fit in target type");
  }
  return static_cast<unsigned short>(value);
}

Result<QuicTarget> parse_quic_url(std::string_view url) {
  if (!url.starts_with(kScheme)) {
    const auto end = url.find("://");
    if (end != std::string_view::npos && is_scheme(url.substr(0, end))) {
      return fail("unsupported URL scheme \"" + std::string(url.substr(0, end)) +
                  "\" (use quic://)");
    }
    return fail("invalid URL: QUIC URL must start with quic://");
  }
  const std::string_view rest = url.substr(kScheme.size());
  if (auto literal = parse_socket_literal(rest)) return *literal;

  const auto colon = rest.rfind(':');
  if (colon == std::string_view::npos) {
    return fail("invalid URL: QUIC URL must include port: " + shown_part(rest));
  }
  const std::string host(rest.substr(0, colon));
  const std::string_view port_text = rest.substr(colon + 1);
  const auto port = parse_port(port_text);
  if (!port) {
    return fail("invalid URL: invalid port '" + shown_part(port_text) +
                "': " + port.error().message);
  }

  // A blocking lookup on the feed task's thread, as the attempt needs the answer anyway.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* raw = nullptr;
  errno = 0;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &raw);
  const int saved_errno = errno;
  std::unique_ptr<addrinfo, AddrinfoFree> list(raw);
  if (rc == EAI_NONAME || rc == EAI_NODATA || rc == EAI_AGAIN || rc == EAI_FAIL) {
    return fail(unresolved_text(shown_part(host)));
  }
  if (rc != 0) {
    return fail("cannot look up " + shown_part(host) + ": " + resolver_error_text(rc, saved_errno));
  }
  for (const addrinfo* ai = list.get(); ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_family == AF_INET) {
      const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
      ip::address_v4::bytes_type bytes;
      std::memcpy(bytes.data(), &sin->sin_addr, bytes.size());
      return QuicTarget{ip::udp::endpoint(ip::address_v4(bytes), *port), host,
                        is_ip_literal(host)};
    }
    if (ai->ai_family == AF_INET6) {
      const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(ai->ai_addr);
      ip::address_v6::bytes_type bytes;
      std::memcpy(bytes.data(), &sin6->sin6_addr, bytes.size());
      return QuicTarget{ip::udp::endpoint(ip::address_v6(bytes, sin6->sin6_scope_id), *port),
                        host, is_ip_literal(host)};
    }
  }
  return fail(unresolved_text(shown_part(host)));
}

}  // namespace tickerloom::feed
