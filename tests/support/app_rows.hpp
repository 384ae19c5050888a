#pragma once
// The tests' way into and out of the state's rows: a symbol map filled from rows by the calls
// the client makes, and the rows read back as plain values to compare.

#include <map>
#include <span>
#include <string>
#include <vector>

#include "state/app.hpp"
#include "state/records.hpp"
#include "state/symbol_map.hpp"

namespace tickerloom::test {

// Stores row as a one-row update: it replaces the row of its symbol, or takes the next slot.
inline void add_row(SymbolMap& map, const SymbolRow& row) { map.update_rows(std::span(&row, 1)); }

// A copy of every row of map, by symbol.
inline std::map<std::string, SymbolRow> rows_by_symbol(const SymbolMap& map) {
  std::map<std::string, SymbolRow> rows;
  for (std::size_t slot = 0; slot < map.size(); ++slot) rows.emplace(map.sym(slot), map.row(slot));
  return rows;
}

// The symbols of map's rows in slot order.
inline std::vector<std::string> slot_symbols(const SymbolMap& map) {
  std::vector<std::string> syms;
  for (std::size_t slot = 0; slot < map.size(); ++slot) syms.emplace_back(map.sym(slot));
  return syms;
}

// What a test keeps of an App taken under its lock (an App holds tables nothing copies).
struct AppCopy {
  std::map<std::string, SymbolRow> symbols;  // rows_by_symbol of the symbol map
  std::vector<AhRow> ah_rows;
  bool connected = false;
  FeedStatus feed;
};

// The copy of app.
inline AppCopy copy_of(const App& app) {
  return AppCopy{rows_by_symbol(app.symbols), app.ah_rows, app.connected, app.feed};
}

}  // namespace tickerloom::test
