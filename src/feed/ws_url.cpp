/*
 * Takes feed URLs apart and builds them with Boost.URL, as pure text work without I/O or shared
 * state. ws_connection_url puts the key into the query, and parse_ws_url splits a URL into the
 * pieces for one connection attempt. shown_url and api_key_values serve output: one masks the key,
 * the other lists the texts that would give it away. Both find the key by its decoded parameter
 * name, so they agree on which parameters count.
 */
#include "feed/ws_url.hpp"

#include <charconv>

#include <boost/url/decode_view.hpp>
#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <boost/url/url.hpp>
#include <boost/url/url_view.hpp>

namespace tickerloom::feed {
namespace {

// The parameter the key travels in, however its name is spelt ("api%5Fkey" decodes to it).
bool is_key_param(const boost::urls::param_pct_view& param) { return *param.key == "api_key"; }

}  // namespace

// Copies each part out of the parsed view, so the result does not depend on text staying alive. An
// authority of "[::1]:8443" gives host "::1", port "8443" and host_header "[::1]:8443".
Result<WsUrl> parse_ws_url(std::string_view text) {
  namespace urls = boost::urls;
  const auto parsed = urls::parse_uri(text);
  if (!parsed) return fail("invalid URL: " + parsed.error().message());
  const urls::url_view& u = *parsed;

  WsUrl out;
  switch (u.scheme_id()) {
    case urls::scheme::ws: out.tls = false; break;
    case urls::scheme::wss: out.tls = true; break;
    default:
      return fail("unsupported URL scheme \"" + std::string(u.scheme()) +
                  "\" (use ws:// or wss://)");
  }
  // Text such as "ws:feed" is a valid URI but has no authority.
  if (!u.has_authority()) return fail("invalid URL: no host");

  switch (u.host_type()) {
    case urls::host_type::ipv4:
    case urls::host_type::ipv6:
      out.host = u.host_address();  // brackets removed
      out.host_is_ip = true;
      break;
    case urls::host_type::name:
      out.host = u.host_address();  // percent-decoded
      break;
    default:
      return fail("invalid URL: unsupported host");
  }
  if (out.host.empty()) return fail("invalid URL: no host");

  // An empty port ("host:") means the default, as RFC 3986 allows.
  std::string_view port = u.port();
  out.host_header = std::string(u.encoded_host());
  if (port.empty()) {
    out.port = out.tls ? "443" : "80";
  } else {
    // Leading zeros pass: "0080" connects to port 80 while host_header keeps "0080". A number too
    // large for unsigned fails through ec.
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc{} || end != port.data() + port.size() || value == 0 || value > 65535) {
      return fail("invalid URL: invalid port \"" + std::string(port) + "\"");
    }
    out.port = std::to_string(value);
    out.host_header += ':';
    out.host_header += port;
  }

  out.target = std::string(u.encoded_path());
  if (out.target.empty()) out.target = "/";
  if (u.has_query()) {
    out.target += '?';
    out.target += u.encoded_query();
  }
  return out;
}

// Works on the raw text, so an invalid URL passes through for parse_ws_url to report. "/feed?x=1"
// with the key "a&b" ends up as "/feed?x=1&api_key=a%26b"; an empty key still adds "api_key=".
std::string ws_connection_url(std::string_view url, const std::optional<std::string>& api_key) {
  std::string out(url);
  if (!api_key) return out;
  out += url.find('?') != std::string_view::npos ? '&' : '?';
  out += "api_key=";
  // Everything but RFC 3986's unreserved characters is percent-encoded.
  out += boost::urls::encode(*api_key, boost::urls::unreserved_chars);
  return out;
}

std::string shown_url(std::string_view text) {
  namespace urls = boost::urls;
  const auto parsed = urls::parse_uri(text);
  if (!parsed) return "(invalid URL)";
  urls::url u(*parsed);
  u.remove_userinfo();
  u.remove_fragment();
  if (u.has_query()) {
    // Rebuilt from the parameters, so a key written twice or in any spelling is covered.
    std::string query;
    // The new query grows in its own string because the parameters are views into u, which
    // set_encoded_query rewrites.
    for (const auto& param : u.encoded_params()) {
      if (!query.empty()) query += '&';
      query += param.key;
      if (is_key_param(param)) {
        query += "=***";
      } else if (param.has_value) {
        query += '=';
        query += param.value;
      }
    }
    u.set_encoded_query(query);
  }
  return std::string(u.buffer());
}

std::vector<std::string> api_key_values(std::string_view text) {
  std::vector<std::string> values;
  const auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return values;
  for (const auto& param : parsed->encoded_params()) {
    // As a text to search for, an empty value would match everywhere.
    if (!is_key_param(param) || !param.has_value || param.value.empty()) continue;
    values.emplace_back(param.value);
    // Each escape shrinks three characters to one, so differing sizes mean there was one: "a%26b"
    // yields itself and "a&b".
    if (param.value.decoded_size() != param.value.size()) values.push_back(param.value.decode());
  }
  return values;
}

}  // namespace tickerloom::feed
