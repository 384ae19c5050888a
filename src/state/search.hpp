#pragma once
// The search of the views: full Unicode upper-casing and the substring match.

#include <optional>
#include <string>
#include <string_view>

namespace tickerloom {

// Full Unicode upper-case mapping of UTF-8 text (root locale, so "ß" gives "SS" whatever the
// process locale); ASCII text takes a fast path.
std::string to_upper(std::string_view text);

// Like to_upper, writing into out (whose storage is reused).
void to_upper_into(std::string_view text, std::string& out);

// The search text upper-cased once, matched against many rows. Not thread-safe: it keeps a
// scratch buffer for upper-cased names.
class SearchQuery {
 public:
  // Upper-cases the search text as typed.
  explicit SearchQuery(std::string_view typed);

  // Whether the empty search (which every row matches) is in force.
  bool empty() const { return upper_.empty(); }

  // The upper-cased search text.
  const std::string& upper() const { return upper_; }

  // Whether sym (taken as received) or else the upper-cased name contains the search.
  bool matches(std::string_view sym, std::optional<std::string_view> name) const;

 private:
  std::string upper_;            // the search, upper-cased
  bool ascii_ = true;            // upper_ is plain ASCII
  mutable std::string scratch_;  // the last upper-cased non-ASCII name
};

}  // namespace tickerloom
