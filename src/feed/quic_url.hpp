#pragma once
// Turning a quic:// URL into the server's socket address and the name TLS checks.

#include <string>
#include <string_view>

#include <boost/asio/ip/udp.hpp>

#include "common/error.hpp"

namespace tickerloom::feed {

// Where one QUIC attempt connects, and the name its certificate must carry.
struct QuicTarget {
  boost::asio::ip::udp::endpoint address;  // the server's address and port
  std::string server_name;  // host as written, or an address literal in its standard text form
  bool name_is_ip = false;  // server_name is an IP address: no SNI, certificate checked for the IP

  bool operator==(const QuicTarget&) const = default;
};

// Parses "quic://HOST:PORT" with Boost.URL (the scheme in lower case; user information is
// dropped). The port is decimal, at most 65535, with one optional leading "+"; nothing may
// follow it. Address literals ("1.2.3.4:5", "[::1]:5") are taken as they are; any other host,
// and any host before a "+" port, is resolved synchronously as written and its first address
// is used, whatever its family. The error texts are the user's: 'unsupported URL scheme
// "https" (use quic://)', "invalid URL: " and why, "HOST does not resolve"; none shows a query
// or user information the URL holds.
Result<QuicTarget> parse_quic_url(std::string_view url);

}  // namespace tickerloom::feed
