#pragma once
// The symbols the user watches, in the order they were watched.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tickerloom {

// An ordered set of symbols, filled by hand one key at a time, so a short list: lookups walk it.
class WatchList {
 public:
  // Whether sym is watched.
  bool contains(std::string_view sym) const;
  // Watches sym (at the end of the list) or, when it is watched, stops watching it; returns
  // whether it is watched now.
  bool toggle(std::string_view sym);
  // Whether nothing is watched.
  bool empty() const { return syms_.empty(); }
  // The watched symbols, in the order watched.
  const std::vector<std::string>& symbols() const { return syms_; }

  bool operator==(const WatchList&) const = default;

 private:
  std::vector<std::string> syms_;
};

}  // namespace tickerloom
