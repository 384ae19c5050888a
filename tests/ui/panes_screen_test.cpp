// The table panel in panes: which layouts fit which screens, where the boxes go, that each pane
// draws exactly what one pane of its width shows with its view, the focus on the border, the
// detail over the focused pane, and hit tests and page sizes that follow each pane.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "state/app_detail.hpp"
#include "state/look.hpp"
#include "state/panes.hpp"
#include "state/views.hpp"
#include "support/buffer_assert.hpp"
#include "ui/pane_layout.hpp"
#include "ui/screen.hpp"
#include "ui/screen_test_support.hpp"
#include "ui/styles.hpp"
#include "ui/tab_bar.hpp"
#include "ui/theme.hpp"

namespace tickerloom::ui {
namespace panes_screen_test {

using term::Buffer;
using term::Rect;
using test::row_text;
using Layouts = std::set<PaneLayout>;

constexpr auto kOne = PaneLayout::One;
constexpr auto kTwo = PaneLayout::TwoSideBySide;
constexpr auto kThree = PaneLayout::ThreeSideBySide;
constexpr auto kStacked = PaneLayout::TwoStacked;

Layouts fitting(Rect screen) {
  Layouts out;
  for (PaneLayout layout : kPaneLayouts) {
    if (layout_fits(layout, screen)) out.insert(layout);
  }
  return out;
}

TEST(PaneLayouts, WhichFitEachScreen) {
  struct Case {
    std::uint16_t columns;
    std::uint16_t rows;
    Layouts expected;
  };
  const Case cases[] = {
      {80, 24, {kOne}},
      {180, 40, {kOne, kTwo, kStacked}},
      {200, 60, {kOne, kTwo, kStacked}},
      {270, 50, {kOne, kTwo, kThree, kStacked}},
      {300, 80, {kOne, kTwo, kThree, kStacked}},
      // Side by side each box needs 87 columns; stacked each pane 8 rows below its header
      // (14 lines of box: the summary's 6 and 2 x 14 make 34).
      {173, 24, {kOne}},
      {174, 24, {kOne, kTwo}},
      {260, 24, {kOne, kTwo}},
      {261, 24, {kOne, kTwo, kThree}},
      {80, 33, {kOne}},
      {80, 34, {kOne, kStacked}},
      {0, 0, {kOne}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    EXPECT_EQ(fitting(Rect{0, 0, c.columns, c.rows}), c.expected);
  }
}

TEST(PaneLayouts, PStepsRoundTheLayoutsThatFit) {
  struct Case {
    const char* name;
    Rect screen;
    PaneLayout from;
    std::vector<PaneLayout> steps;
  };
  const Case cases[] = {
      {"80x24: one pane only", {0, 0, 80, 24}, kOne, {kOne, kOne}},
      {"200x60: three do not fit", {0, 0, 200, 60}, kOne, {kTwo, kStacked, kOne, kTwo}},
      {"300x80: all four", {0, 0, 300, 80}, kOne, {kTwo, kThree, kStacked, kOne}},
      {"80x40: stacked only", {0, 0, 80, 40}, kOne, {kStacked, kOne}},
      {"from a layout that no longer fits", {0, 0, 200, 60}, kThree, {kStacked, kOne}},
      {"270x30: side by side only", {0, 0, 270, 30}, kStacked, {kOne, kTwo, kThree, kOne}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaneLayout at = c.from;
    for (PaneLayout expected : c.steps) {
      at = next_layout(at, c.screen);
      EXPECT_EQ(at, expected);
    }
  }
}

TEST(PaneLayouts, BoxesShareThePanelEvenlyTheLastTakingTheRest) {
  const Rect panel{0, 6, 301, 75};
  EXPECT_EQ(layout_boxes(kOne, panel), (std::vector<Rect>{panel}));
  EXPECT_EQ(layout_boxes(kTwo, panel), (std::vector<Rect>{{0, 6, 150, 75}, {150, 6, 151, 75}}));
  EXPECT_EQ(layout_boxes(kThree, panel), (std::vector<Rect>{{0, 6, 100, 75}, {100, 6, 100, 75}, {200, 6, 101, 75}}));
  EXPECT_EQ(layout_boxes(kStacked, panel), (std::vector<Rect>{{0, 6, 301, 37}, {0, 43, 301, 38}}));
}

// Gives app n rows S0, S1, … with falling volumes: "1:Volume" lists them in that order, "8:All"
// by symbol.
void add_rows(App& app, std::size_t n) { ::tickerloom::test::add_numbered_rows(app.symbols, n); }

// Makes app two panes side by side (on 220 columns over 30 rows, with room for the bars' notes), the second focused: the first
// shows the volume view searched for S1, the second "8:All" scrolled by 2 with its table frozen.
void two_panes(App& app) {
  add_rows(app, 30);
  set_layout(app, kTwo);
  app.panes[0].search = "S1";
  app.panes[1].tab = 7;
  app.panes[1].scroll = 2;
  focus_pane(app, 1);
  freeze(app);
}

// A one-pane screen of the pane's width showing view, as the reference of what the pane draws.
Buffer one_pane_screen(const App& rows_of, const TableView& view, std::uint16_t columns, std::uint16_t rows,
                       bool detail) {
  App one(50);
  add_rows(one, rows_of.symbols.size());
  one.panes[0] = view;
  if (detail) open_detail(one, "S12");
  Buffer buf = Buffer::empty(Rect{0, 0, columns, rows});
  render_screen_locked(one, buf, SteadyTime{});
  return buf;
}

// Expects the box of frame at box to show what the reference screen shows below its summary,
// but for the border's colour, which is border_fg.
void expect_pane_shows(const Buffer& frame, Rect box, const Buffer& reference, term::Color border_fg) {
  for (std::uint16_t y = 0; y < box.height; ++y) {
    for (std::uint16_t x = 0; x < box.width; ++x) {
      const term::Cell& want = reference.cell(x, static_cast<std::uint16_t>(kSummaryHeight + y));
      const term::Cell& got = frame.cell(static_cast<std::uint16_t>(box.x + x), static_cast<std::uint16_t>(box.y + y));
      const bool on_border = x == 0 || y == 0 || x == box.width - 1 || y == box.height - 1;
      SCOPED_TRACE("cell " + std::to_string(box.x + x) + "," + std::to_string(box.y + y));
      ASSERT_EQ(got.symbol, want.symbol);
      if (on_border) {
        ASSERT_EQ(got.fg, border_fg);
      } else {
        ASSERT_TRUE(got == want) << ::tickerloom::test::describe(got) << " for " << ::tickerloom::test::describe(want);
      }
    }
  }
}

TEST(PanesScreen, EachPaneDrawsItsOwnViewAsOnePaneOfItsWidthWouldTheFocusedOneInWhite) {
  App app(50);
  two_panes(app);
  Buffer frame = Buffer::empty(Rect{0, 0, 220, 30});
  render_screen_locked(app, frame, SteadyTime{});
  const Buffer left = one_pane_screen(app, app.panes[0], 110, 30, false);
  const Buffer right = one_pane_screen(app, app.panes[1], 110, 30, false);
  expect_pane_shows(frame, Rect{0, 6, 110, 24}, left, term::colors::dark_gray);
  expect_pane_shows(frame, Rect{110, 6, 110, 24}, right, term::colors::white);
  // What the two references show apart, so that the panes cannot pass for each other.
  const std::string bar = row_text(frame, 7);
  const std::size_t between = bar.find("││");
  ASSERT_NE(between, std::string::npos) << bar;
  EXPECT_LT(bar.find("Filter: S1"), between) << bar;
  EXPECT_EQ(bar.find("Filter: S1", between), std::string::npos);
  EXPECT_GT(bar.find("Frozen"), between);
  EXPECT_NE(bar.find("Frozen"), std::string::npos);
  const std::string first_rows = row_text(frame, 10);
  EXPECT_TRUE(first_rows.starts_with("│ S1     ")) << first_rows;
  EXPECT_EQ(first_rows.substr(first_rows.find("││") + 6, 7), " S10   ") << first_rows;
}

TEST(PanesScreen, TheDetailCoversTheFocusedPaneOnly) {
  App app(50);
  two_panes(app);
  Buffer plain = Buffer::empty(Rect{0, 0, 180, 30});
  render_screen_locked(app, plain, SteadyTime{});
  open_detail(app, "S12");
  Buffer frame = Buffer::empty(Rect{0, 0, 180, 30});
  render_screen_locked(app, frame, SteadyTime{});
  for (std::uint16_t y = 0; y < 30; ++y) {
    for (std::uint16_t x = 0; x < 90; ++x) ASSERT_TRUE(frame.cell(x, y) == plain.cell(x, y)) << x << "," << y;
  }
  expect_pane_shows(frame, Rect{90, 6, 90, 24}, one_pane_screen(app, app.panes[1], 90, 30, true),
                    term::colors::white);
  bool covered = false;  // the detail's box is drawn there
  for (std::uint16_t y = 6; y < 30; ++y) {
    for (std::uint16_t x = 90; x < 180; ++x) covered = covered || !(frame.cell(x, y) == plain.cell(x, y));
  }
  EXPECT_TRUE(covered);
}

TEST(PanesScreen, OnePaneKeepsTheTerminalsBorderColoursAfterAJoin) {
  App app(50);
  two_panes(app);
  set_layout(app, kOne);
  Buffer joined = Buffer::empty(Rect{0, 0, 180, 30});
  render_screen_locked(app, joined, SteadyTime{});
  const Buffer never_split = one_pane_screen(app, app.pane(), 180, 30, false);
  EXPECT_BUFFER_EQ(never_split, joined);
}

TEST(PanesScreen, TheLooksNoteShowsOnTheFocusedPanesBarAlone) {
  App app(50);
  two_panes(app);  // pane 1 focused
  const SteadyTime now = SteadyTime{} + std::chrono::seconds(100);
  cycle_theme(app.look, now);
  const std::string note = look_note_text(app.look);
  const auto bar_at = [&](SteadyTime at) {
    Buffer frame = Buffer::empty(Rect{0, 0, 220, 30});
    render_screen_locked(app, frame, at);
    return row_text(frame, 7);
  };
  std::string bar = bar_at(now);
  const std::size_t between = bar.find("││");
  EXPECT_GT(bar.find(note), between) << bar;
  EXPECT_NE(bar.find(note), std::string::npos) << bar;
  focus_pane(app, 0);
  bar = bar_at(now);
  EXPECT_LT(bar.find(note), bar.find("││")) << bar;
  EXPECT_EQ(bar.find(note, bar.find("││")), std::string::npos) << bar;
}

TEST(PanesScreen, ALayoutThatDoesNotFitDrawsTheFocusedPaneAlone) {
  App app(50);
  two_panes(app);  // pane 1 focused
  EXPECT_EQ(pane_boxes(app, Rect{0, 0, 180, 30}),
            (std::vector<PaneBox>{{0, Rect{0, 6, 90, 24}}, {1, Rect{90, 6, 90, 24}}}));
  EXPECT_EQ(pane_boxes(app, Rect{0, 0, 120, 30}), (std::vector<PaneBox>{{1, Rect{0, 6, 120, 24}}}));
  Buffer frame = Buffer::empty(Rect{0, 0, 120, 30});
  render_screen_locked(app, frame, SteadyTime{});
  EXPECT_BUFFER_EQ(one_pane_screen(app, app.panes[1], 120, 30, false), frame);
}

// The views of the labels drawn between columns [from, to) of line y: each "[label]" of a view,
// or its "[digit]", by the cells it covers.
std::vector<std::optional<std::size_t>> labels_drawn(const Buffer& frame, std::uint16_t y, std::uint16_t from,
                                                     std::uint16_t to) {
  std::vector<std::string> cells;
  for (std::uint16_t x = from; x < to; ++x) cells.emplace_back(frame.cell(x, y).symbol.view());
  std::vector<std::optional<std::size_t>> out(cells.size());
  for (std::size_t open = 0; open < cells.size(); ++open) {
    if (cells[open] != "[") continue;
    std::string text;
    std::size_t close = open + 1;
    for (; close < cells.size() && cells[close] != "]"; ++close) text += cells[close];
    if (close == cells.size()) break;
    std::optional<std::size_t> tab;
    for (std::size_t i = 0; i < VIEWS.size(); ++i) {
      if (text == VIEWS[i].label) tab = i;
    }
    if (text == "9:AH") tab = kAfterHoursTab;
    // A label shrunk to its digit to make room for a prompt.
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '9') tab = static_cast<std::size_t>(text[0] - '1');
    for (std::size_t x = open; x <= close; ++x) out[x] = tab;
    open = close;
  }
  return out;
}

TEST(PanesScreen, ClicksFindThePaneTheLabelAndTheRowDrawnUnderThem) {
  App app(50);
  add_rows(app, 30);
  set_layout(app, kStacked);
  app.panes[0].scroll = 3;
  app.panes[1].tab = 7;
  app.panes[1].scroll = 5;
  // The first pane types a scan whose error takes the room of the last labels of its bar only.
  app.panes[0].scan_mode = true;
  app.panes[0].scan_text = "rvol>=2 last 1-20 float<10000000 sector=tech";
  app.panes[0].scan_error = "unknown field \"sectr\"";
  const Rect screen{0, 0, 120, 41};
  Buffer frame = Buffer::empty(screen);
  render_screen_locked(app, frame, SteadyTime{});
  const std::vector<PaneBox> boxes = pane_boxes(app, screen);
  ASSERT_EQ(boxes.size(), 2u);
  std::size_t label_hits = 0;
  std::size_t row_hits = 0;
  for (std::uint16_t y = 0; y < screen.height; ++y) {
    const std::string line = row_text(frame, y);
    for (std::uint16_t x = 0; x < screen.width; ++x) {
      SCOPED_TRACE("cell " + std::to_string(x) + "," + std::to_string(y));
      std::optional<std::size_t> in;
      for (const PaneBox& box : boxes) {
        if (box.area.contains(x, y)) in = box.pane;
      }
      ASSERT_EQ(pane_at(app, screen, x, y), in);
      // The bar is the line below the box's top border.
      std::optional<std::size_t> label;
      if (in && y == boxes[*in].area.y + 1) label = labels_drawn(frame, y, 0, screen.width)[x];
      ASSERT_EQ(tab_at(app, screen, x, y), label);
      label_hits += label ? 1 : 0;
      // A row's line starts "│ " and its symbol, below the header three lines under the bar.
      std::optional<std::size_t> row;
      if (in && x > 0 && x < screen.width - 1 && y > boxes[*in].area.y + 3 && line.starts_with("│ S")) {
        const std::vector<std::string> syms = view_symbols(app, app.panes[*in]);
        const std::string sym = line.substr(4, line.find(' ', 4) - 4);
        row = static_cast<std::size_t>(std::find(syms.begin(), syms.end(), sym) - syms.begin());
      }
      const std::size_t count = in ? total_rows(app, app.panes[*in]) : 0;
      ASSERT_EQ(row_at(app, screen, count, x, y), row);
      row_hits += row ? 1 : 0;
    }
  }
  EXPECT_GT(label_hits, 0u);
  EXPECT_GT(row_hits, 0u);
  // The scan's error took room from the first bar's labels, not from the second's.
  const std::vector<TabLabel> first = tab_labels(app, app.panes[0], 118);
  const std::vector<TabLabel> second = tab_labels(app, app.panes[1], 118);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_LT(first.back().end, second.back().end);
}

TEST(PanesScreen, EachPagesByItsOwnTableLines) {
  App app(50);
  add_rows(app, 30);
  EXPECT_EQ(table_page_size(app, Rect{0, 0, 120, 41}, 0), 30u);
  set_layout(app, kStacked);
  // 35 lines under the summary: boxes of 17 and 18, tables of 12 and 13 lines.
  EXPECT_EQ(table_page_size(app, Rect{0, 0, 120, 41}, 0), 12u);
  EXPECT_EQ(table_page_size(app, Rect{0, 0, 120, 41}, 1), 13u);
  // A screen too narrow for the layout draws the focused pane alone, over the whole panel.
  set_layout(app, kTwo);
  EXPECT_EQ(table_page_size(app, Rect{0, 0, 120, 41}, 0), 30u);
  EXPECT_EQ(table_page_size(app, Rect{0, 0, 120, 41}, 1), 0u);
  EXPECT_EQ(table_page_size(app, Rect{0, 0, 180, 41}, 1), 30u);
}

}  // namespace panes_screen_test
}  // namespace tickerloom::ui
