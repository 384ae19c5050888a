#pragma once
// The screen a key test hands to handle_key, named by the table lines it shows.

#include <cstddef>
#include <cstdint>

#include "term/rect.hpp"

namespace tickerloom::test {

// A screen 120 columns wide whose one pane shows a table of page lines, its header included:
// the 11 lines around the table and the table. Page 0 gives a screen of 3 lines, too low for a
// table, where the help shows one line at a time.
inline term::Rect screen_with_page(std::size_t page) {
  return term::Rect{0, 0, 120, static_cast<std::uint16_t>(page == 0 ? 3 : page + 11)};
}

}  // namespace tickerloom::test
