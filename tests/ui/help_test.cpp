// The help overlay: a centred box over a blanked area that lists the keys, the status
// texts and the columns; cut to small screens.

#include "ui/help.hpp"

#include <gtest/gtest.h>

#include <string>

#include "term/clear.hpp"
#include "ui/screen.hpp"
#include "ui/screen_test_support.hpp"

namespace tickerloom::ui {
namespace help_test {

using term::Buffer;
using term::Rect;
using test::row_text;

// Drops the styles and joins the spans, so a phrase is found even where its parts are styled
// differently.
std::string line_text(const term::Line& line) {
  std::string out;
  for (const term::Span& span : line.spans) out += span.content;
  return out;
}

TEST(Help, NamesEveryKeyStatusAndColumn) {
  std::string all;
  // The newline keeps a searched phrase from matching across the end of one line and the start of
  // the next.
  for (const term::Line& line : help_lines()) all += line_text(line) + "\n";
  for (const char* word : {"1-9", "↑↓ k j", "PgUp PgDn", "/", "Esc", "q Ctrl-C", "?", "click", "wheel", "last msg",
                           "retry in", "●", "▲ ▼ ─", "Sectors", "$ Leaders", "HOD Breaks", "Last", "Chg%", "Vol",
                           "RVol", "Gap%", "HOD", "HOD#", "$Vol", "VPM", "Prev"}) {
    EXPECT_NE(all.find(word), std::string::npos) << word;
  }
  // The whole box fits the smallest usual terminal, 80x24.
  const Rect area = help_area(Rect{0, 0, 80, 24});
  EXPECT_LE(area.height, 24);
  EXPECT_LE(area.width, 80);
  // The two extra rows are the top and bottom border. Equality means that no help line is cut at
  // 80x24.
  EXPECT_EQ(area.height, help_lines().size() + 2);
}

TEST(Help, NamesTheDetailAndWatchKeys) {
  std::string all;
  for (const term::Line& line : help_lines()) all += line_text(line) + "\n";
  for (const char* words : {"Enter click", "the first row shown", "a click any row", "in detail", "↑↓ k j",
                            "w watch", "Enter Esc q close", "0 the watch list"}) {
    EXPECT_NE(all.find(words), std::string::npos) << words;
  }
}

TEST(Help, CentredOverABlankedScreenOrCutToASmallOne) {
  struct Case {
    const char* name;
    Rect screen;
  };
  // The first two screens hold the box at its full height; the last two are too small and force it
  // to be cut.
  const Case cases[] = {{"120x40", Rect{0, 0, 120, 40}}, {"80x24", Rect{0, 0, 80, 24}}, {"30x8", Rect{0, 0, 30, 8}},
                        {"1x1", Rect{0, 0, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer buf = Buffer::empty(c.screen);
    for (std::uint16_t y = 0; y < c.screen.height; ++y) {
      // Fills the screen with a visible character on a coloured background, so that a cell the
      // overlay fails to blank stands out by its symbol or its background.
      buf.set_string(0, y, std::string(c.screen.width, '~'), term::Style().bg(term::Color::rgb(20, 20, 28)).bold());
    }
    render_help(c.screen, buf);
    const Rect area = help_area(c.screen);
    // A box that equals its intersection with the screen lies wholly inside it, so drawing it
    // stays within the buffer.
    EXPECT_EQ(area, area.intersection(c.screen));
    // Centred: equal margins, the right or lower one a cell larger when the rest is odd.
    EXPECT_LE(area.left() - c.screen.left(), c.screen.right() - area.right());
    // Together with the check above, the right margin equals the left or is one larger: 5 spare
    // columns split into 2 and 3.
    EXPECT_GE(area.left() - c.screen.left() + 1, c.screen.right() - area.right());
    EXPECT_LE(area.top() - c.screen.top(), c.screen.bottom() - area.bottom());
    for (std::uint16_t y = 0; y < c.screen.height; ++y) {
      for (std::uint16_t x = 0; x < c.screen.width; ++x) {
        const term::Cell& cell = buf.cell(x, y);
        if (area.contains(x, y)) {
          ASSERT_NE(cell.symbol, "~") << x << "," << y;
          // A new symbol alone is not enough: the background of the screen below must be gone as
          // well.
          ASSERT_EQ(cell.bg, term::Color::reset()) << x << "," << y;
        } else {
          ASSERT_EQ(cell.symbol, "~") << x << "," << y;
        }
      }
    }
    // The title and first heading are looked for only where the box has its full height.
    if (area.height == help_lines().size() + 2) {
      // substr counts bytes. Each "~" to the left is one byte, the corner is three and " Help "
      // six, hence area.x + 9.
      EXPECT_EQ(row_text(buf, area.y).substr(0, area.x + 9), std::string(area.x, '~') + "┌ Help ");
      EXPECT_NE(row_text(buf, static_cast<std::uint16_t>(area.y + 1)).find("│ Keys "), std::string::npos);
    }
  }
}

TEST(Help, RenderScreenDrawsItOnlyWhileOpen) {
  // Both frames come from the same state and time and differ only in help_open, so any difference
  // between them is the overlay's.
  auto shared = make_shared_state(50);
  Buffer closed = Buffer::empty(Rect{0, 0, 100, 30});
  render_screen(*shared, closed, SteadyTime{});
  shared->app.help_open = true;
  Buffer open = Buffer::empty(Rect{0, 0, 100, 30});
  render_screen(*shared, open, SteadyTime{});

  const Rect area = help_area(open.area());
  std::string open_text;
  std::string closed_text;
  for (std::uint16_t y = 0; y < 30; ++y) {
    open_text += row_text(open, y) + "\n";
    closed_text += row_text(closed, y) + "\n";
  }
  EXPECT_EQ(closed_text.find("┌ Help "), std::string::npos);
  EXPECT_NE(open_text.find("┌ Help "), std::string::npos);
  // The closing hint must run right up to the bottom right corner, which shows that the bottom
  // border is drawn whole.
  EXPECT_NE(open_text.find(" ?, Esc or q: close ┘"), std::string::npos);
  // Outside the box the screen is what it was.
  for (std::uint16_t y = 0; y < 30; ++y) {
    for (std::uint16_t x = 0; x < 100; ++x) {
      if (!area.contains(x, y)) {
        // Compares whole cells, so a changed style outside the box fails as well as a changed
        // symbol.
        ASSERT_EQ(open.cell(x, y), closed.cell(x, y)) << x << "," << y;
      }
    }
  }
}

// A wide character spans two cells, so blanking one half must blank the other too, even outside
// the cleared area. Clearing cells 2-3 thus empties cells 1-4 and leaves "a" and "b" with four
// blanks between them.
TEST(Clear, BlanksTheAreaAndBothHalvesOfACutWideCharacter) {
  Buffer buf = Buffer::empty(Rect{0, 0, 6, 1});
  buf.set_string(0, 0, "a日本b", term::Style().fg(term::colors::red).underlined());
  // 日 takes cells 1-2, 本 cells 3-4; clear cells 2-3, which cut both.
  term::render_clear(Rect{2, 0, 2, 1}, buf);
  EXPECT_EQ(row_text(buf, 0), "a    b");
  // Width 1 in all four cells shows that no half of a wide character is left behind.
  for (std::uint16_t x = 1; x < 5; ++x) {
    EXPECT_EQ(buf.cell(x, 0).width, 1) << x;
  }
  // The style is checked only in the two cells that were asked to be cleared.
  for (std::uint16_t x = 2; x < 4; ++x) {
    EXPECT_EQ(buf.cell(x, 0).fg, term::Color::reset()) << x;
    EXPECT_EQ(buf.cell(x, 0).attrs, term::Attr::None) << x;
  }
  EXPECT_EQ(buf.cell(0, 0).fg, term::colors::red);  // outside: untouched
}

TEST(Help, NamesTheAlertKeysTheirEventsAndLimits) {
  std::string all;
  for (const term::Line& line : help_lines()) all += line_text(line) + "\n";
  // The blanks around "a" and "!" are part of the search, so a letter inside a word does not count
  // as the key.
  for (const char* words : {"  a ", "  ! ", "new high", "HOD# or HOD", "top 10", "first 10 rows", "once a minute",
                            "every 2 s", "snapshot", "new view or search", "reversed 3 s", "last 100 alerts"}) {
    EXPECT_NE(all.find(words), std::string::npos) << words;
  }
}

TEST(Help, NamesTheFreezeAndSortKeysAndStillFitsAnEightyByTwentyFour) {
  std::string all;
  for (const term::Line& line : help_lines()) all += line_text(line) + "\n";
  for (const char* words : {"  Space s S ", "freeze the rows", "again: let go", "s sort by next column ▼", "S ▲",
                            "s: left to right, largest first", "view's own order"}) {
    EXPECT_NE(all.find(words), std::string::npos) << words;
  }
  // Two border rows leave 22 lines of help on a 24-row screen; a further line would be cut off
  // there.
  EXPECT_LE(help_lines().size() + 2, 24u);
  // The box's sides take four columns, so a line may be at most 76 cells wide. The failing line's
  // text is printed to show which one to shorten.
  for (const term::Line& line : help_lines()) EXPECT_LE(line.width() + 4, 80u) << line_text(line);
}

}  // namespace
}  // namespace tickerloom::ui
