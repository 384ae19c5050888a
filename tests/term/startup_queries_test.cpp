/*
 * Checks the bytes sent at startup and how the answer is read: a background-colour query goes out
 * at each size tried, a line-width probe only with two rows or more, and the cursor report it
 * brings gives the drawn character's width.
 */
#include "term/startup_queries.hpp"

#include <string>

#include <gtest/gtest.h>

#include "term/input_decoder.hpp"

namespace startup_queries_test {

using term::CursorPositionEvent;
using term::Size;

TEST(StartupQueriesTest, BytesForEachScreenHeight) {
  struct Case {
    const char* name;
    Size size;
    std::string bytes;
    bool line_width;
  };
  const Case cases[] = {
      {"ordinary screen", {80, 24}, "\x1b]11;?\x1b\\\x1b[2;1H\xe2\x94\x80\x1b[6n", true},
      {"two rows", {1, 2}, "\x1b]11;?\x1b\\\x1b[2;1H\xe2\x94\x80\x1b[6n", true},
      {"one row: no line-width query", {80, 1}, "\x1b]11;?\x1b\\", false},
      {"no rows", {0, 0}, "\x1b]11;?\x1b\\", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const term::StartupQueries queries = term::startup_queries(c.size);
    EXPECT_EQ(queries.bytes, c.bytes);
    EXPECT_EQ(queries.line_width, c.line_width);
  }
}

// The answer to the line-width query must decode as a cursor report, never as a key.
TEST(StartupQueriesTest, TheAnswerRowDecodesAsACursorReport) {
  // A report from row 1 has the same form as F3 with modifiers in xterm-style input, so the probe
  // has to use another row.
  const std::string answer = "\x1b[" + std::to_string(term::kLineWidthRow) + ";3R";
  EXPECT_EQ(term::decode(answer, true), (term::DecodeResult{term::Decoded{CursorPositionEvent{term::kLineWidthRow, 3},
                                                                          answer.size()}}));
}

TEST(StartupQueriesTest, LineWidthFromTheCursorReport) {
  // The character is drawn from column 1, so its width is the reported column minus one: column 3
  // gives 2.
  EXPECT_EQ(term::line_width_cells(CursorPositionEvent{2, 2}), 1);
  EXPECT_EQ(term::line_width_cells(CursorPositionEvent{2, 3}), 2);
  EXPECT_EQ(term::line_width_cells(CursorPositionEvent{2, 1}), 0);
  EXPECT_EQ(term::line_width_cells(CursorPositionEvent{5, 3}), std::nullopt) << "not our query's row";
}

}  // namespace startup_queries_test
