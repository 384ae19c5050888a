#pragma once
// Why a feed connection failed or ended, in the words the feed overlay shows a trader: the
// texts both transports share, so that one fault reads the same over WebSocket and QUIC.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <openssl/x509.h>

namespace tickerloom::feed {

// "host:port" as a URL names a server, an IPv6 address in brackets: "[::1]:4433".
std::string host_port_text(std::string_view host, std::string_view port);

// A configured duration in seconds: "10 s", "0.5 s", "0.25 s".
std::string seconds_text(std::chrono::milliseconds duration);

// A step (connect, handshake, upgrade) got no answer from address within limit.
std::string no_answer_text(std::string_view address, std::chrono::milliseconds limit);

// Nothing at all came from the server for the idle limit.
std::string silence_text(std::chrono::milliseconds limit);

// The host name has no address.
std::string unresolved_text(std::string_view host);

// The server ended the connection on purpose (a WebSocket close frame, a QUIC
// CONNECTION_CLOSE): "the server closed the connection (1000 bye)", "(1000)" without a reason.
std::string server_close_text(std::uint64_t code, std::string_view reason);

// Why the certificate check refused the server, from OpenSSL's verify result: an expiry or
// start date of the certificate that failed, the name the end-entity certificate is for
// against the host the URL names, or "certificate not trusted: " and OpenSSL's words.
// failed is the certificate the check stopped at and leaf the server's own; either may be
// null when unknown.
std::string certificate_failure_text(long verify_error, const X509* failed, const X509* leaf,
                                     std::string_view host);

// text as it may be shown: at most max_chars characters (then "..."), control characters
// as escapes (\r, \n, \t, \x1b, \u0085) and bytes that are not UTF-8 as \xHH.
std::string printable_text(std::string_view text, std::size_t max_chars);

// text with every occurrence of secret replaced by "***"; an empty secret changes nothing.
std::string without_secret(std::string text, std::string_view secret);

}  // namespace tickerloom::feed
