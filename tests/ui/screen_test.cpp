/*
 * Checks the whole screen as render_screen composes it from the shared state: a summary box on top
 * and the scanner panel in the lines left under it. One test reads the lines of a normal frame,
 * the other shrinks the frame down to nothing. Both render into an in-memory buffer, so no
 * terminal is needed.
 */
#include "ui/screen.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "ui/screen_test_support.hpp"

namespace tickerloom::ui {
namespace screen_test {

using term::Buffer;
using term::Rect;
using test::add;
using test::border;
using test::boxed;
using test::row_text;
using test::RowFields;

TEST(Screen, SummaryOnTopAndTheScannerPanelBelow) {
  auto shared = make_shared_state(50);
  shared->app.connected = true;
  // One rising symbol feeds the summary: chg 3.46 counts as ▲ 1, dvol 2.5e6 reads $2.5M and hodc 2
  // reads 2x.
  add(shared->app, RowFields{.sym = "AAPL", .last = 189.5, .chg = 3.46, .vol = 1000, .hodc = 2, .dvol = 2.5e6});
  Buffer frame = Buffer::empty(Rect{0, 0, 92, 14});
  render_screen(*shared, frame, SteadyTime{});

  EXPECT_EQ(row_text(frame, 0).rfind("┌ marrowtip Scanner ─", 0), 0u) << row_text(frame, 0);
  EXPECT_EQ(row_text(frame, 1), boxed("● Connected  │  1 symbols  │  ▲ 1  ▼ 0  ─ 0", 90));
  EXPECT_EQ(row_text(frame, 3), boxed("$ Leaders:  AAPL $2.5M", 90));
  EXPECT_EQ(row_text(frame, 4), boxed("HOD Breaks:  1 symbols  ·  Top: AAPL 2x", 90));
  EXPECT_EQ(row_text(frame, 5).rfind("└─", 0), 0u);
  // The lower panel takes the 8 remaining lines: box, tab bar, spacer, header, one row, legend.
  EXPECT_EQ(row_text(frame, 6), border("┌", "┐", 90));
  EXPECT_EQ(row_text(frame, 7).rfind("│[1:Volume] [2:Gainers]", 0), 0u);
  EXPECT_EQ(row_text(frame, 10).rfind("│ AAPL     189.50    +3.5%", 0), 0u) << row_text(frame, 10);
  EXPECT_EQ(row_text(frame, 12), boxed("1-9:tabs  ↑↓jk:scroll  PgUp/PgDn:page  /:search  Esc:clear  q:quit  1/1", 90));
  EXPECT_EQ(row_text(frame, 13), border("└", "┘", 90));

  // The lock is released once the frame is built.
  std::unique_lock lock(shared->m, std::try_to_lock);
  EXPECT_TRUE(lock.owns_lock());
}

TEST(Screen, TinyTerminalsDrawInsideTheFrame) {
  auto shared = make_shared_state(50);
  add(shared->app, RowFields{.sym = "AAPL", .last = 1.0});
  // These heights run from no lines at all, through a cut summary, to a lower panel of two lines.
  for (std::uint16_t height = 0; height <= 8; ++height) {
    // Widths up to 2 leave no column between the borders.
    for (std::uint16_t width : {0, 1, 2, 5}) {
      SCOPED_TRACE(testing::Message() << width << "x" << height);
      Buffer frame = Buffer::empty(Rect{0, 0, width, height});
      render_screen(*shared, frame, SteadyTime{});
      EXPECT_EQ(frame.area(), (Rect{0, 0, width, height}));
    }
  }
  Buffer three = Buffer::empty(Rect{0, 0, 4, 3});
  render_screen(*shared, three, SteadyTime{});
  // Four columns keep both corners, so the text set in the border is cut to the two columns
  // between them.
  EXPECT_EQ(row_text(three, 0), "┌ m┐");
  EXPECT_EQ(row_text(three, 2), "└ v┘");
}

}  // namespace
}  // namespace tickerloom::ui
