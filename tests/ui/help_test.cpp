// The help overlay: a centred box over a blanked area that lists the keys, the status
// texts and the columns; cut to small screens, scrolled on screens lower than its lines.

#include "ui/help.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "term/clear.hpp"
#include "term/text.hpp"
#include "ui/screen.hpp"
#include "ui/screen_test_support.hpp"

namespace tickerloom::ui {
namespace help_test {

using term::Buffer;
using term::Rect;
using test::row_text;

// Joins the texts of a line's spans and drops their styles, so a search finds a phrase even where
// its words are styled apart.
std::string line_text(const term::Line& line) {
  std::string out;
  for (const term::Span& span : line.spans) out += span.content;
  return out;
}

// Searches the whole text as one string. The newline after each line keeps a phrase from matching
// across two lines, and the blanks inside entries such as "  i " belong to the match, so a bare
// letter within a word does not count.
TEST(Help, NamesEveryKeyStatusAndColumn) {
  std::string all;
  for (const term::Line& line : help_lines()) all += line_text(line) + "\n";
  for (const char* word : {"1-9", "↑↓ k j", "PgUp PgDn", "/", "Esc", "q Ctrl-C", "?", "click", "wheel", "last msg",
                           "retry in", "●", "▲ ▼ ─", "Sectors", "$ Leaders", "HOD Breaks", "Last", "Chg%", "Vol",
                           "RVol", "Gap%", "HOD", "HOD#", "$Vol", "VPM", "Prev", "  i ", "the feed", "i: why",
                           "10 s silent", "  in help "}) {
    EXPECT_NE(all.find(word), std::string::npos) << word;
  }
}

// The phrases run over the gap between the key and its description, so a change to the wording or
// to the column spacing of these lines has to be made here too.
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
  // At 120x40 the box keeps its full size, 80 columns by the help lines plus two borders. At 80x24
  // it is as wide as the screen and loses lines, and the last two screens are smaller than the box
  // both ways.
  const Case cases[] = {{"120x40", Rect{0, 0, 120, 40}}, {"80x24", Rect{0, 0, 80, 24}}, {"30x8", Rect{0, 0, 30, 8}},
                        {"1x1", Rect{0, 0, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer buf = Buffer::empty(c.screen);
    for (std::uint16_t y = 0; y < c.screen.height; ++y) {
      // Fills the screen with a mark, a background and bold, so that a cell the overlay leaves
      // alone still shows "~" and a cell it covers has to lose both the mark and the background.
      buf.set_string(0, y, std::string(c.screen.width, '~'), term::Style().bg(term::Color::rgb(20, 20, 28)).bold());
    }
    render_help(c.screen, 0, buf);
    const Rect area = help_area(c.screen);
    // Equal to its own intersection with the screen means that no part of the box lies outside it.
    EXPECT_EQ(area, area.intersection(c.screen));
    // Centred: equal margins, the right or lower one a cell larger when the rest is odd.
    EXPECT_LE(area.left() - c.screen.left(), c.screen.right() - area.right());
    // With the check above, this holds the right margin to the left one or one cell more: 40 spare
    // columns give 20 and 20, 41 would give 20 and 21.
    EXPECT_GE(area.left() - c.screen.left() + 1, c.screen.right() - area.right());
    EXPECT_LE(area.top() - c.screen.top(), c.screen.bottom() - area.bottom());
    for (std::uint16_t y = 0; y < c.screen.height; ++y) {
      for (std::uint16_t x = 0; x < c.screen.width; ++x) {
        const term::Cell& cell = buf.cell(x, y);
        if (area.contains(x, y)) {
          // ASSERT ends the test at the first wrong cell; EXPECT could report thousands of them on
          // a 120x40 screen.
          ASSERT_NE(cell.symbol, "~") << x << "," << y;
          ASSERT_EQ(cell.bg, term::Color::reset()) << x << "," << y;
        } else {
          ASSERT_EQ(cell.symbol, "~") << x << "," << y;
        }
      }
    }
    // Holds only where no line is cut, the border adding two rows to the help lines. The title and
    // the first line are checked on such a screen alone.
    if (area.height == help_lines().size() + 2) {
      // The count is in bytes: "~" takes one each, "┌" three in UTF-8 and " Help " six, hence the
      // 9. With the box at column 20 the first 29 bytes are compared.
      EXPECT_EQ(row_text(buf, area.y).substr(0, area.x + 9), std::string(area.x, '~') + "┌ Help ");
      EXPECT_NE(row_text(buf, static_cast<std::uint16_t>(area.y + 1)).find("│ Keys "), std::string::npos);
    }
  }
}

// Draws one state twice, at the same time and with only the open flag changed, so a difference
// between the frames comes from the overlay.
TEST(Help, RenderScreenDrawsItOnlyWhileOpen) {
  auto shared = make_shared_state(50);
  Buffer closed = Buffer::empty(Rect{0, 0, 100, 30});
  render_screen(*shared, closed, SteadyTime{});
  shared->app.help_open = true;
  Buffer open = Buffer::empty(Rect{0, 0, 100, 30});
  render_screen(*shared, open, SteadyTime{});

  // On 100x30 the box takes all 30 rows and the columns 10-89, so the cells compared below are
  // those of columns 0-9 and 90-99.
  const Rect area = help_area(open.area());
  std::string open_text;
  std::string closed_text;
  for (std::uint16_t y = 0; y < 30; ++y) {
    open_text += row_text(open, y) + "\n";
    closed_text += row_text(closed, y) + "\n";
  }
  EXPECT_EQ(closed_text.find("┌ Help "), std::string::npos);
  EXPECT_NE(open_text.find("┌ Help "), std::string::npos);
  EXPECT_NE(open_text.find(" ?, Esc or q: close ┘"), std::string::npos);
  // Outside the box the screen is what it was.
  for (std::uint16_t y = 0; y < 30; ++y) {
    for (std::uint16_t x = 0; x < 100; ++x) {
      if (!area.contains(x, y)) {
        // Compares whole cells, so a changed colour or attribute outside the box fails as well as
        // a changed symbol.
        ASSERT_EQ(open.cell(x, y), closed.cell(x, y)) << x << "," << y;
      }
    }
  }
}

// A wide character cannot stay with one half cleared, so clearing two cells has to blank four
// here: the two in the area and the outer halves at cells 1 and 4.
TEST(Clear, BlanksTheAreaAndBothHalvesOfACutWideCharacter) {
  Buffer buf = Buffer::empty(Rect{0, 0, 6, 1});
  buf.set_string(0, 0, "a日本b", term::Style().fg(term::colors::red).underlined());
  // 日 takes cells 1-2, 本 cells 3-4; clear cells 2-3, which cut both.
  term::render_clear(Rect{2, 0, 2, 1}, buf);
  EXPECT_EQ(row_text(buf, 0), "a    b");
  // Covers the outer halves too: each of the cells 1-4 must be an ordinary blank one cell wide,
  // with no trace of a wide character.
  for (std::uint16_t x = 1; x < 5; ++x) {
    EXPECT_EQ(buf.cell(x, 0).width, 1) << x;
  }
  // Only the cells inside the cleared area must lose their style; what colour the blanks at 1 and
  // 4 have is left open.
  for (std::uint16_t x = 2; x < 4; ++x) {
    EXPECT_EQ(buf.cell(x, 0).fg, term::Color::reset()) << x;
    EXPECT_EQ(buf.cell(x, 0).attrs, term::Attr::None) << x;
  }
  EXPECT_EQ(buf.cell(0, 0).fg, term::colors::red);  // outside: untouched
}

TEST(Help, NamesTheAlertKeysTheirEventsAndLimits) {
  std::string all;
  for (const term::Line& line : help_lines()) all += line_text(line) + "\n";
  for (const char* words : {"  a ", "  ! ", "new high", "HOD# or HOD", "top 10", "first 10 rows", "once a minute",
                            "every 2 s", "snapshot", "new view or search", "reversed 3 s", "last 100 alerts"}) {
    EXPECT_NE(all.find(words), std::string::npos) << words;
  }
}

// Besides the phrases, this limits the width of each help line, so a longer text fails here before
// it is cut on an 80-column screen.
TEST(Help, NamesTheFreezeAndSortKeysAndNoLineWidensTheBoxPastEighty) {
  std::string all;
  for (const term::Line& line : help_lines()) all += line_text(line) + "\n";
  for (const char* words : {"  Space s S ", "freeze the rows", "again: let go", "s sort by next column ▼", "S ▲",
                            "s: left to right, largest first", "view's own order"}) {
    EXPECT_NE(all.find(words), std::string::npos) << words;
  }
  // The 4 is a border and a blank on each side, which leaves 76 cells for the text. Width counts
  // cells, not bytes, so "▼" does not count as three.
  for (const term::Line& line : help_lines()) EXPECT_LE(line.width() + 4, 80u) << line_text(line);
}

// Every line of the help box's text as drawn, top to bottom.
const std::vector<std::string> kHelpText = {
    "Keys",
    "  1-9 0 click  a view by its number or a click on its tab; 0 the watch list",
    "  ↑↓ k j       scroll a line; PgUp PgDn a page; the wheel three lines",
    "  / Esc        search symbol or name, Enter keeps it; Esc clears it",
    "  Enter click  a symbol's detail: Enter the first row shown, a click any row",
    "    in detail  ↑↓ k j previous/next row; w watch/unwatch; Enter Esc q close",
    "  f            scan views 1-8: last 2-20 rvol>=2; ↑↓ earlier; empty clears",
    "  Space s S    freeze the rows (again: let go); s sort by next column ▼, S ▲",
    "  p Tab click  panes: p splits the table (2-3 side by side, 2 stacked, 1)",
    "    in panes   each keeps view, search, scan, sort, freeze; Tab/click focus",
    "  ? q Ctrl-C   this help (?, Esc or q closes it); q or Ctrl-C quits",
    "    in help    ↑↓ k j a line, PgUp PgDn a page, once taller than the screen",
    "  a            alerts on or off: bell, row reversed 3 s, border text 30 s",
    "    new high   an update raises a symbol's HOD# or HOD",
    "    top 10     a symbol enters the first 10 rows of the view shown (1-8)",
    "    limits     once a minute per symbol and event; a bell every 2 s",
    "    silent     a snapshot (a connect); a new view or search starts afresh",
    "  !            the last 100 alerts, newest first; !, Esc or q closes it",
    "    in log     ↑↓ k j a line, PgUp PgDn a page, once taller than the screen",
    "  i            the feed: address, state, failure, counts; i, Esc or q closes",
    "  t T          themes: dark, light, colour-blind, plain; T 256-colour stripe",
    "  Ctrl-L       redraw the screen from scratch; Ctrl-Z suspend (fg resumes)",
    "Status",
    "  ● last msg   green: connected, red: not; feed's age, yellow: 10 s silent",
    "    retry in   seconds to the next try; i: why the last one failed",
    "  ▲ ▼ ─        symbols up, down, unchanged; HOD Breaks: at a new high",
    "  Sectors      largest mean changes; $ Leaders: dollar volume",
    "Columns   s: left to right, largest first, then the view's own order",
    "  Last  last price   Chg%  from close   Vol   volume       RVol  vs average",
    "  Gap%  at the open  HOD   day's high   HOD#  new highs    $Vol  dollars",
    "  VPM   vol/minute   Prev  previous close (view 9)",
};

// Cells inside the box's border: the widest line and a blank on each side.
constexpr std::size_t kInner = 78;

// Appends piece by piece because "─" is three bytes long, which the fill constructor of
// std::string, taking a single char, cannot repeat.
std::string rule(std::size_t cells) {
  std::string out;
  for (std::size_t i = 0; i < cells; ++i) out += "─";
  return out;
}

// The box's top border, with the mark for lines cut off above when up.
std::string top_border(bool up) {
  // The titles hold characters of several bytes, so the rule is measured in cells: " Help " leaves
  // 72 of the 78, and the title with the mark, 15 cells but 19 bytes, leaves 63.
  const std::string titles = up ? " Help ─ ↑ more " : " Help ";
  return "┌" + titles + rule(kInner - term::display_width(titles)) + "┐";
}

// The box's bottom border, with the mark for lines cut off below when down.
std::string bottom_border(bool down) {
  // The rule takes what the two notes leave: 78 - 20 = 58 cells, or 50 with the 8 cells of the
  // lower mark. size() serves for the closing note because it is plain ASCII.
  const std::string left = down ? " ↓ more " : "";
  const std::string close = " ?, Esc or q: close ";
  return "└" + left + rule(kInner - term::display_width(left) - close.size()) + close + "┘";
}

// The box holding rows help lines from first on, with the marks its scroll calls for.
std::vector<std::string> box(std::size_t first, std::size_t rows, bool up, bool down) {
  // Gives rows + 2 strings. The blank put before each text is the left one counted in kInner, and
  // at() throws if the range runs past the last help line.
  std::vector<std::string> out{top_border(up)};
  for (std::size_t i = first; i < first + rows; ++i) out.push_back(test::boxed(" " + kHelpText.at(i), kInner));
  out.push_back(bottom_border(down));
  return out;
}

// Turns the screen into one string per line, so that a single comparison covers borders, text,
// marks and margins.
std::vector<std::string> drawn(const Buffer& buf) {
  std::vector<std::string> rows;
  for (int y = buf.area().top(); y < buf.area().bottom(); ++y) {
    rows.push_back(row_text(buf, static_cast<std::uint16_t>(y)));
  }
  return rows;
}

// Starts from an empty buffer, so lines outside the box come out as blanks.
Buffer help_on(Rect screen, std::size_t scroll) {
  Buffer buf = Buffer::empty(screen);
  render_help(screen, scroll, buf);
  return buf;
}

// Whether every cell of the first piece on line y of buf has foreground fg.
bool drawn_in(const Buffer& buf, std::uint16_t y, std::string_view piece, term::Color fg) {
  // find() gives a byte offset, but cells are addressed by column, so the width of the text before
  // the piece is taken. In "└ ↓ more " the piece after the corner starts at byte 3 and column 1.
  const std::string text = row_text(buf, y);
  const std::size_t pos = text.find(piece);
  // A missing piece counts as not drawn, which lets the callers use one call to check both that a
  // mark shows and that it does not.
  if (pos == std::string::npos) return false;
  const std::size_t x = term::display_width(text.substr(0, pos));
  for (std::size_t i = 0; i < term::display_width(piece); ++i) {
    if (buf.cell(static_cast<std::uint16_t>(x + i), y).fg != fg) return false;
  }
  return true;
}

TEST(HelpScroll, AnEightyByTwentyFourScreenScrollsToTheLastLineWithMarks) {
  // Has to hold before the rest runs: the hidden count and the expected boxes are worked out from
  // kHelpText, which must have as many lines as the real help.
  ASSERT_EQ(help_lines().size(), kHelpText.size());
  // The lines below the 22 that the box holds at 80x24.
  const std::size_t kHidden = kHelpText.size() - 22;
  struct Case {
    const char* name;
    std::size_t scroll;
    std::size_t first;  // the first help line drawn
    bool up;
    bool down;
  };
  const Case cases[] = {
      {"top: more below only", 0, 0, false, true},
      {"a line down: marks at both ends", 1, 1, true, true},
      {"the last line at the bottom: more above only", kHidden, kHidden, true, false},
      {"a scroll past the end draws the end", 40, kHidden, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Buffer buf = help_on(Rect{0, 0, 80, 24}, c.scroll);
    // The box fills all of 80x24, 22 lines and two borders, so no margins need adding to the
    // expected lines.
    EXPECT_EQ(drawn(buf), box(c.first, 22, c.up, c.down));
    EXPECT_TRUE(drawn_in(buf, 23, " ?, Esc or q: close ", term::colors::dark_gray));
    EXPECT_EQ(drawn_in(buf, 0, " ↑ more ", term::colors::dark_gray), c.up);
    EXPECT_EQ(drawn_in(buf, 23, " ↓ more ", term::colors::dark_gray), c.down);
  }
}

// A scroll left over from a lower screen must have no effect once all lines fit, so two cases pass
// one and still expect the first line on top.
TEST(HelpScroll, WhereEveryLineFitsNothingScrollsAndNoMarkShows) {
  struct Case {
    const char* name;
    Rect screen;
    std::size_t scroll;
  };
  const Case cases[] = {
      {"100x40", Rect{0, 0, 100, 40}, 0},
      {"100x40 scrolled on a lower screen before", Rect{0, 0, 100, 40}, 3},
      {"80 wide at the box's own height", Rect{0, 0, 80, static_cast<std::uint16_t>(kHelpText.size() + 2)}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Buffer buf = help_on(c.screen, c.scroll);
    const std::size_t margin = (c.screen.width - 80) / 2;
    // Rounds down, so an odd spare row goes below: 40 - 33 = 7 gives 3 above and 4 below. Both
    // margins are unsigned, so a new case needs at least 80 columns and the box's full height.
    const std::size_t above = (c.screen.height - (kHelpText.size() + 2)) / 2;
    std::vector<std::string> expected(above, std::string(c.screen.width, ' '));
    for (const std::string& line : box(0, kHelpText.size(), false, false)) {
      expected.push_back(std::string(margin, ' ') + line + std::string(margin, ' '));
    }
    // Adds the blank lines below the box, up to the height of the screen.
    expected.resize(c.screen.height, std::string(c.screen.width, ' '));
    EXPECT_EQ(drawn(buf), expected);
  }
}

// page is the number of help lines shown and limit the furthest scroll; in each case they add up
// to the number of lines. Screens of two rows or fewer must give a page of 0, not a wrapped-round
// subtraction.
TEST(HelpScroll, WindowPerScreenHeight) {
  // Taken from the real help, so most cases follow when lines are added. The fixed heights 40 and
  // 24 still need a count from 22 to 38.
  const std::size_t count = help_lines().size();
  struct Case {
    const char* name;
    std::size_t rows;
    HelpWindow expected;
  };
  const Case cases[] = {
      {"taller than the box", 40, {count, 0}},
      {"the box's own height", count + 2, {count, 0}},
      {"one line short", count + 1, {count - 1, 1}},
      {"80x24", 24, {22, count - 22}},
      {"the border and one line", 3, {1, count - 1}},
      {"the border only", 2, {0, count}},
      {"no screen", 0, {0, count}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HelpWindow window = help_window(c.rows);
    EXPECT_EQ(window.page, c.expected.page);
    EXPECT_EQ(window.limit, c.expected.limit);
  }
}

}  // namespace
}  // namespace tickerloom::ui
