/*
 * Keeps the watched symbols free of duplicates by linear search: toggle appends only after a miss,
 * so erasing one match is enough.
 */
#include "state/watch_list.hpp"

#include <algorithm>

namespace tickerloom {

bool WatchList::contains(std::string_view sym) const {
  return std::find(syms_.begin(), syms_.end(), sym) != syms_.end();
}

bool WatchList::toggle(std::string_view sym) {
  const auto it = std::find(syms_.begin(), syms_.end(), sym);
  if (it != syms_.end()) {
    syms_.erase(it);
    return false;
  }
  syms_.emplace_back(sym);
  return true;
}

}  // namespace tickerloom
