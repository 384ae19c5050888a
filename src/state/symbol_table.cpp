/*
 * Gives each distinct symbol text a dense id and finds that id again from the text. The texts lie
 * end to end in one string, and the hash set holds bare ids, so hashing an id reads its text back
 * through the table. A new symbol's text and end must therefore be stored before its id enters the
 * set.
 */
#include "state/symbol_table.hpp"

#include <limits>
#include <stdexcept>

#include <boost/unordered/unordered_flat_set.hpp>

namespace tickerloom {

// An entry takes the 4 bytes of its id, where a map from symbol strings would take 40.
struct SymbolTable::Index {
  struct Hash {
    using is_transparent = void;
    const SymbolTable* table;
    std::size_t operator()(std::string_view sym) const noexcept { return TextHash{}(sym); }
    std::size_t operator()(SymbolId id) const noexcept { return TextHash{}(table->sym(id)); }
  };
  struct Equal {
    using is_transparent = void;
    const SymbolTable* table;
    // Comparing the numbers is enough, as add gives no text a second id.
    bool operator()(SymbolId a, SymbolId b) const noexcept { return a == b; }
    bool operator()(std::string_view sym, SymbolId id) const noexcept { return table->sym(id) == sym; }
    bool operator()(SymbolId id, std::string_view sym) const noexcept { return table->sym(id) == sym; }
  };

  explicit Index(const SymbolTable* table) : ids(0, Hash{table}, Equal{table}) {}

  boost::unordered_flat_set<SymbolId, Hash, Equal> ids;
};

SymbolTable::SymbolTable() : index_(std::make_unique<Index>(this)) {}

// Defined here because unique_ptr needs the complete Index to delete it.
SymbolTable::~SymbolTable() = default;

std::optional<SymbolId> SymbolTable::find(std::string_view sym) const {
  const auto it = index_->ids.find(sym);
  if (it == index_->ids.end()) return std::nullopt;
  return *it;
}

SymbolId SymbolTable::add(std::string_view sym) {
  if (const std::optional<SymbolId> known = find(sym)) return *known;
  // Checked before anything changes, so a throw leaves the table as it was.
  if (bytes_.size() + sym.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("the symbols of the feed pass 4 GiB");
  }
  // With "AB" and "CDE" stored, ends_ is {2, 5}: adding "F" gives id 2 and end 6.
  const auto id = static_cast<SymbolId>(ends_.size());
  bytes_.append(sym);
  ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  index_->ids.insert(id);  // hashed from the text just appended
  return id;
}

void SymbolTable::reserve(std::size_t n) {
  if (n > index_->ids.max_load()) index_->ids.reserve(n);
  if (n > ends_.capacity()) ends_.reserve(n);
}

}  // namespace tickerloom
