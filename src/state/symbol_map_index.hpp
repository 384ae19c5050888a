#pragma once
// The symbol map's index from symbol to slot. Included only by symbol_map.cpp: the Boost
// containers cost each unit that includes them two seconds of compile time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include "state/symbol_index.hpp"
#include "state/symbol_map.hpp"

namespace tickerloom {

// sym -> slot as a set of slots, hashed and compared through the map's own texts: an entry
// takes 4 bytes where a map from the symbol's prefix to its slot takes 16 (at 10,000
// symbols, 77 KiB instead of 262). The functions reach the map through owner, which a move
// of the map sets anew.
struct SymbolMap::Index {
  // A symbol looked up: its prefix worked out once for the hash and every compare.
  struct Key {
    explicit Key(std::string_view sym) : text(sym), prefix(symbol_prefix(sym)), fits(fits_prefix(sym)) {}
    std::string_view text;
    std::uint64_t prefix;
    bool fits;  // the prefix tells it apart from every other symbol
  };
  // Symbols that fit their prefix hash as it; the others as text. Both are mixed by the set.
  static std::size_t hash(const Key& key) noexcept {
    return key.fits ? static_cast<std::size_t>(key.prefix) : TextHash{}(key.text);
  }
  // A slot hashes like its symbol, from the columns where the symbol fits its prefix.
  struct SlotHash {
    using is_transparent = void;
    const SymbolMap* const* owner;
    std::size_t operator()(const Key& key) const noexcept { return hash(key); }
    std::size_t operator()(std::uint32_t slot) const noexcept {
      const SymbolMap& map = **owner;
      if (map.prefix_is_symbol_[slot] != 0) return static_cast<std::size_t>(map.columns_.sym8[slot]);
      return TextHash{}(map.sym(slot));
    }
  };
  // A key fitting its prefix is compared by the prefix column and whether the slot's symbol
  // fits its own, without reading the slot's record or text: a lookup then waits on two
  // lines fewer, and the record is fetched ahead of its row without waiting.
  struct SlotEqual {
    using is_transparent = void;
    const SymbolMap* const* owner;
    // Two slots are equal when they hold one symbol: so an insertion finds a symbol indexed
    // already.
    bool operator()(std::uint32_t a, std::uint32_t b) const noexcept {
      const SymbolMap& map = **owner;
      if (a == b) return true;
      if (map.prefix_is_symbol_[a] != map.prefix_is_symbol_[b]) return false;
      if (map.prefix_is_symbol_[a] != 0) return map.columns_.sym8[a] == map.columns_.sym8[b];
      return map.sym(a) == map.sym(b);
    }
    bool operator()(const Key& key, std::uint32_t slot) const noexcept {
      const SymbolMap& map = **owner;
      if (key.fits) return map.columns_.sym8[slot] == key.prefix && map.prefix_is_symbol_[slot] != 0;
      return map.prefix_is_symbol_[slot] == 0 && map.sym(slot) == key.text;
    }
    bool operator()(std::uint32_t slot, const Key& key) const noexcept { return (*this)(key, slot); }
  };

  explicit Index(const SymbolMap* map) : owner(map), slots(0, SlotHash{&owner}, SlotEqual{&owner}) {}
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  // The slot of sym, or none.
  std::optional<std::uint32_t> find(std::string_view sym) const {
    const auto it = slots.find(Key(sym));
    if (it == slots.end()) return std::nullopt;
    return *it;
  }
  // Adds slot, whose symbol must be written already and be in no other slot.
  void insert(std::size_t slot) { slots.insert(static_cast<std::uint32_t>(slot)); }
  // Adds slot, whose symbol must be written already, unless another slot holds that symbol:
  // then that slot, and nothing is added.
  std::optional<std::uint32_t> insert_new(std::size_t slot) {
    const auto [it, added] = slots.insert(static_cast<std::uint32_t>(slot));
    if (added) return std::nullopt;
    return *it;
  }
  // Removes the slot of sym, which must hold it.
  void erase(std::string_view sym) { slots.erase(slots.find(Key(sym))); }
  // Room for n symbols, made only when there is less: a snapshot of a known size grows the
  // index once, and a smaller one never shrinks it.
  void reserve(std::size_t n) {
    if (n > slots.max_load()) slots.reserve(n);
  }

  const SymbolMap* owner;  // the map whose slots these are
  boost::unordered_flat_set<std::uint32_t, SlotHash, SlotEqual> slots;
  boost::unordered_flat_map<std::string, std::uint32_t, TextHash, std::equal_to<>> sector_numbers;
};

}  // namespace tickerloom
