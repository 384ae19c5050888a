/*
 * Writes the line that carries the API key, then gathers and judges the server's one-line answer.
 * A LineReader leaves the reading state at most once, for done or failed, and from then on line_
 * holds either the finished answer or the error text. An answer that is done has passed the UTF-8
 * check, and check_auth_response decides whether it accepts the key.
 */
#include "feed/quic_auth.hpp"

#include "common/utf8.hpp"
#include "feed/feed_failure.hpp"

namespace tickerloom::feed {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::size_t kShownResponse = 80;  // characters of a refusing line shown
constexpr std::string_view kNoAnswer = "no authentication answer: ";

}  // namespace

std::string auth_line(std::string_view api_key) {
  std::string line = R"({"action":"auth","api_key":")";
  for (char c : api_key) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      line += '\\';
      line += c;
    } else if (byte < 0x20) {
      line += "\\u00";
      line += kHex[byte >> 4];
      line += kHex[byte & 0x0F];
    } else {
      line += c;
    }
  }
  line += "\"}\n";
  return line;
}

Result<void> check_auth_response(std::string_view line) {
  if (line.find(R"("ok")") == std::string_view::npos) {
    return fail("authentication refused: " + printable_text(line, kShownResponse));
  }
  return {};
}

std::string utf8_error_text(std::string_view text) {
  const std::size_t index = utf8::valid_length(text);
  // Valid text is valid over its whole length; otherwise index is the byte where the first bad
  // sequence starts.
  if (index == text.size()) return {};
  const utf8::Char bad = utf8::decode(text.substr(index));
  if (bad.cut_short) return "incomplete utf-8 byte sequence from index " + std::to_string(index);
  return "invalid utf-8 sequence of " + std::to_string(bad.length) + " bytes from index " +
         std::to_string(index);
}

std::size_t LineReader::feed(std::string_view data) {
  std::size_t taken = 0;
  while (state_ == State::reading && taken < data.size()) {
    const char byte = data[taken++];
    if (byte == '\n') {
      if (std::string why = utf8_error_text(line_); !why.empty()) {
        line_ = std::string(kNoAnswer) + "the server's line is not UTF-8 (" + why + ")";
        state_ = State::failed;
      } else {
        state_ = State::done;
      }
      break;
    }
    line_ += byte;
    // Checked after the byte is added, so 4096 bytes pass and the 4097th fails unless it is the
    // line feed.
    if (line_.size() > kMaxResponseLine) {
      line_ = std::string(kNoAnswer) + "the server's line is longer than " +
              std::to_string(kMaxResponseLine) + " bytes";
      state_ = State::failed;
    }
  }
  return taken;
}

void LineReader::read_failed(std::string_view reason) {
  // A line already finished, or an earlier error, outlives a later loss of the connection.
  if (state_ != State::reading) return;
  line_ = std::string(kNoAnswer) + std::string(reason);
  state_ = State::failed;
}

Result<std::string> LineReader::result() const {
  if (state_ == State::failed) return fail(line_);
  if (state_ == State::reading) return fail(std::string(kNoAnswer) + "no line yet");
  return line_;
}

}  // namespace tickerloom::feed
