/*
 * Builds and checks the byte sequences of the feed: length-prefixed frames, auth lines with their
 * answers, and deliberately broken streams. A received auth line is first judged against the key,
 * then the verdict and the configured mode together select the answer and whether the stream ends.
 * The faulty streams are made from the same header and update builders as valid ones, so each
 * departs from a good stream in one chosen way. No state is kept between calls.
 */
#include "quic_wire.hpp"

#include <cassert>

#include "common/utf8.hpp"

namespace tickerloom::sim {
namespace {

constexpr std::string_view kAuthPrefix = R"({"action":"auth","api_key":")";
constexpr std::string_view kAuthSuffix = R"("})";
constexpr std::string_view kOk = R"({"status":"ok"})";

// An accepting line of exactly size bytes: {"status":"ok","pad":"xxx…"}.
std::string padded_ok_line(std::size_t size) {
  std::string line = R"({"status":"ok","pad":")";
  const std::string_view tail = R"("})";
  assert(size >= line.size() + tail.size());
  // The fixed parts take 24 bytes, so a 4096-byte line gets 4072 fill characters.
  line.append(size - line.size() - tail.size(), 'x');
  line += tail;
  return line;
}

// Four hex digits, or nothing.
std::optional<std::uint32_t> hex4(std::string_view text) {
  // Text beyond the fourth character is ignored, so callers can pass the whole rest of the body.
  if (text.size() < 4) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text.substr(0, 4)) {
    value <<= 4;
    if (c >= '0' && c <= '9') value |= static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') value |= static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value |= static_cast<std::uint32_t>(c - 'A' + 10);
    else return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::string> unescape_json_string(std::string_view body) {
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character escapes nothing.
    if (++i == body.size()) return std::nullopt;
    switch (body[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        auto cp = hex4(body.substr(i + 1));
        // A low half without a preceding high half is refused.
        if (!cp || (*cp >= 0xDC00 && *cp < 0xE000)) return std::nullopt;
        // Leaves i on the last digit; the loop's own increment moves past it.
        i += 4;
        if (*cp >= 0xD800 && *cp < 0xDC00) {  // a high surrogate needs its low half
          if (body.substr(i + 1, 2) != "\\u") return std::nullopt;
          const auto low = hex4(body.substr(i + 3));
          if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
          cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          // Skips the second escape: backslash, u and four digits.
          i += 6;
        }
        utf8::append(out, *cp);
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Each cast keeps the low 8 bits, so the bytes are in network order whatever the host: 300 becomes
// 00 00 01 2C.
std::string frame_header(std::uint32_t length) {
  return std::string{static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                     static_cast<char>(length >> 8), static_cast<char>(length)};
}

std::string encode_frame(std::string_view payload) {
  std::string out = frame_header(static_cast<std::uint32_t>(payload.size()));
  out += payload;
  return out;
}

AuthVerdict check_auth_line(std::string_view line, const std::optional<std::string>& api_key) {
  // The length test keeps prefix and suffix from sharing a quote. The prefix followed by a lone
  // closing brace passes both text tests, but has 29 bytes where 30 are needed.
  if (line.size() < kAuthPrefix.size() + kAuthSuffix.size() || !line.starts_with(kAuthPrefix) ||
      !line.ends_with(kAuthSuffix)) {
    return AuthVerdict::malformed;
  }
  const std::string_view key =
      line.substr(kAuthPrefix.size(), line.size() - kAuthPrefix.size() - kAuthSuffix.size());
  if (!api_key) return AuthVerdict::accepted;
  // The key may come as written or as a JSON string body with escapes; either form matches.
  if (key == *api_key) return AuthVerdict::accepted;
  // A key with a bad escape decodes to nothing and is rejected, not reported as malformed.
  const auto decoded = unescape_json_string(key);
  return decoded && *decoded == *api_key ? AuthVerdict::accepted : AuthVerdict::rejected;
}

std::optional<AuthReply> parse_auth_reply(std::string_view name) {
  if (name == "normal") return AuthReply::normal;
  if (name == "reject") return AuthReply::reject;
  if (name == "no-newline") return AuthReply::no_newline;
  if (name == "too-long") return AuthReply::too_long;
  if (name == "max-line") return AuthReply::max_line;
  if (name == "crlf") return AuthReply::crlf;
  return std::nullopt;
}

// The verdict comes before the mode: a malformed line or wrong key gets its error in every mode,
// and the other modes shape only the answer to a good key.
AuthAnswer auth_answer(AuthVerdict verdict, AuthReply mode) {
  if (verdict == AuthVerdict::malformed) {
    return {R"({"status":"error","message":"malformed auth line"})" "\n", false, true};
  }
  if (verdict == AuthVerdict::rejected || mode == AuthReply::reject) {
    return {R"({"status":"error","message":"invalid api key"})" "\n", false, true};
  }
  switch (mode) {
    case AuthReply::no_newline:
      return {std::string(kOk), false, true};
    case AuthReply::too_long:
      // One byte over the limit, so the client is expected to refuse it; hence not accepted, and
      // the stream ends.
      return {padded_ok_line(kMaxAuthReplyLine + 1) + "\n", false, true};
    case AuthReply::max_line:
      return {padded_ok_line(kMaxAuthReplyLine) + "\n", true, false};
    case AuthReply::crlf:
      return {std::string(kOk) + "\r\n", true, false};
    case AuthReply::normal:
    case AuthReply::reject:
      break;
  }
  return {std::string(kOk) + "\n", true, false};
}

// sym is inserted verbatim, so it must need no JSON escaping.
std::string tiny_update(std::string_view sym) {
  return std::string(R"({"type":"update","symbols":[{"sym":")") + std::string(sym) +
         R"(","last":1,"vol":1,"hod":1,"hodc":0,"dvol":1,"tc":1,"vpm":1}]})";
}

std::string padded_update(std::string_view sym, std::size_t size) {
  std::string text = tiny_update(sym);
  assert(size >= text.size());
  // Blanks between the last member and the closing brace keep it one valid message.
  text.insert(text.size() - 1, size - text.size(), ' ');
  return text;
}

std::string oversize_stream(std::string_view sym) {
  // Header and payload agree on the length; only the limit is broken.
  constexpr std::size_t kLength = kMaxFramePayload + 1;
  return frame_header(kLength) + padded_update(sym, kLength);
}

std::string cut_short_stream(std::string_view sym) {
  const std::string payload = tiny_update(sym);
  return frame_header(static_cast<std::uint32_t>(payload.size())) +
         payload.substr(0, payload.size() / 2);
}

// Both frames are valid by themselves; the fault is that one stream carries two messages.
std::string two_frame_stream(std::string_view first, std::string_view second) {
  return encode_frame(tiny_update(first)) + encode_frame(tiny_update(second));
}

}  // namespace tickerloom::sim
