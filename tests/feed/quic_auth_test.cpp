/*
 * Pins the text side of signing in to a QUIC feed without opening a connection: the request line
 * built from a key, the verdict on the server's answer, the wording of a refusal, and the UTF-8
 * errors. Most tests walk a table of named cases and compare whole strings, so a change of one
 * character in a message fails here. LineReader is the one piece that keeps state between calls:
 * it collects chunks until it is done or failed, and its result is read after that.
 */
#include "feed/quic_auth.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tickerloom::feed {
namespace quic_auth_test {

TEST(QuicAuthLine, OrdinaryKeysAppearByteForByte) {
  EXPECT_EQ(auth_line("k3y-ABC_123"), "{\"action\":\"auth\",\"api_key\":\"k3y-ABC_123\"}\n");
  EXPECT_EQ(auth_line(""), "{\"action\":\"auth\",\"api_key\":\"\"}\n");
  EXPECT_EQ(auth_line("a&b c/é"), "{\"action\":\"auth\",\"api_key\":\"a&b c/é\"}\n");
  // Counts the fixed text before the key: 1 brace, 8 for "action", a colon, 6 for "auth", a comma,
  // 9 for "api_key", a colon and the opening quote make 28.
  EXPECT_EQ(std::string(R"({"action":"auth","api_key":")").size(), 28u);
}

// Regression: a key holding a quote could end the string and add members of its own.
TEST(QuicAuthLine, KeysCannotChangeTheObjectsShape) {
  struct Case {
    const char* name;
    // A std::string with an explicit length, because a plain C string would end at the NUL that
    // one case carries.
    std::string key;
    const char* line;
  };
  const Case cases[] = {
      {"quote", R"(k","action":"admin)",
       "{\"action\":\"auth\",\"api_key\":\"k\\\",\\\"action\\\":\\\"admin\"}\n"},
      {"backslash", R"(a\b)", "{\"action\":\"auth\",\"api_key\":\"a\\\\b\"}\n"},
      {"line feed cannot end the line early", "a\nb",
       "{\"action\":\"auth\",\"api_key\":\"a\\u000ab\"}\n"},
      {"other control characters", std::string("\x01\x1f\t", 3),
       "{\"action\":\"auth\",\"api_key\":\"\\u0001\\u001f\\u0009\"}\n"},
      {"NUL", std::string("a\0b", 3), "{\"action\":\"auth\",\"api_key\":\"a\\u0000b\"}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = auth_line(c.key);
    EXPECT_EQ(line, c.line);
    // The first line feed must also be the last byte. A raw one copied from the key would be found
    // earlier and split the request in two.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
  }
}

TEST(QuicAuthResponse, OnlyAQuotedLowerCaseOkAnywhereAccepts) {
  struct Case {
    const char* name;
    const char* line;
    bool accepted;
  };
  const Case cases[] = {
      {"status ok", R"({"status":"ok"})", true},
      {"ok anywhere", R"(garbage "ok" garbage)", true},
      {"carriage return kept and harmless", "{\"status\":\"ok\"}\r", true},
      {"capitals", R"({"status":"OK"})", false},
      {"more letters inside the quotes", R"({"status":"okay"})", false},
      {"unquoted", "ok", false},
      {"empty", "", false},
      {"error", R"({"status":"error","message":"bad key"})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = check_auth_response(c.line);
    EXPECT_EQ(checked.has_value(), c.accepted);
    if (!c.accepted) {
      // error() is read only for refused lines. These are short and printable, so the message
      // repeats them unchanged.
      EXPECT_EQ(checked.error().message, std::string("authentication refused: ") + c.line);
    }
  }
}

std::string repeat(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// The refusing line is shown on screen: it must not be able to move the cursor or flood it.
TEST(QuicAuthResponse, ARefusingLineIsShownCutAndWithControlCharactersEscaped) {
  struct Case {
    const char* name;
    std::string line;
    std::string shown;  // after "authentication refused: "
  };
  // The C1 literal is split in two because a hex escape swallows every hex digit after it, so \x9b
  // would take in the "31". The limit counts characters: the euro sign plus 79 letters is 80, so
  // the second euro sign is dropped whole and "..." follows.
  const Case cases[] = {
      {"carriage return, tab and escape", "bad\tkey\r\x1b[2J", "bad\\tkey\\r\\x1b[2J"},
      {"C1 control", "a\xc2\x9b" "31mb", "a\\u009b31mb"},
      {"delete and NUL", std::string("a\x7f\0b", 4), "a\\x7f\\x00b"},
      {"80 characters stay whole", std::string(80, 'x'), std::string(80, 'x')},
      {"the 81st is cut", std::string(81, 'x'), std::string(80, 'x') + "..."},
      {"characters, not bytes", repeat("\xc3\xa9", 80), repeat("\xc3\xa9", 80)},
      {"multi-byte characters are never split", "\xe2\x82\xac" + std::string(79, 'e') + "\xe2\x82\xac",
       "\xe2\x82\xac" + std::string(79, 'e') + "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = check_auth_response(c.line);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().message, "authentication refused: " + c.shown);
  }
}

TEST(QuicReadLine, StopsAtTheLineFeedAndLeavesTheRest) {
  LineReader reader;
  // {"status" is 9 bytes, all taken. The next chunk gives up 8, up to and including the line feed,
  // and MORE is left to the caller. The carriage return stays in the result, and a finished reader
  // takes 0 bytes.
  EXPECT_EQ(reader.feed(R"({"status")"), 9u);
  EXPECT_EQ(reader.state(), LineReader::State::reading);
  EXPECT_EQ(reader.feed(":\"ok\"}\r\nMORE"), 8u);
  ASSERT_EQ(reader.state(), LineReader::State::done);
  EXPECT_EQ(reader.result().value(), "{\"status\":\"ok\"}\r");
  EXPECT_EQ(reader.feed("x\n"), 0u);
}

TEST(QuicReadLine, LengthLimitAndEndings) {
  struct Case {
    const char* name;
    std::string input;
    bool ended;  // the stream ends after input
    LineReader::State state;
    std::string result;  // the line or the error text
  };
  const std::string max(kMaxResponseLine, 'a');
  // The limit leaves out the line feed: 4096 bytes and then a line feed pass, while byte 4097
  // fails at once without waiting for the line to end.
  const Case cases[] = {
      {"exactly the limit", max + "\n", false, LineReader::State::done, max},
      {"one byte over", max + "a", false, LineReader::State::failed,
       "no authentication answer: the server's line is longer than 4096 bytes"},
      {"empty line", "\n", false, LineReader::State::done, ""},
      {"stream ends before the line feed", "{\"status\":\"ok\"}", true,
       LineReader::State::failed, "no authentication answer: stream finished early"},
      {"invalid byte", "ab\xff\n", false, LineReader::State::failed,
       "no authentication answer: the server's line is not UTF-8 (invalid utf-8 sequence of 1 "
       "bytes from index 2)"},
      {"sequence cut off by the line feed", "ab\xe2\x82\n", false, LineReader::State::failed,
       "no authentication answer: the server's line is not UTF-8 (incomplete utf-8 byte "
       "sequence from index 2)"},
      {"multi-byte text", "\xe2\x82\xac ok\n", false, LineReader::State::done, "\xe2\x82\xac ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineReader reader;
    // Byte by byte and all at once must agree.
    for (bool bytewise : {true, false}) {
      SCOPED_TRACE(bytewise ? "byte by byte" : "one chunk");
      // Each pass needs a new reader, since one that has finished takes no more input.
      reader = LineReader();
      if (bytewise) {
        for (char ch : c.input) reader.feed(std::string_view(&ch, 1));
      } else {
        reader.feed(c.input);
      }
      if (c.ended) reader.read_failed("stream finished early");
      ASSERT_EQ(reader.state(), c.state);
      const auto result = reader.result();
      EXPECT_EQ(result ? *result : result.error().message, c.result);
    }
  }
}

TEST(QuicUtf8Error, NamesWhereAndHowTheTextBreaks) {
  EXPECT_EQ(utf8_error_text("fine \xc3\xa9"), "");
  EXPECT_EQ(utf8_error_text("\xc3"), "incomplete utf-8 byte sequence from index 0");
  EXPECT_EQ(utf8_error_text("x\xf0\x9f\x98"), "incomplete utf-8 byte sequence from index 1");
  EXPECT_EQ(utf8_error_text("\xc0\x80"), "invalid utf-8 sequence of 1 bytes from index 0");
  EXPECT_EQ(utf8_error_text("\xed\xa0\x80"), "invalid utf-8 sequence of 1 bytes from index 0");
  // An invalid sequence is measured up to the byte that breaks it. Here three bytes start a
  // four-byte character and the x cannot continue it, so 3 are reported. Above, \xed may not be
  // followed by \xa0, so only 1 is. Text that merely stops too soon is called incomplete instead.
  EXPECT_EQ(utf8_error_text("\xf0\x9f\x98x"), "invalid utf-8 sequence of 3 bytes from index 0");
}

}  // namespace
}  // namespace tickerloom::feed
