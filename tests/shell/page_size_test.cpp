#include <gtest/gtest.h>

#include "ui/screen.hpp"

namespace tickerloom {
namespace page_size_test {

// The page the keys move by is the table's height on the screen the frame drew.
TEST(PageSize, RowsLessTheElevenLinesAroundTheTable) {
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {
      {0, 0}, {1, 0}, {10, 0}, {11, 0}, {12, 1}, {35, 24}, {60, 49}, {65535, 65524},
  };
  for (const auto& [rows, expected] : cases) {
    SCOPED_TRACE(rows);
    for (std::uint16_t columns : {0, 1, 80, 65535}) {
      SCOPED_TRACE(columns);
      EXPECT_EQ(ui::table_page_size(App(50), term::Rect{0, 0, columns, rows}, 0), expected);
    }
  }
}

}  // namespace page_size_test
}  // namespace tickerloom
