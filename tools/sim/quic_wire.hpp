#pragma once
// The bytes of the QUIC feed: message frames, the auth line and its answers, and the
// malformed streams the fault commands send. Pure functions, no I/O.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tickerloom::sim {

// Largest payload a client reads; one byte more is skipped unread.
inline constexpr std::size_t kMaxFramePayload = 2'000'000;

// Longest answer line a client accepts, line feed not counted.
inline constexpr std::size_t kMaxAuthReplyLine = 4096;

// The 4-byte big-endian length that starts a frame.
std::string frame_header(std::uint32_t length);

// One message frame: header and payload.
std::string encode_frame(std::string_view payload);

// How an auth line was judged.
enum class AuthVerdict {
  accepted,   // the key matches, or no key is required
  rejected,   // well-formed, wrong key
  malformed,  // not an auth line at all
};

// Judges one auth line (without its line feed). Its exact form is
// {"action":"auth","api_key":"KEY"}, KEY either as written or JSON-escaped; with no required
// key any KEY passes.
AuthVerdict check_auth_line(std::string_view line, const std::optional<std::string>& api_key);

// The text a JSON string body (the part between the quotes) stands for; nothing when it holds
// a bare quote or control character, a bad escape or a lone surrogate.
std::optional<std::string> unescape_json_string(std::string_view body);

// How the simulator answers auth lines; set by the control channel.
enum class AuthReply {
  normal,      // accept a good key with {"status":"ok"}, reject the others
  reject,      // reject every line
  no_newline,  // a good key gets {"status":"ok"} without the line feed, then the stream ends
  too_long,    // a good key gets a 4,097-byte line holding "ok", then a line feed
  max_line,    // a good key gets a 4,096-byte line holding "ok", then a line feed
  crlf,        // a good key gets {"status":"ok"} ending in carriage return and line feed
};

// Parses a mode name as the control channel spells it ("normal", "reject", "no-newline",
// "too-long", "max-line", "crlf").
std::optional<AuthReply> parse_auth_reply(std::string_view name);

// What the server sends back on the auth stream.
struct AuthAnswer {
  std::string bytes;  // the response, line feed included where there is one
  bool accepted;      // the client will take it: feed it
  bool finish;        // end the stream after the bytes
};

// The answer to a line judged verdict under mode.
AuthAnswer auth_answer(AuthVerdict verdict, AuthReply mode);

// A one-row update for sym, valid for the feed parser.
std::string tiny_update(std::string_view sym);

// The one-row update for sym padded with blanks inside the object to exactly size bytes
// (size must be at least the unpadded length); still a valid message.
std::string padded_update(std::string_view sym, std::size_t size);

// Stream bytes: a length of 2,000,001 and that many payload bytes (a padded update for sym).
std::string oversize_stream(std::string_view sym);

// Stream bytes: the length of a full update for sym, then only half of its payload.
std::string cut_short_stream(std::string_view sym);

// Stream bytes: a frame with an update for first, then one with an update for second.
std::string two_frame_stream(std::string_view first, std::string_view second);

}  // namespace tickerloom::sim
