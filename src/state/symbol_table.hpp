#pragma once
// Every symbol the state has seen, each held once and known by a small id. The symbol map, the
// price history and the alerts refer to a symbol by its id.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tickerloom {

// A symbol's number in its table: 0, 1, 2, ... in the order the symbols were first added.
using SymbolId = std::uint32_t;

// Hashes a text given as a string or a view, so that a lookup needs no string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Symbols are only ever added: an id stays its symbol's for the life of the table, also while
// the symbol is out of the feed.
class SymbolTable {
 public:
  SymbolTable();
  ~SymbolTable();
  // The index's hash and compare point at this table: it never copies or moves.
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  // The id of sym, or none when it was never added.
  std::optional<SymbolId> find(std::string_view sym) const;
  // The id of sym, the next free one when sym is new. Texts that would pass 4 GiB throw
  // std::length_error (only a feed that keeps sending new long symbols gets there).
  SymbolId add(std::string_view sym);
  // The symbol of id (below size()); valid until the next add.
  std::string_view sym(SymbolId id) const {
    const std::uint32_t begin = id == 0 ? 0 : ends_[id - 1];
    return {bytes_.data() + begin, ends_[id] - begin};
  }
  // Number of symbols; their ids are 0 .. size() - 1.
  std::size_t size() const { return ends_.size(); }
  // Room for n symbols in all, made only when there is less: a first snapshot grows the index
  // once, and a later one of the same symbols not at all.
  void reserve(std::size_t n);

 private:
  std::string bytes_;                // every symbol, one after the other in id order
  std::vector<std::uint32_t> ends_;  // by id: where its symbol ends in bytes_
  // The ids as a hash set hashed and compared through their texts here, kept out of this
  // header: its Boost set costs every unit that includes the state two seconds of compile time.
  struct Index;
  std::unique_ptr<Index> index_;
};

}  // namespace tickerloom
