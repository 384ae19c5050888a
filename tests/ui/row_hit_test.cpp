// Row clicks: the hit test agrees, cell by cell, with the table rows render_screen draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "state/views.hpp"
#include "ui/screen.hpp"
#include "ui/screen_test_support.hpp"

namespace tickerloom::ui {
namespace row_hit_test {

using term::Buffer;
using term::Rect;

// Draws the whole screen, reads the row index back from the text of a line, then asks row_at about
// each cell on it, so a layout change made in just one of the two fails here.
TEST(RowHit, EveryCellAgreesWithTheTableRowDrawnThere) {
  struct Case {
    const char* name;
    std::uint16_t width;
    std::uint16_t height;
    std::size_t rows;
    std::size_t scroll;
  };
  const Case cases[] = {
      {"all rows fit", 100, 30, 5, 0},
      {"scrolled", 100, 30, 40, 7},
      {"scrolled past the end: the last row alone", 80, 24, 40, 50},
      {"no rows", 80, 24, 0, 0},
      {"a table of one line, the header", 80, 12, 10, 0},
      {"a panel without a table", 80, 11, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shared = make_shared_state(50);
    for (std::size_t i = 0; i < c.rows; ++i) {
      SymbolRow row;
      // Counting from 10 keeps the symbols three bytes long, R10 to R49 for 40 rows, as substr(4,
      // 3) below needs.
      row.sym = "R" + std::to_string(10 + i);
      row.last = 1.0;
      row.vol = static_cast<std::int64_t>(1000 - i);
      ::tickerloom::test::add_row(shared->app.symbols, row);
    }
    shared->app.pane().scroll = c.scroll;
    const Rect screen{0, 0, c.width, c.height};
    Buffer frame = Buffer::empty(screen);
    render_screen(*shared, frame, SteadyTime{});
    const std::vector<std::string> syms = view_symbols(shared->app, shared->app.pane());

    std::size_t hits = 0;
    for (std::uint16_t y = 0; y < c.height; ++y) {
      // The row on this line: the panel's border, a blank, then its symbol.
      const std::string line = test::row_text(frame, y);
      std::optional<std::size_t> drawn;
      if (y >= kSummaryHeight && line.starts_with("│ R")) {
        // The border takes three bytes and the blank one, so the symbol starts at byte 4. The
        // index counts from the start of the view, not of the window: with scroll 7 the top row
        // gives 7.
        drawn = static_cast<std::size_t>(std::find(syms.begin(), syms.end(), line.substr(4, 3)) - syms.begin());
      }
      for (std::uint16_t x = 0; x < c.width; ++x) {
        const auto hit = row_at(shared->app, screen, syms.size(), x, y);
        const bool inside = x > 0 && x < c.width - 1;
        ASSERT_EQ(hit, inside ? drawn : std::nullopt) << "cell " << x << "," << y;
        if (hit) ++hits;
      }
    }
    // Without this, a case where nothing is drawn and nothing is hit would pass; at height 12 or
    // less no data row fits.
    if (c.rows > 0 && c.height > 12) {
      EXPECT_GT(hits, 0u);
    }
  }
}

}  // namespace
}  // namespace tickerloom::ui
