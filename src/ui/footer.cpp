/*
 * Puts a fixed key legend and the scroll position into one line and draws it.
 */
#include "ui/footer.hpp"

#include <algorithm>
#include <limits>

#include "ui/styles.hpp"

namespace tickerloom::ui {

std::string position_text(std::size_t scroll, std::size_t count) {
  // scroll + 1 on the largest size_t would wrap to 0 and print "0/20"; left as it is, the min
  // below turns it into "20/20". Likewise scroll 5 of 3 rows reads "3/3".
  const std::size_t first = scroll == std::numeric_limits<std::size_t>::max() ? scroll : scroll + 1;
  return std::to_string(std::min(first, count)) + "/" + std::to_string(count);
}

term::Line footer_line(std::size_t scroll, std::size_t count) {
  return term::Line({
      {"1-9", styles::kYellow},
      ":tabs  ",
      {"↑↓jk", styles::kYellow},
      ":scroll  ",
      {"PgUp/PgDn", styles::kYellow},
      ":page  ",
      {"/", styles::kYellow},
      ":search  ",
      {"Esc", styles::kYellow},
      ":clear  ",
      {"q", styles::kYellow},
      ":quit  ",
      {position_text(scroll, count), styles::kMuted},
  });
}

void render_footer(std::size_t scroll, std::size_t count, term::Rect area, term::Buffer& buf) {
  term::render_line(footer_line(scroll, count), area, buf);
}

}  // namespace tickerloom::ui
