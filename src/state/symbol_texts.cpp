/*
 * Stores names back to back in one string, reusing a name's bytes when its replacement fits and
 * counting the bytes left over as dead.
 */
#include "state/symbol_texts.hpp"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace tickerloom {

SymbolTexts::Place SymbolTexts::add(std::string_view name) {
  if (bytes_.size() + name.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("the names of the feed pass 4 GiB");
  }
  const Place place{static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(name.size())};
  bytes_.append(name);
  return place;
}

void SymbolTexts::set_name(Place& place, std::string_view name) {
  if (name.size() <= place.size) {
    if (!name.empty()) std::memcpy(bytes_.data() + place.at, name.data(), name.size());
    // A 4-byte name over a 10-byte one adds 6 dead bytes; a later 5-byte name is then appended.
    dead_ += place.size - name.size();
    place.size = static_cast<std::uint32_t>(name.size());
    return;
  }
  dead_ += place.size;
  place = add(name);
}

}  // namespace tickerloom
