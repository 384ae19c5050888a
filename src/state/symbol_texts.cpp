#include "state/symbol_texts.hpp"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace tickerloom {

SymbolTexts::Place SymbolTexts::add(std::string_view sym, std::string_view name) {
  Place place;
  place.at = append(sym);
  append(name);
  place.sym_size = static_cast<std::uint32_t>(sym.size());
  place.name_size = static_cast<std::uint32_t>(name.size());
  return place;
}

void SymbolTexts::set_name(Place& place, std::string_view sym, std::string_view name) {
  if (name.size() <= place.name_size) {
    if (!name.empty()) std::memcpy(bytes_.data() + place.at + place.sym_size, name.data(), name.size());
    dead_ += place.name_size - name.size();
    place.name_size = static_cast<std::uint32_t>(name.size());
    return;
  }
  drop(place);
  place = add(sym, name);
}

std::uint32_t SymbolTexts::append(std::string_view text) {
  if (bytes_.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("the symbols and names of the feed pass 4 GiB");
  }
  const auto at = static_cast<std::uint32_t>(bytes_.size());
  bytes_.append(text);
  return at;
}

}  // namespace tickerloom
