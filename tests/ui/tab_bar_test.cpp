/*
 * Checks the one-row tab bar by setting the pane's fields, drawing through render_tab_bar and
 * comparing text and style with a buffer built by hand. The expected text is laid down first and
 * the styles are patched over it, so cells between the pieces must stay unstyled. Where labels
 * shrink, go or gain the watch tab, the ranges from tab_labels are held against the same columns,
 * since clicks rely on them. A typed search makes labels give way, while a note is cut at the
 * right edge.
 */
#include "ui/tab_bar.hpp"

#include <gtest/gtest.h>

#include <string>

#include "state/app_watch.hpp"
#include "state/views.hpp"
#include "support/buffer_assert.hpp"
#include "ui/screen_test_support.hpp"
#include "ui/styles.hpp"

namespace tickerloom::ui {
namespace tab_bar_test {

using term::Buffer;
using term::Rect;
using test::style_piece;

// The labels are 88 cells long, and the literal 88 in the tests below is the column where the text
// after them begins. It must change together with this line.
constexpr std::string_view kTabs =
    "[1:Volume] [2:Gainers] [3:Losers] [4:Gaps] [5:Active] [6:HOD] [7:Vol/Min] [8:All] [9:AH]";

Buffer bar(const App& app, std::uint16_t width) {
  Buffer buf = Buffer::empty(Rect{0, 0, width, 1});
  render_tab_bar(app, app.pane(), buf.area(), buf);
  return buf;
}

// Every tab but the selected one in dark gray; the selected one in selected_style.
void style_tabs(Buffer& expected, std::string_view selected, const term::Style& selected_style) {
  for (std::string_view tab : {"[1:Volume]", "[2:Gainers]", "[3:Losers]", "[4:Gaps]", "[5:Active]", "[6:HOD]",
                               "[7:Vol/Min]", "[8:All]", "[9:AH]"}) {
    // The match is on the whole label, so an empty selected string matches none and leaves all
    // nine muted. The watch tab's test relies on that.
    style_piece(expected, 0, tab, tab == selected ? selected_style : styles::kMuted);
  }
}

TEST(TabBar, SelectedViewWithFilterNote) {
  App app(50);
  app.pane().tab = 1;
  app.pane().search = "aa";
  Buffer expected = Buffer::with_lines(
      {"[1:Volume] [2:Gainers] [3:Losers] [4:Gaps] [5:Active] [6:HOD] [7:Vol/Min] [8:All] [9:AH]  Filter: aa"});
  style_tabs(expected, "[2:Gainers]", styles::kSelectedTab);
  style_piece(expected, 0, "Filter: aa", styles::kCyan);
  // The labels, two blanks and the 10 cells of the filter note make exactly 100, so nothing is cut
  // or padded.
  EXPECT_BUFFER_EQ(expected, bar(app, 100));
  // The selected tab is black on white and bold.
  const term::Cell& tab = bar(app, 100).cell(11, 0);
  EXPECT_EQ(tab.fg, term::colors::black);
  EXPECT_EQ(tab.bg, term::colors::white);
  EXPECT_TRUE(term::has(tab.attrs, term::Attr::Bold));
}

TEST(TabBar, SearchPromptAndNothingWithoutSearch) {
  struct Case {
    const char* name;
    std::string search;
    bool search_mode;
    std::string tail;  // what follows "[9:AH]"
    bool prompt;       // the tail is the yellow prompt (else the cyan filter note)
  };
  // The last case holds a bell character, which the bar must draw as U+FFFD, written here as its
  // three UTF-8 bytes, and not pass on as it is.
  const Case cases[] = {
      {"typing an empty search", "", true, "  Search: _", true},
      {"typing, shown as typed", "aB", true, "  Search: aB_", true},
      {"no search", "", false, "", false},
      {"confirmed search", "msft", false, "  Filter: msft", false},
      {"control character from the keyboard", "a\x07", false, "  Filter: a\xEF\xBF\xBD", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    app.pane().search = c.search;
    app.pane().search_mode = c.search_mode;
    // The three extra blanks make the bar wider than its text, so the comparison also covers the
    // unstyled cells after the tail.
    const std::string line = std::string(kTabs) + c.tail + "   ";
    Buffer expected = Buffer::with_lines({line});
    style_tabs(expected, "[1:Volume]", styles::kSelectedTab);
    // An empty tail has nothing to style, and substr(2) would throw on it. For the others it drops
    // the two separating blanks, which carry no style.
    if (!c.tail.empty()) {
      style_piece(expected, 0, c.tail.substr(2), c.prompt ? styles::kYellow : styles::kCyan, 88);
    }
    EXPECT_BUFFER_EQ(expected, bar(app, expected.area().width));
  }
}

TEST(TabBar, FrozenFollowsTheLabelsBeforeTheFilterNoteAndAfterThePrompt) {
  struct Case {
    const char* name;
    std::string search;
    bool search_mode;
    std::string tail;  // what follows "[9:AH]"
  };
  const Case cases[] = {
      {"alone", "", false, "  Frozen"},
      {"before the filter note", "aa", false, "  Frozen  Filter: aa"},
      {"after the prompt while typing", "aa", true, "  Search: aa_  Frozen"},
      {"after an empty prompt", "", true, "  Search: _  Frozen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    app.pane().tab = 3;
    app.pane().search = c.search;
    app.pane().search_mode = c.search_mode;
    // The note depends on the freeze's own tab matching the pane's, so both are set to 3 here. The
    // second half of the loop changes the freeze's tab alone.
    app.pane().frozen.emplace().tab = 3;
    Buffer expected = Buffer::with_lines({std::string(kTabs) + c.tail});
    style_tabs(expected, "[4:Gaps]", styles::kSelectedTab);
    style_piece(expected, 0, "Frozen", styles::kFrozenNote, 88);
    // The case with neither a search nor a prompt has Frozen alone, so there is no second piece to
    // style.
    if (!c.search.empty() || c.search_mode) {
      const std::string note = c.search_mode ? "Search: " + c.search + "_" : "Filter: " + c.search;
      style_piece(expected, 0, note, c.search_mode ? styles::kYellow : styles::kCyan, 88);
    }
    EXPECT_BUFFER_EQ(expected, bar(app, expected.area().width));
    // A freeze of another view is not this one's.
    app.pane().frozen->tab = 2;
    std::string unfrozen = std::string(kTabs) + c.tail;
    // Eight characters are the word and its two leading blanks. "  Search: aa_  Frozen" becomes "
    // Search: aa_", with the gaps between the remaining pieces as they were.
    unfrozen.erase(unfrozen.find("  Frozen"), 8);
    std::string text;
    // tab_bar_line is given no width, so its joined spans are compared without any padding to
    // trim.
    for (const term::Span& span : tab_bar_line(app, app.pane()).spans) text += span.content;
    EXPECT_EQ(text, unfrozen);
  }
}

TEST(TabBar, AfterHoursTabIsBlackOnCyan) {
  App app(50);
  // Tabs count from 0 while labels count from 1, so 8 selects [9:AH].
  app.pane().tab = 8;
  Buffer expected = Buffer::with_lines({kTabs});
  style_tabs(expected, "[9:AH]", styles::kSelectedAhTab);
  EXPECT_BUFFER_EQ(expected, bar(app, 88));
}

TEST(TabBar, CutAtTheRightEnd) {
  App app(50);
  app.pane().tab = 0;
  app.pane().search = "aa";  // a note is cut at the edge with the labels; only a prompt makes them give way
  Buffer expected = Buffer::with_lines({"[1:Volume] [2:Ga"});
  // Sixteen cells hold the 10 of the first label, a blank at column 10 and the first 5 of the
  // second label. The cut label still has its muted style up to the edge, and the filter note lies
  // wholly beyond it.
  expected.set_style(Rect{0, 0, 10, 1}, styles::kSelectedTab);
  expected.set_style(Rect{11, 0, 5, 1}, styles::kMuted);
  EXPECT_BUFFER_EQ(expected, bar(app, 16));
}

TEST(TabBar, ASearchTypedIsSeenWholeTheLabelsShrinkingThenGoing) {
  struct Case {
    const char* name;
    std::uint16_t width;
    std::size_t tab;
    std::string search;
    std::string expected;
  };
  // The nvda prompt takes 15 cells with its gap. At 80 that leaves 65 for the 88 of the labels:
  // shrinking [9:AH], [8:All], [7:Vol/Min] and [6:HOD] saves 3, 4, 8 and 4, giving 69, and
  // [5:Active] saves 7 more, giving 62. With tab 4 selected that label is passed over and [4:Gaps]
  // saves 5 instead, giving 64. At 40 the longer prompt leaves 13, enough for [5:Active] but not
  // for [1] beside it.
  const Case cases[] = {
      {"110: room for all", 110, 0, "nvda", std::string(kTabs) + "  Search: nvda_"},
      {"100: the last label shrinks", 100, 0, "nvda",
       "[1:Volume] [2:Gainers] [3:Losers] [4:Gaps] [5:Active] [6:HOD] [7:Vol/Min] [8:All] [9]  Search: nvda_"},
      {"90: three shrink", 90, 0, "nvda",
       "[1:Volume] [2:Gainers] [3:Losers] [4:Gaps] [5:Active] [6:HOD] [7] [8] [9]  Search: nvda_"},
      {"80: five shrink", 80, 0, "nvda", "[1:Volume] [2:Gainers] [3:Losers] [4:Gaps] [5] [6] [7] [8] [9]  Search: nvda_"},
      {"80: the selected label keeps its name", 80, 4, "nvda",
       "[1:Volume] [2:Gainers] [3:Losers] [4] [5:Active] [6] [7] [8] [9]  Search: nvda_"},
      {"80, a long search: all shrink, then the last go", 80, 0, std::string(50, 'x'),
       "[1:Volume] [2] [3]  Search: " + std::string(50, 'x') + "_"},
      {"40: the selected label goes last", 40, 4, "abcdefghijklmnop", "[5:Active]  Search: abcdefghijklmnop_"},
      {"30: no label is left", 30, 4, "abcdefghijklmnop", "Search: abcdefghijklmnop_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    app.pane().tab = c.tab;
    app.pane().search_mode = true;
    app.pane().search = c.search;
    Buffer expected = Buffer::empty(Rect{0, 0, c.width, 1});
    expected.set_string(0, 0, c.expected, term::Style());
    std::size_t at = 0;  // the labels, each in its style, from the left
    // No search here contains a bracket, so each '[' opens a label. The next look starts just past
    // the last ']', which is also the exclusive end of the styled range.
    for (std::size_t open = c.expected.find('['); open != std::string::npos; open = c.expected.find('[', at)) {
      at = c.expected.find(']', open) + 1;
      // The digit is the view's index plus one, so tab 4 matches '5'. This holds for the nine
      // numbered views used here, not for the watch tab's 0.
      const bool selected = c.expected[open + 1] == static_cast<char>('1' + c.tab);
      expected.set_style(Rect{static_cast<std::uint16_t>(open), 0, static_cast<std::uint16_t>(at - open), 1},
                         selected ? styles::kSelectedTab : styles::kMuted);
    }
    style_piece(expected, 0, "Search: " + c.search + "_", styles::kYellow);
    EXPECT_BUFFER_EQ(expected, bar(app, c.width));
    // Clicks find the labels where they are drawn, shrunk ones included.
    for (const TabLabel& label : tab_labels(app, app.pane(), c.width)) {
      const std::string digit = std::to_string((label.tab + 1) % 10);
      EXPECT_EQ(c.expected.substr(label.begin, label.end - label.begin).substr(0, 2), "[" + digit);
      EXPECT_EQ(c.expected[label.end - 1], ']');
    }
  }
}

TEST(TabBar, AShrunkLabelIsClickedWhereItIsDrawnAndTheWatchTabShrinksToZero) {
  App app(50);
  toggle_watch(app, "X");
  app.pane().search_mode = true;
  app.pane().search = "nvda";
  // 98 cells of labels with the watch tab: at 90, the five after [5:Active] shrink.
  EXPECT_EQ(test::row_text(bar(app, 90), 0),
            "[1:Volume] [2:Gainers] [3:Losers] [4:Gaps] [5:Active] [6] [7] [8] [9] [0]  Search: nvda_  ");
  const std::vector<TabLabel> labels = tab_labels(app, app.pane(), 90);
  // An assertion that stops the test, because the loop below indexes labels 4 to 9.
  ASSERT_EQ(labels.size(), 10u);
  // Each entry is the view, its first column and the column just past its ']'. [5:Active] fills 43
  // to 52, so its end is 53, and [6] starts after one blank at 54.
  const TabLabel expected[] = {{4, 43, 53}, {5, 54, 57}, {6, 58, 61}, {7, 62, 65}, {8, 66, 69}, {kWatchTab, 70, 73}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(labels[4 + i].tab, expected[i].tab);
    EXPECT_EQ(labels[4 + i].begin, expected[i].begin);
    EXPECT_EQ(labels[4 + i].end, expected[i].end);
  }
}

TEST(TabBar, TheWatchTabFollowsTheAfterHoursTabWhileASymbolIsWatched) {
  App app(50);
  app.pane().search = "aa";
  EXPECT_EQ(test::row_text(bar(app, 110), 0), std::string(kTabs) + "  Filter: aa" + std::string(10, ' '));
  // Each turn starts unwatched, watches X and unwatches it again, first with an ordinary view
  // selected and then with the watch view itself.
  for (std::size_t tab : {std::size_t{0}, kWatchTab}) {
    SCOPED_TRACE(tab);
    toggle_watch(app, "X");
    app.pane().tab = tab;
    Buffer expected = Buffer::with_lines({std::string(kTabs) + " [0:Watch]  Filter: aa"});
    style_tabs(expected, tab == 0 ? "[1:Volume]" : "", styles::kSelectedTab);
    style_piece(expected, 0, "[0:Watch]", tab == kWatchTab ? styles::kSelectedTab : styles::kMuted);
    style_piece(expected, 0, "Filter: aa", styles::kCyan);
    EXPECT_BUFFER_EQ(expected, bar(app, expected.area().width));
    const std::vector<TabLabel> labels = tab_labels(app, app.pane());
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels.back().tab, kWatchTab);
    // One blank separates the watch label from the 88 cells before it. Its 9 cells run from column
    // 89 up to an exclusive end of 98.
    EXPECT_EQ(labels.back().begin, kTabs.size() + 1);
    EXPECT_EQ(labels.back().end, kTabs.size() + 10);
    toggle_watch(app, "X");  // the last one: the tab goes, and with it the watch view
    EXPECT_EQ(tab_labels(app, app.pane()).size(), 9u);
    EXPECT_EQ(app.pane().tab, 0u);
  }
}

}  // namespace
}  // namespace tickerloom::ui
