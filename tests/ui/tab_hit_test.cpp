// Tab clicks: the hit test agrees, cell by cell, with the tab bar render_screen draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "state/views.hpp"
#include "term/text.hpp"
#include "ui/screen.hpp"
#include "ui/screen_test_support.hpp"

namespace tickerloom::ui {
namespace tab_hit_test {

using term::Buffer;
using term::Rect;

// The view a drawn cell's label names: the label text around column x of the line, or none.
std::optional<std::size_t> label_under(const Buffer& frame, std::uint16_t y, std::uint16_t x) {
  std::string left;  // cells before x, as text
  std::string line;
  for (int c = frame.area().left(); c < frame.area().right(); ++c) {
    if (c == x) left = line;
    line += frame.cell(static_cast<std::uint16_t>(c), y).symbol;
  }
  const std::string here(frame.cell(x, y).symbol.view());
  if (here == " " || here == "│") return std::nullopt;
  const std::size_t open = line.rfind('[', left.size());
  if (open == std::string::npos) return std::nullopt;
  // The label ends at its ']' or, when the bar cut it, at the box's right border.
  const std::size_t end = std::min(line.find(']', left.size()), line.find("│", left.size()));
  if (end == std::string::npos || line.find(' ', open) < end) return std::nullopt;
  const std::string shown = line.substr(open + 1, end - open - 1);
  const bool whole = line.compare(end, 1, "]") == 0;
  // A label shrunk to its digit ("[2]") names the view whose label starts with that digit.
  const auto names = [&](std::string_view label) {
    if (whole && shown.size() == 1) return label.starts_with(shown + ":");
    return whole ? label == shown : label.starts_with(shown);
  };
  if (names("9:AH")) return kAfterHoursTab;
  for (std::size_t i = 0; i < VIEWS.size(); ++i) {
    if (names(VIEWS[i].label)) return i;
  }
  return std::nullopt;
}

TEST(TabHit, EveryBarCellAgreesWithTheDrawnBar) {
  struct Case {
    const char* name;
    std::uint16_t width;
    std::size_t tab;
    bool search_mode;
    std::string search;
  };
  const Case cases[] = {
      {"wide, first tab", 120, 0, false, ""},
      {"after-hours selected, filter note", 120, 8, false, "abc"},
      {"search prompt with wide text", 120, 3, true, "日本"},
      {"bar cut inside [6:HOD]", 50, 5, false, ""},
      {"search prompt at 80 columns: labels shrunk", 80, 2, true, "nvda"},
      {"search prompt at 40 columns: most labels gone", 40, 2, true, "nvda"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shared = make_shared_state(50);
    shared->app.pane().tab = c.tab;
    shared->app.pane().search_mode = c.search_mode;
    shared->app.pane().search = c.search;
    Buffer frame = Buffer::empty(Rect{0, 0, c.width, 20});
    render_screen(*shared, frame, SteadyTime{});

    std::size_t hits = 0;
    for (std::uint16_t y = 0; y < 20; ++y) {
      for (std::uint16_t x = 0; x < c.width; ++x) {
        const auto hit = tab_at(shared->app, frame.area(), x, y);
        if (hit) ++hits;
        ASSERT_EQ(hit, y == 7 ? label_under(frame, y, x) : std::nullopt) << "cell " << x << "," << y;
      }
    }
    EXPECT_GT(hits, 0u);
  }
}

TEST(TabHit, NoBarNoHits) {
  App app(50);
  // Up to 11 lines: summary 6, and a lower box whose inside is under 4 lines: no bar.
  for (std::uint16_t height : {0, 6, 9, 11}) {
    SCOPED_TRACE(height);
    for (std::uint16_t x = 0; x < 40; ++x) {
      for (std::uint16_t y = 0; y < height + 1; ++y) EXPECT_EQ(tab_at(app, Rect{0, 0, 80, height}, x, y), std::nullopt);
    }
  }
  EXPECT_EQ(tab_at(app, Rect{0, 0, 80, 12}, 2, 7), std::optional<std::size_t>(0));  // inside 4 lines: bar drawn
}

}  // namespace
}  // namespace tickerloom::ui
