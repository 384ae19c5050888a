/*
 * Checks that the page size is the terminal's height less eleven, stops at zero on shorter screens
 * and ignores the width, and that a size which cannot be read gives a fixed fallback instead.
 */
#include <gtest/gtest.h>

#include "shell/ui_loop.hpp"

namespace tickerloom {
namespace page_size_test {

TEST(PageSize, RowsLessTheElevenLinesAroundTheTable) {
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {
      {0, 0}, {1, 0}, {10, 0}, {11, 0}, {12, 1}, {35, 24}, {60, 49}, {65535, 65524},
  };
  for (const auto& [rows, expected] : cases) {
    SCOPED_TRACE(rows);
    for (std::uint16_t columns : {0, 1, 80, 65535}) {
      SCOPED_TRACE(columns);
      EXPECT_EQ(page_size(Result<term::Size>(term::Size{columns, rows})), expected);
    }
  }
}

TEST(PageSize, UnreadableSizeGivesTwenty) {
  EXPECT_EQ(page_size(Result<term::Size>(tl::unexpected(Error{"Inappropriate ioctl for device"}))), 20);
}

}  // namespace
}  // namespace tickerloom
