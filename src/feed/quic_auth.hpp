#pragma once
// The authentication exchange of a QUIC attempt: the line the client writes, the response line
// it reads back byte by byte, and the check that the key was accepted.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace tickerloom::feed {

// Longest response line accepted, not counting its line feed.
inline constexpr std::size_t kMaxResponseLine = 4096;

// {"action":"auth","api_key":"KEY"} and a line feed. The key is written as a JSON string:
// quote, backslash and control characters are escaped, so a key cannot change the object's
// shape; an ordinary key appears byte for byte.
std::string auth_line(std::string_view api_key);

// Accepts a response line that contains "ok" (with its quotes) anywhere, case-sensitively;
// otherwise fails with "authentication refused: " and the line as printable_text shows it
// (80 characters, control characters as escapes).
Result<void> check_auth_response(std::string_view line);

// Why text is not UTF-8, worded like "invalid utf-8 sequence of 1 bytes from index 3" or
// "incomplete utf-8 byte sequence from index 3"; empty for valid text.
std::string utf8_error_text(std::string_view text);

// Collects the response line one byte at a time, so nothing after the line feed is taken.
class LineReader {
 public:
  enum class State { reading, done, failed };

  // An empty line with room for a short response.
  LineReader() { line_.reserve(256); }

  // Takes bytes up to and including the first line feed, or until the line is too long;
  // returns how many bytes it took. Takes nothing once it is no longer reading.
  std::size_t feed(std::string_view data);

  // The stream or connection ended before a line feed; reason is the read error's text.
  // Every failure reads "no authentication answer: " and why.
  void read_failed(std::string_view reason);

  // Whether a line, an error, or neither yet is there.
  State state() const { return state_; }

  // The line (without its line feed) once done, or the error once failed.
  Result<std::string> result() const;

 private:
  State state_ = State::reading;
  std::string line_;   // bytes of the line so far; the error text once failed
};

}  // namespace tickerloom::feed
