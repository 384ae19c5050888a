#pragma once
// What one table pane shows: its view, where it is scrolled to, its search, its scan and the
// prompt for it, its column sorts and its frozen table.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "state/column_sort.hpp"
#include "state/freeze.hpp"
#include "state/scan.hpp"

namespace tickerloom {

// The view state of one pane; each pane keeps its own, and the keys change the focused one's.
struct TableView {
  std::size_t tab = 0;         // selected view: 0..7 table views, 8 after-hours, 9 watch
  std::size_t scroll = 0;      // index of the first row shown
  std::string search;          // the search text as typed
  bool search_mode = false;    // true while the user types the search text
  std::array<ColumnSort, 10> sorts{};  // each view's column sort, by tab (0..9)
  std::optional<FrozenTable> frozen;   // the held rows of view tab while its table is frozen
  std::optional<Scan> scan;            // the scan narrowing views 0..7 (never one without conditions; set_scan)
  bool scan_mode = false;              // true while the user types a scan
  std::string scan_text;               // the scan as typed at the prompt
  std::optional<std::string> scan_error;  // why the typed scan does not read, shown once Enter tried it
  std::optional<std::size_t> scan_recalled;  // the place in scan_history that Up/Down brought back

  bool operator==(const TableView&) const = default;
};

}  // namespace tickerloom
