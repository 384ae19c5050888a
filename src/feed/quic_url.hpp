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

// Parses "quic://HOST:PORT". Address literals ("1.2.3.4:5", "[::1]:5") are taken as they are;
// any other host is resolved synchronously and its first address is used, whatever its family.
// The error texts are the user's: 'unsupported URL scheme "https" (use quic://)',
// "invalid URL: " and the parser's words, "HOST does not resolve"; none shows a query or
// user information the URL holds.
Result<QuicTarget> parse_quic_url(std::string_view url);

// Parses a decimal port: digits with one optional leading "+", at most 65535. The error texts
// are "cannot parse integer from empty string", "invalid digit found in string" and
// "number too large to fit in target type".
Result<unsigned short> parse_port(std::string_view text);

}  // namespace tickerloom::feed
