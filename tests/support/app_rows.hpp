#pragma once
// The tests' way into and out of the state's rows: a symbol map filled from rows by the calls
// the client makes, and the rows read back as plain values to compare.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "state/app.hpp"
#include "state/records.hpp"
#include "state/symbol_map.hpp"

namespace tickerloom::test {

// Stores row as a one-row update: it replaces the row of its symbol, or takes the next slot.
inline void add_row(SymbolMap& map, const SymbolRow& row) { map.update_rows(std::span(&row, 1)); }

// The SymbolRow fields tests set by hand, in its order and each with a default, for
// designated initialisers (SymbolRow's optionals have none, and g++ warns of them).
struct RowFields {
  std::string sym;
  double last = 0.0;
  std::optional<double> chg = std::nullopt;
  std::int64_t vol = 0;
  std::optional<double> rvol = std::nullopt;
  std::optional<double> gap = std::nullopt;
  double hod = 0.0;
  std::uint32_t hodc = 0;
  double dvol = 0.0;
  std::optional<std::string> sector = std::nullopt;
  std::int64_t tc = 0;
  std::int64_t vpm = 0;
};

// The row f describes; the fields RowFields lacks are absent.
inline SymbolRow row_of(const RowFields& f) {
  return SymbolRow{.sym = f.sym, .name = std::nullopt, .last = f.last, .chg = f.chg, .vol = f.vol, .rvol = f.rvol,
                   .float_shares = std::nullopt, .gap = f.gap, .hod = f.hod, .hodc = f.hodc, .dvol = f.dvol,
                   .mcap = std::nullopt, .sector = f.sector, .tc = f.tc, .vpm = f.vpm};
}

// Stores the row fields describe, as add_row stores a row.
inline void add_row(SymbolMap& map, const RowFields& fields) { add_row(map, row_of(fields)); }

// Gives map n rows S0, S1, … priced 1, 2, … whose volumes fall from 1000 in that order: the
// "1:Volume" view lists them so.
inline void add_numbered_rows(SymbolMap& map, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    add_row(map, RowFields{.sym = "S" + std::to_string(i), .last = 1.0 + static_cast<double>(i),
                           .vol = static_cast<std::int64_t>(1000 - i)});
  }
}

// Makes app a view state that a key without effect leaves as it was: the rows A to H, the
// second view, scrolled by 2, the search "x".
inline void make_busy(App& app) {
  for (const char* sym : {"A", "B", "C", "D", "E", "F", "G", "H"}) {
    add_row(app.symbols, RowFields{.sym = sym, .last = 1});
  }
  app.pane().tab = 1;
  app.pane().scroll = 2;
  app.pane().search = "x";
}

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
