// Sparklines: the lowest value ▁, the highest █, the others in proportion; more values than
// cells keep the last ones, fewer are spread over the width in order.

#include "term/sparkline.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace term {
namespace sparkline_test {

TEST(Sparkline, Cases) {
  struct Case {
    const char* name;
    std::vector<double> values;
    std::size_t width;
    std::string expected;
  };
  const Case cases[] = {
      {"rising, one a cell", {1, 2, 3, 4, 5, 6, 7, 8}, 8, "▁▂▃▄▅▆▇█"},
      {"falling", {8, 6, 4, 2}, 4, "█▆▃▁"},
      {"rounded to the nearest level", {0, 1, 10}, 3, "▁▂█"},
      {"more values than cells: the last ones", {100, 1, 2, 3}, 3, "▁▅█"},
      {"fewer values than cells: equal shares in order", {1, 2}, 5, "▁▁▁██"},
      {"three values over seven cells", {1, 2, 3}, 7, "▁▁▁▅▅██"},
      {"all equal", {5, 5, 5}, 4, "▄▄▄▄"},
      {"a single value", {7}, 3, "▄▄▄"},
      {"no values", {}, 5, ""},
      {"no width", {1, 2}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sparkline(c.values, c.width), c.expected);
  }
}

}  // namespace
}  // namespace term
