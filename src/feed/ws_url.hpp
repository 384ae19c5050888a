#pragma once
// The parts of a ws:// or wss:// URL that one connection attempt needs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace tickerloom::feed {

// A feed URL taken apart for name resolution, TLS and the upgrade request.
struct WsUrl {
  bool tls = false;         // true for "wss"
  std::string host;         // decoded host name or IP literal, without IPv6 brackets
  bool host_is_ip = false;  // an IP literal: no SNI, certificate checked against the address
  std::string port;         // decimal port, 80 or 443 when the URL names none
  std::string host_header;  // value of the Host header: the URL's host and port as written
  std::string target;       // request target: path and query as written, "/" for an empty path

  bool operator==(const WsUrl&) const = default;
};

// Parses an absolute ws/wss URL (scheme letters in any case); any other scheme, a missing
// or IPvFuture host, or a port outside 1..65535 is an error, worded for the user:
// 'unsupported URL scheme "http" (use ws:// or wss://)' or "invalid URL: " and why. No
// error text holds the URL's query.
Result<WsUrl> parse_ws_url(std::string_view url);

// url with "api_key=<key>" appended after "?" (or "&" when url already has a "?").
// The key is percent-encoded so that "&", "#", blanks or "%" in it cannot change
// the URL's meaning; ordinary keys come out byte for byte as typed.
std::string ws_connection_url(std::string_view url, const std::optional<std::string>& api_key);

// url as a user may see it: the value of every api_key parameter replaced by "***" (whatever
// its length), user information and fragment dropped; "(invalid URL)" when it does not parse.
std::string shown_url(std::string_view url);

// The values of url's api_key parameters, each as written and percent-decoded, so that
// texts from the server can be kept free of them; none when url does not parse.
std::vector<std::string> api_key_values(std::string_view url);

}  // namespace tickerloom::feed
