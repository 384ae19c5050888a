#include "state/search.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>

namespace tickerloom {
namespace {

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// Whether the ASCII upper-casing of hay contains needle (already upper-cased).
bool ascii_upper_contains(std::string_view hay, std::string_view needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                     [](char h, char n) { return ascii_upper(h) == n; }) != hay.end();
}

}  // namespace

void to_upper_into(std::string_view text, std::string& out) {
  out.clear();
  if (is_ascii(text)) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = ascii_upper(text[i]);
    return;
  }
  assert(text.size() <= static_cast<std::size_t>(INT32_MAX));
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  // "" is the root locale; nullptr would pick the process locale (Turkish "i" -> "İ").
  icu::CaseMap::utf8ToUpper("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                            sink, nullptr, status);
  if (U_FAILURE(status)) out.assign(text);
}

std::string to_upper(std::string_view text) {
  std::string out;
  to_upper_into(text, out);
  return out;
}

SearchQuery::SearchQuery(std::string_view typed) : upper_(to_upper(typed)), ascii_(is_ascii(upper_)) {}

bool SearchQuery::matches(std::string_view sym, const std::optional<std::string>& name) const {
  if (upper_.empty()) return true;
  if (sym.find(upper_) != std::string_view::npos) return true;
  if (!name) return false;
  if (is_ascii(*name)) {
    // An ASCII name upper-cases to ASCII, so it can hold only an ASCII search.
    return ascii_ && ascii_upper_contains(*name, upper_);
  }
  to_upper_into(*name, scratch_);
  return scratch_.find(upper_) != std::string::npos;
}

}  // namespace tickerloom
