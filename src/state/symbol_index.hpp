#pragma once
// A hash index from symbol to a small value. Symbols of at most 8 bytes, nearly every real one,
// are keyed by those bytes as one integer: an entry then holds no string, and a lookup hashes
// and compares in place without reading a string elsewhere. Included only by the state's
// sources: the Boost map costs each unit that includes it two seconds of compile time.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/container_hash/hash.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include "state/symbol_map.hpp"

namespace tickerloom {

// Hashes a text given as a string or a view, so lookups need no string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return boost::hash<std::string_view>{}(text); }
};

// Whether sym is told apart from every other symbol by symbol_prefix: at most 8 bytes and no
// NUL byte among them.
inline bool fits_prefix(std::string_view sym) {
  return sym.size() <= 8 && std::memchr(sym.data(), 0, sym.size()) == nullptr;
}

template <class V>
class SymbolIndex {
 public:
  // The value of sym, or null. Valid until the next insertion.
  V* find(std::string_view sym) {
    if (fits_prefix(sym)) {
      const auto it = by_prefix_.find(symbol_prefix(sym));
      return it == by_prefix_.end() ? nullptr : &it->second;
    }
    const auto it = by_name_.find(sym);
    return it == by_name_.end() ? nullptr : &it->second;
  }
  const V* find(std::string_view sym) const { return const_cast<SymbolIndex*>(this)->find(sym); }

  // The value of sym, made from args when sym has none (then the flag is true). Valid until
  // the next insertion.
  template <class... Args>
  std::pair<V*, bool> try_emplace(std::string_view sym, Args&&... args) {
    if (fits_prefix(sym)) {
      const auto [it, fresh] = by_prefix_.try_emplace(symbol_prefix(sym), std::forward<Args>(args)...);
      return {&it->second, fresh};
    }
    auto it = by_name_.find(sym);
    if (it != by_name_.end()) return {&it->second, false};
    it = by_name_.try_emplace(std::string(sym), std::forward<Args>(args)...).first;
    return {&it->second, true};
  }

  void erase(std::string_view sym) {
    if (fits_prefix(sym)) {
      by_prefix_.erase(symbol_prefix(sym));
    } else if (const auto it = by_name_.find(sym); it != by_name_.end()) {
      by_name_.erase(it);
    }
  }

  // Empties the index; its room stays.
  void clear() {
    by_prefix_.clear();
    by_name_.clear();
  }

  // Room for n symbols without growing, made only when there is less: a snapshot of a known
  // size grows the index once, and a smaller one never shrinks it.
  void reserve(std::size_t n) {
    if (n > by_prefix_.max_load()) by_prefix_.reserve(n);
  }

  std::size_t size() const { return by_prefix_.size() + by_name_.size(); }

 private:
  boost::unordered_flat_map<std::uint64_t, V> by_prefix_;
  boost::unordered_flat_map<std::string, V, TextHash, std::equal_to<>> by_name_;  // the other symbols
};

}  // namespace tickerloom
