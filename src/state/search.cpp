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

enum class NameMatch { kFound, kNotFound, kNotAscii };

// Whether the ASCII upper-casing of name holds needle (ASCII, upper-cased), in one pass that also
// tells a name with other bytes, whose full upper-casing may hold it anyway ("ß" -> "SS"). A
// match found among ASCII bytes stands for any name: ASCII bytes are never part of a longer
// UTF-8 sequence, and each upper-cases to one ASCII byte.
NameMatch ascii_upper_find(std::string_view name, std::string_view needle) {
  unsigned char seen = 0;
  const std::size_t last = name.size() < needle.size() ? 0 : name.size() - needle.size() + 1;
  for (std::size_t i = 0; i < name.size(); ++i) {
    seen |= static_cast<unsigned char>(name[i]);
    if (i < last && ascii_upper(name[i]) == needle[0]) {
      std::size_t k = 1;
      while (k < needle.size() && ascii_upper(name[i + k]) == needle[k]) ++k;
      if (k == needle.size()) return NameMatch::kFound;
    }
  }
  return seen < 0x80 ? NameMatch::kNotFound : NameMatch::kNotAscii;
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

bool SearchQuery::matches(std::string_view sym, std::optional<std::string_view> name) const {
  if (upper_.empty()) return true;
  if (sym.find(upper_) != std::string_view::npos) return true;
  if (!name) return false;
  if (ascii_) {
    const NameMatch match = ascii_upper_find(*name, upper_);
    if (match != NameMatch::kNotAscii) return match == NameMatch::kFound;
  } else if (is_ascii(*name)) {
    return false;  // an ASCII name upper-cases to ASCII and cannot hold the search
  }
  to_upper_into(*name, scratch_);
  return scratch_.find(upper_) != std::string::npos;
}

}  // namespace tickerloom
