/*
 * Checks the one-line tab bar: its labels, the style of the selected one, and the notes for
 * search, freeze and watch around them. Each test sets a few App fields, has bar draw them into a
 * one-row Buffer and compares that with an expected line, styled by style_tabs for the labels and
 * style_piece for the notes. Where the text or the label positions matter more than the drawing,
 * tab_bar_line and tab_labels are asked directly. app.tab counts from 0 while the first nine
 * labels count from 1, so tab 3 is the label [4:Gaps].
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

// The text is ASCII and 88 bytes long, so its size is also its width in columns. The literal 88 in
// the tests below depends on that and must change with it.
constexpr std::string_view kTabs =
    "[1:Volume] [2:Gainers] [3:Losers] [4:Gaps] [5:Active] [6:HOD] [7:Vol/Min] [8:All] [9:AH]";

// The buffer is exactly one row high and the bar gets the full width, so the caller picks the
// width to leave room or to force a cut.
Buffer bar(const App& app, std::uint16_t width) {
  Buffer buf = Buffer::empty(Rect{0, 0, width, 1});
  render_tab_bar(app, buf.area(), buf);
  return buf;
}

// Every tab but the selected one in dark gray; the selected one in selected_style.
void style_tabs(Buffer& expected, std::string_view selected, const term::Style& selected_style) {
  for (std::string_view tab : {"[1:Volume]", "[2:Gainers]", "[3:Losers]", "[4:Gaps]", "[5:Active]", "[6:HOD]",
                               "[7:Vol/Min]", "[8:All]", "[9:AH]"}) {
    // A selected text that equals none of the nine, such as an empty one, leaves them all muted;
    // the watch test uses this when the tenth label is selected.
    style_piece(expected, 0, tab, tab == selected ? selected_style : styles::kMuted);
  }
}

TEST(TabBar, SelectedViewWithFilterNote) {
  App app(50);
  app.tab = 1;
  app.search = "aa";
  Buffer expected = Buffer::with_lines(
      {"[1:Volume] [2:Gainers] [3:Losers] [4:Gaps] [5:Active] [6:HOD] [7:Vol/Min] [8:All] [9:AH]  Filter: aa"});
  style_tabs(expected, "[2:Gainers]", styles::kSelectedTab);
  // The two blanks before the note keep the default style. Labels, blanks and note take 88 + 2 +
  // 10 columns, exactly the 100 that are drawn.
  style_piece(expected, 0, "Filter: aa", styles::kCyan);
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
    app.search = c.search;
    app.search_mode = c.search_mode;
    // Three spare blanks make the bar wider than its text, so a stray character after the tail
    // would show up as a difference.
    const std::string line = std::string(kTabs) + c.tail + "   ";
    Buffer expected = Buffer::with_lines({line});
    style_tabs(expected, "[1:Volume]", styles::kSelectedTab);
    // The guard is needed for the case without a tail, where substr(2) on an empty string would
    // throw.
    if (!c.tail.empty()) {
      // Dropping two characters skips the unstyled blanks in front of the note, and 88 is the
      // column where the tail begins.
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
    app.tab = 3;
    app.search = c.search;
    app.search_mode = c.search_mode;
    // The freeze is set by hand and names the same view as app.tab; the note shows only when the
    // two agree, as the second half of the loop checks.
    app.frozen.emplace().tab = 3;
    Buffer expected = Buffer::with_lines({std::string(kTabs) + c.tail});
    style_tabs(expected, "[4:Gaps]", styles::kSelectedTab);
    style_piece(expected, 0, "Frozen", styles::kFrozenNote, 88);
    // An empty search still has a prompt while typing, but no filter note once typing is over; the
    // plain frozen case therefore has nothing more to style.
    if (!c.search.empty() || c.search_mode) {
      const std::string note = c.search_mode ? "Search: " + c.search + "_" : "Filter: " + c.search;
      style_piece(expected, 0, note, c.search_mode ? styles::kYellow : styles::kCyan, 88);
    }
    EXPECT_BUFFER_EQ(expected, bar(app, expected.area().width));
    // A freeze of another view is not this one's.
    app.frozen->tab = 2;
    std::string unfrozen = std::string(kTabs) + c.tail;
    // Eight characters are the two blanks and the word Frozen. Each case's tail contains them, so
    // find succeeds.
    unfrozen.erase(unfrozen.find("  Frozen"), 8);
    std::string text;
    // Joining the spans gives the text without cutting or padding, which suits a check where
    // styles do not matter.
    for (const term::Span& span : tab_bar_line(app).spans) text += span.content;
    EXPECT_EQ(text, unfrozen);
  }
}

TEST(TabBar, AfterHoursTabIsBlackOnCyan) {
  App app(50);
  app.tab = 8;
  // The bar fits its 88 columns exactly, with neither a note nor a spare blank after it.
  Buffer expected = Buffer::with_lines({kTabs});
  style_tabs(expected, "[9:AH]", styles::kSelectedAhTab);
  EXPECT_BUFFER_EQ(expected, bar(app, 88));
}

TEST(TabBar, CutAtTheRightEnd) {
  App app(50);
  app.tab = 0;
  app.search_mode = true;
  // Sixteen columns hold the first label, a blank and five characters of the second. The search
  // prompt, though active, lies beyond the cut.
  Buffer expected = Buffer::with_lines({"[1:Volume] [2:Ga"});
  // Styles are set by column here because the second label is cut and its full text is not in the
  // line; column 10, the blank between, stays plain.
  expected.set_style(Rect{0, 0, 10, 1}, styles::kSelectedTab);
  expected.set_style(Rect{11, 0, 5, 1}, styles::kMuted);
  EXPECT_BUFFER_EQ(expected, bar(app, 16));
}

TEST(TabBar, TheWatchTabFollowsTheAfterHoursTabWhileASymbolIsWatched) {
  App app(50);
  app.search = "aa";
  EXPECT_EQ(test::row_text(bar(app, 110), 0), std::string(kTabs) + "  Filter: aa" + std::string(10, ' '));
  for (std::size_t tab : {std::size_t{0}, kWatchTab}) {
    SCOPED_TRACE(tab);
    // Each pass watches X and ends by unwatching it, so the second pass again starts without a
    // watch tab. The symbol has to be watched before the view is chosen, as in real use.
    toggle_watch(app, "X");
    app.tab = tab;
    Buffer expected = Buffer::with_lines({std::string(kTabs) + " [0:Watch]  Filter: aa"});
    style_tabs(expected, tab == 0 ? "[1:Volume]" : "", styles::kSelectedTab);
    style_piece(expected, 0, "[0:Watch]", tab == kWatchTab ? styles::kSelectedTab : styles::kMuted);
    style_piece(expected, 0, "Filter: aa", styles::kCyan);
    EXPECT_BUFFER_EQ(expected, bar(app, expected.area().width));
    const std::vector<TabLabel> labels = tab_labels(app);
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels.back().tab, kWatchTab);
    // Positions are half open: the label starts at 89, after 88 columns and a blank, and its nine
    // characters end before 98.
    EXPECT_EQ(labels.back().begin, kTabs.size() + 1);
    EXPECT_EQ(labels.back().end, kTabs.size() + 10);
    toggle_watch(app, "X");  // the last one: the tab goes, and with it the watch view
    EXPECT_EQ(tab_labels(app).size(), 9u);
    // In the second pass this shows the view falling back from the watch tab to the first one; in
    // the first pass it was there already.
    EXPECT_EQ(app.tab, 0u);
  }
}

}  // namespace
}  // namespace tickerloom::ui
