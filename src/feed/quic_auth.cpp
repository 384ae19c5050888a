#include "feed/quic_auth.hpp"

#include "common/utf8.hpp"

namespace tickerloom::feed {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes a valid sequence starting with lead would have, or 0 for a byte that starts none.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether byte can follow lead as the second byte of a sequence (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool valid_second(unsigned char lead, unsigned char byte) {
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead == 0xE0) lo = 0xA0;
  if (lead == 0xED) hi = 0x9F;
  if (lead == 0xF0) lo = 0x90;
  if (lead == 0xF4) hi = 0x8F;
  return byte >= lo && byte <= hi;
}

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
    return fail("QUIC auth failed: " + std::string(line));
  }
  return {};
}

std::string utf8_error_text(std::string_view text) {
  std::size_t index = 0;
  while (index < text.size()) {
    const std::size_t n = utf8::valid_prefix_length(text.substr(index));
    if (n == 0) break;
    index += n;
  }
  if (index == text.size()) return {};

  // Count the bytes that still fit a sequence before it went wrong.
  const auto lead = static_cast<unsigned char>(text[index]);
  const std::size_t expected = sequence_length(lead);
  std::size_t good = 1;
  if (expected > 1) {
    while (good < expected && index + good < text.size()) {
      const auto byte = static_cast<unsigned char>(text[index + good]);
      const bool fits = good == 1 ? valid_second(lead, byte) : (byte >= 0x80 && byte <= 0xBF);
      if (!fits) break;
      ++good;
    }
    if (index + good == text.size() && good < expected) {
      return "incomplete utf-8 byte sequence from index " + std::to_string(index);
    }
  }
  return "invalid utf-8 sequence of " + std::to_string(good) + " bytes from index " +
         std::to_string(index);
}

std::size_t LineReader::feed(std::string_view data) {
  std::size_t taken = 0;
  while (state_ == State::reading && taken < data.size()) {
    const char byte = data[taken++];
    if (byte == '\n') {
      if (std::string why = utf8_error_text(line_); !why.empty()) {
        line_ = std::move(why);
        state_ = State::failed;
      } else {
        state_ = State::done;
      }
      break;
    }
    line_ += byte;
    if (line_.size() > kMaxResponseLine) {
      line_ = "Response too large";
      state_ = State::failed;
    }
  }
  return taken;
}

void LineReader::read_failed(std::string_view reason) {
  if (state_ != State::reading) return;
  line_ = "read_line failed: " + std::string(reason);
  state_ = State::failed;
}

Result<std::string> LineReader::result() const {
  if (state_ == State::failed) return fail(line_);
  if (state_ == State::reading) return fail("read_line failed: no line yet");
  return line_;
}

}  // namespace tickerloom::feed
