// The bytes the simulator's QUIC server writes: frames, auth answers and fault streams.
#include "quic_wire.hpp"

#include <cstdint>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "state/parse.hpp"

namespace tickerloom::sim {
namespace quic_wire_test {

// Reads the four-byte header back, highest byte first; bytes must hold at least four characters,
// as operator[] checks nothing. Going through unsigned char keeps a byte such as 0x84 from
// sign-extending and setting the higher bits. For 00 1e 84 80 the parts are 1966080 + 33792 + 128
// = 2000000.
std::uint32_t length_of(std::string_view bytes) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// The one symbol of a parsed update, or "" when the text is no one-row update.
std::string update_symbol(std::string_view text) {
  MessageReader reader;
  if (!reader.read(text)) return "";
  const WsMessage& message = reader.message();
  return message.kind == MessageKind::Update && message.symbols().size() == 1 ? message.symbols()[0].sym : "";
}

TEST(SimQuicWire, FrameHeaderIsFourBytesBigEndian) {
  const struct {
    const char* name;
    std::uint32_t length;
    // Rows with a zero byte pass the length 4 explicitly, because a std::string built from a plain
    // literal ends at the first NUL and would come out too short.
    std::string expected;
  } cases[] = {
      {"zero", 0, std::string("\0\0\0\0", 4)},
      {"one byte", 0x7f, std::string("\0\0\0\x7f", 4)},
      {"high bytes", 0x01020304, "\x01\x02\x03\x04"},
      {"two million", 2'000'000, std::string("\x00\x1e\x84\x80", 4)},
      {"largest", 0xffffffff, "\xff\xff\xff\xff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frame_header(c.length), c.expected);
  }
  // The payload is 15 characters, so the frame is 19 bytes: the header counts the payload and not
  // itself.
  const std::string frame = encode_frame(R"({"type":"ping"})");
  EXPECT_EQ(length_of(frame), 15u);
  EXPECT_EQ(frame.substr(4), R"({"type":"ping"})");
  // An empty payload still gets its header, so a frame is never shorter than four bytes.
  EXPECT_EQ(encode_frame(""), std::string("\0\0\0\0", 4));
}

TEST(SimQuicWire, AuthLineIsCheckedByteForByte) {
  // The key holds a quote, a blank, a plus and a percent sign. The quote is what makes its raw and
  // its JSON-escaped form differ, and both forms must be accepted.
  const std::optional<std::string> key = std::string(R"(k"e y+%)");
  const struct {
    const char* name;
    std::string line;
    // nullopt means that no key is required, which lets any key pass, the empty one included. The
    // line must still have the exact shape: a blank after a colon makes it malformed even then.
    std::optional<std::string> key;
    // A well-formed line with the wrong key is rejected; a line of the wrong shape is malformed,
    // even if the key in it is right, as with the trailing CR.
    AuthVerdict expected;
  } cases[] = {
      {"right key, unescaped", R"({"action":"auth","api_key":"k"e y+%"})", key, AuthVerdict::accepted},
      {"right key, JSON-escaped", R"({"action":"auth","api_key":"k\"e y+%"})", key, AuthVerdict::accepted},
      {"wrong key", R"({"action":"auth","api_key":"other"})", key, AuthVerdict::rejected},
      {"empty key when one is required", R"({"action":"auth","api_key":""})", key, AuthVerdict::rejected},
      {"key with a trailing CR", "{\"action\":\"auth\",\"api_key\":\"k\\\"e y+%\"}\r", key, AuthVerdict::malformed},
      {"any key when none is required", R"({"action":"auth","api_key":"whatever"})", std::nullopt, AuthVerdict::accepted},
      {"empty key when none is required", R"({"action":"auth","api_key":""})", std::nullopt, AuthVerdict::accepted},
      {"blanks between members", R"({"action": "auth","api_key":""})", std::nullopt, AuthVerdict::malformed},
      {"members swapped", R"({"api_key":"","action":"auth"})", std::nullopt, AuthVerdict::malformed},
      {"other action", R"({"action":"login","api_key":""})", std::nullopt, AuthVerdict::malformed},
      {"empty line", "", std::nullopt, AuthVerdict::malformed},
      {"prefix only", R"({"action":"auth","api_key":")", std::nullopt, AuthVerdict::malformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_auth_line(c.line, c.key), c.expected);
  }
}

TEST(SimQuicWire, JsonStringBodiesDecodeOrAreRefused) {
  const struct {
    const char* name;
    // The text between the quotes, without them, so a bare quote inside it is an error and not the
    // end of the string.
    std::string body;
    // The pair d83d de00 is one character: 0x10000 + (0x3d << 10) + 0x200 = U+1F600, four bytes in
    // UTF-8. Either half alone has no character to stand for and gives nullopt.
    std::optional<std::string> expected;
  } cases[] = {
      {"plain", "abc", "abc"},
      {"short escapes", R"(\"\\\/\b\f\n\r\t)", std::string("\"\\/\b\f\n\r\t")},
      {"control character as \\u", R"(a\u0000b\u001f)", std::string("a\0b\x1f", 4)},
      {"two- and three-byte characters", R"(\u00e9\u20AC)", "\xC3\xA9\xE2\x82\xAC"},
      {"surrogate pair", R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
      {"lone high surrogate", R"(\ud83dx)", std::nullopt},
      {"lone low surrogate", R"(\ude00)", std::nullopt},
      {"short \\u", R"(\u12)", std::nullopt},
      {"unknown escape", R"(\x41)", std::nullopt},
      {"trailing backslash", "a\\", std::nullopt},
      {"bare quote", "a\"b", std::nullopt},
      {"raw line feed", "a\nb", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unescape_json_string(c.body), c.expected);
  }
}

TEST(SimQuicWire, AuthAnswersHoldOkExactlyWhenTheClientMayTakeThem) {
  const struct {
    const char* name;
    // Any verdict but accepted outweighs the mode: the malformed row asks for crlf and still gets
    // a refusal without "ok".
    AuthVerdict verdict;
    AuthReply mode;
    std::size_t line_length;  // bytes before the first line feed; npos: no line feed
    bool holds_ok;
    // Not the same as holds_ok: an answer without a line feed, or with 4097 bytes before it,
    // contains "ok" but must not count as accepted. 4096 bytes is the longest line that does.
    bool accepted;
    bool finish;
  } cases[] = {
      {"normal ok", AuthVerdict::accepted, AuthReply::normal, 15, true, true, false},
      {"wrong key", AuthVerdict::rejected, AuthReply::normal, 46, false, false, true},
      {"malformed line", AuthVerdict::malformed, AuthReply::crlf, 50, false, false, true},
      {"reject mode", AuthVerdict::accepted, AuthReply::reject, 46, false, false, true},
      {"no line feed", AuthVerdict::accepted, AuthReply::no_newline, std::string::npos, true, false, true},
      {"one byte too long", AuthVerdict::accepted, AuthReply::too_long, 4097, true, false, true},
      {"longest line", AuthVerdict::accepted, AuthReply::max_line, 4096, true, true, false},
      {"carriage return kept", AuthVerdict::accepted, AuthReply::crlf, 16, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AuthAnswer answer = auth_answer(c.verdict, c.mode);
    const auto newline = answer.bytes.find('\n');
    EXPECT_EQ(newline, c.line_length);
    if (newline != std::string::npos) {
      // The line feed must be the last byte, so nothing follows the answer line.
      EXPECT_EQ(newline + 1, answer.bytes.size());
    }
    EXPECT_EQ(answer.bytes.find(R"("ok")") != std::string::npos, c.holds_ok);
    EXPECT_EQ(answer.accepted, c.accepted);
    EXPECT_EQ(answer.finish, c.finish);
  }
  EXPECT_EQ(parse_auth_reply("no-newline"), AuthReply::no_newline);
  EXPECT_EQ(parse_auth_reply("max-line"), AuthReply::max_line);
  EXPECT_EQ(parse_auth_reply("OK"), std::nullopt);
}

TEST(SimQuicWire, FaultStreamsCarryValidMessagesOfTheAnnouncedSize) {
  // Padding brings the update to exactly the largest payload, and it must still parse as a one-row
  // update.
  const std::string max = padded_update("MAXED", kMaxFramePayload);
  EXPECT_EQ(max.size(), 2'000'000u);
  EXPECT_EQ(update_symbol(max), "MAXED");

  const std::string oversize = oversize_stream("BIG");
  // One byte over the limit. All the announced bytes are present and parse, so the size is the
  // only thing wrong with this stream.
  EXPECT_EQ(length_of(oversize), 2'000'001u);
  EXPECT_EQ(oversize.size(), 4u + 2'000'001u);
  EXPECT_EQ(update_symbol(std::string_view(oversize).substr(4)), "BIG");

  const std::string cut = cut_short_stream("CUT");
  // The header announces the whole update while fewer bytes follow, but at least one, so the
  // stream ends inside the payload and not inside the header.
  EXPECT_EQ(length_of(cut), tiny_update("CUT").size());
  EXPECT_LT(cut.size() - 4, length_of(cut));
  EXPECT_GT(cut.size(), 4u);

  const std::string two = two_frame_stream("ONE", "TWO");
  const std::uint32_t first = length_of(two);
  EXPECT_EQ(update_symbol(std::string_view(two).substr(4, first)), "ONE");
  // The second frame starts right after the first, at 4 + first. Its length must cover all the
  // remaining bytes, so nothing trails it.
  const std::string_view rest = std::string_view(two).substr(4 + first);
  EXPECT_EQ(length_of(rest), rest.size() - 4);
  EXPECT_EQ(update_symbol(rest.substr(4)), "TWO");
}

}  // namespace
}  // namespace tickerloom::sim
