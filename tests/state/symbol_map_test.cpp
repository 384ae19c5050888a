#include "state/symbol_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace tickerloom {
namespace symbol_map_test {

SymbolRow make_row(const std::string& sym, double last) {
  SymbolRow r;
  r.sym = sym;
  r.last = last;
  const int n = static_cast<int>(last);
  r.vol = static_cast<std::int64_t>(last * 10);
  r.hodc = static_cast<std::uint32_t>(last) % 3;
  if (n % 2 == 0) r.chg = last - 50.0;
  // Names of every length, also none and empty, so that a replaced name may shrink or grow.
  if (n % 5 == 0) r.name = "Name of " + sym + " with some length to it";
  if (n % 5 == 1) r.name = std::string(static_cast<std::size_t>(n % 13), 'n');
  if (n % 7 != 0) r.sector = "Sector " + std::to_string(n % 4);
  if (n % 3 == 0) r.rvol = last / 7;
  if (n % 4 != 1) r.float_shares = std::int64_t{n} << 40;
  if (n % 3 != 2) r.gap = n % 2 == 0 ? -0.0 : last / 3 - 10;
  if (n % 6 == 0) r.mcap = last * 1e9;
  r.hod = last + 0.25;
  r.dvol = last * 1000;
  r.tc = -n;
  r.vpm = n * 3;
  return r;
}

// A plain model of the map: the rows by symbol, the order their symbols took slots in, and
// the id each symbol got when first stored.
struct Model {
  std::map<std::string, SymbolRow> rows;
  std::vector<std::string> slots;
  std::map<std::string, SymbolId> ids;

  // What update_rows does.
  void update(const std::vector<SymbolRow>& update) {
    for (const SymbolRow& r : update) {
      if (!rows.contains(r.sym)) slots.push_back(r.sym);
      rows[r.sym] = r;
      ids.try_emplace(r.sym, static_cast<SymbolId>(ids.size()));
    }
  }
  // What assign_rows does.
  void assign(const std::vector<SymbolRow>& snapshot) {
    rows.clear();
    slots.clear();
    update(snapshot);
  }
};

// Checks the map against the model: same symbols and rows in the same slots, every column
// equal to its row's field, every symbol ever stored still under its first id, and row_ids
// the ids of the last change's rows.
void expect_same(const SymbolMap& map, const Model& model, const std::vector<SymbolRow>& last_change) {
  ASSERT_EQ(map.size(), model.rows.size());
  for (const auto& [sym, row] : model.rows) {
    const std::optional<SymbolRow> found = map.find(sym);
    ASSERT_TRUE(found) << sym;
    EXPECT_EQ(*found, row) << sym;
    if (row.gap) {
      EXPECT_EQ(std::signbit(*found->gap), std::signbit(*row.gap)) << sym;
    }
  }
  for (const auto& [sym, id] : model.ids) {
    EXPECT_EQ(map.id_of(sym), id) << sym;
    EXPECT_EQ(map.contains(sym), model.rows.contains(sym)) << sym;
  }
  ASSERT_EQ(map.row_ids().size(), last_change.size());
  for (std::size_t i = 0; i < last_change.size(); ++i) EXPECT_EQ(map.row_ids()[i], model.ids.at(last_change[i].sym));
  const ViewColumns& c = map.columns();
  for (std::size_t slot = 0; slot < map.size(); ++slot) {
    const SymbolRow row = map.row(slot);
    ASSERT_EQ(map.sym(slot), model.slots[slot]);
    ASSERT_EQ(row.sym, model.slots[slot]);
    EXPECT_EQ(map.slot_of(row.sym), slot);
    EXPECT_EQ(map.id(slot), model.ids.at(row.sym));
    ASSERT_EQ(map.name(slot), row.name);
    EXPECT_EQ(c.last[slot], row.last);
    EXPECT_EQ(c.chg[slot], row.chg.value_or(0.0));
    EXPECT_EQ(c.gap[slot], row.gap.value_or(0.0));
    EXPECT_EQ(c.vol[slot], row.vol);
    EXPECT_EQ(c.tc[slot], row.tc);
    EXPECT_EQ(c.vpm[slot], row.vpm);
    EXPECT_EQ(c.hodc[slot], row.hodc);
    EXPECT_EQ(c.sym8[slot], symbol_prefix(row.sym));
    EXPECT_EQ(c.dvol[slot], row.dvol);
    EXPECT_EQ(c.has_chg[slot], !row.chg ? kChgAbsent : std::isnan(*row.chg) ? kChgNaN : kChgNumber);
    if (row.sector) {
      ASSERT_LT(c.sector[slot], map.sectors().size());
      EXPECT_EQ(map.sectors()[c.sector[slot]], *row.sector);
    } else {
      EXPECT_EQ(c.sector[slot], kNoSector);
    }
  }
}

// Random snapshots and updates over a small symbol space, so that symbols leave and come back,
// agree with the model.
TEST(SymbolMap, AgreesWithAPlainMapThroughRandomChanges) {
  std::mt19937 rng(11);
  // Mostly short symbols, some longer than 8 bytes or holding a NUL byte, some sharing their
  // first 8 bytes.
  const auto sym = [&] {
    const unsigned k = rng() % 300;
    if (k % 10 == 0) return "LONGSYMBOL" + std::to_string(k);
    if (k % 10 == 1) return std::string("S\0", 2) + std::to_string(k);
    return "S" + std::to_string(k);
  };
  SymbolMap map;
  Model model;
  std::vector<SymbolRow> last_change;  // the rows of the last assign_rows or update_rows
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    std::vector<SymbolRow> rows;
    bool snapshot = false;
    switch (rng() % 5) {
      case 0:  // one row
        rows.push_back(make_row(sym(), rng() % 100));
        break;
      case 1: {  // a snapshot that drops one symbol and keeps the others, in their slot order
        const std::string gone = sym();
        for (const std::string& s : model.slots) {
          if (s != gone) rows.push_back(model.rows.at(s));
        }
        snapshot = true;
        break;
      }
      case 2:  // a snapshot, possibly naming a symbol twice (the later row stays)
        for (std::size_t i = rng() % 250; i > 0; --i) rows.push_back(make_row(sym(), rng() % 100));
        snapshot = true;
        break;
      case 3:
        for (std::size_t i = rng() % 20; i > 0; --i) rows.push_back(make_row(sym(), rng() % 100));
        break;
      default:  // mostly no change, lookups alone; sometimes an empty snapshot
        snapshot = rng() % 10 == 0;
        if (!snapshot) {
          expect_same(map, model, last_change);
          if (HasFatalFailure()) return;
          continue;
        }
    }
    if (snapshot) {
      model.assign(rows);
      map.assign_rows(rows);
    } else {
      model.update(rows);
      map.update_rows(rows);
    }
    last_change = rows;
    expect_same(map, model, last_change);
    if (HasFatalFailure()) return;
  }
}

TEST(SymbolMap, EveryChangeMovesTheVersionAndLookupsDoNot) {
  SymbolMap map;
  std::uint64_t seen = map.version();
  const auto changed = [&] {
    const bool moved = map.version() != seen;
    seen = map.version();
    return moved;
  };
  std::vector<SymbolRow> rows{make_row("A", 1)};
  map.update_rows(rows);
  EXPECT_TRUE(changed());
  EXPECT_TRUE(map.contains("A"));
  EXPECT_FALSE(map.find("B"));
  EXPECT_FALSE(map.slot_of("B"));
  EXPECT_FALSE(map.id_of("B"));
  (void)map.row(0);
  EXPECT_FALSE(changed());
  map.update_rows(rows);  // the same row again is still a change
  EXPECT_TRUE(changed());
  rows = {make_row("B", 3)};
  map.assign_rows(rows);
  EXPECT_TRUE(changed());
  map.update_rows({});
  EXPECT_TRUE(changed());
  map.assign_rows({});
  EXPECT_TRUE(changed());
  EXPECT_EQ(map.size(), 0u);
}

// A feed whose names keep changing length: every row keeps its own name, and the text store is
// compacted rather than grown without bound by the names it replaced.
TEST(SymbolMap, ChangingNamesKeepTheTextStoreBounded) {
  SymbolMap map;
  Model model;
  std::mt19937 rng(5);
  const auto live_names = [&model] {
    std::size_t live = 0;
    for (const auto& [sym, row] : model.rows) live += row.name ? row.name->size() : 0;
    return live;
  };
  std::size_t live_peak = 0;
  std::vector<SymbolRow> rows;
  for (int round = 0; round < 300; ++round) {
    rows.clear();
    for (int i = 0; i < 100; ++i) {
      SymbolRow r = make_row((i % 3 == 0 ? "A_LONG_SYMBOL_" : "S") + std::to_string(i), 1);
      if (rng() % 4 != 0) r.name = std::string(rng() % 200, static_cast<char>('a' + rng() % 26));
      rows.push_back(std::move(r));
    }
    model.update(rows);
    map.update_rows(rows);
    const std::size_t live = live_names();
    live_peak = std::max(live_peak, live);
    ASSERT_EQ(map.text_bytes() - map.dead_text(), live) << "round " << round;
    ASSERT_LE(map.text_bytes(), 2 * live_peak + 64 * 1024 + 200) << "round " << round;
  }
  expect_same(map, model, rows);
  // A snapshot of half the rows starts the store afresh with their names alone.
  rows.clear();
  for (std::size_t slot = 0; slot < model.slots.size(); slot += 2) rows.push_back(model.rows.at(model.slots[slot]));
  model.assign(rows);
  map.assign_rows(rows);
  expect_same(map, model, rows);
  EXPECT_EQ(map.text_bytes(), live_names());
  EXPECT_EQ(map.dead_text(), 0u);
}

// The fields no column holds exactly come back as they went in: absent, present, the
// extremes of their types, a negative zero; a chg or gap that is not a number comes back as one.
TEST(SymbolMap, EveryFieldComesBackAsStored) {
  SymbolMap map;
  SymbolRow full;
  full.sym = "FULL";
  full.name = "";
  full.last = 1e300;
  full.chg = -0.0;
  full.vol = std::numeric_limits<std::int64_t>::min();
  full.rvol = 1e-300;
  full.float_shares = std::numeric_limits<std::int64_t>::max();
  full.gap = -0.0;
  full.hod = -1.5;
  full.hodc = std::numeric_limits<std::uint32_t>::max();
  full.dvol = -2.5;
  full.mcap = 0.0;
  full.sector = "";
  full.tc = std::numeric_limits<std::int64_t>::max();
  full.vpm = -7;
  SymbolRow bare;
  bare.sym = "BARE";
  SymbolRow nan = make_row("NAN", 3);
  nan.chg = std::nan("");
  nan.gap = -std::nan("");
  map.update_rows(std::vector<SymbolRow>{full, bare, nan});
  const SymbolRow full_back = map.find("FULL").value();
  EXPECT_EQ(full_back, full);
  EXPECT_TRUE(std::signbit(*full_back.chg));
  EXPECT_TRUE(std::signbit(*full_back.gap));
  EXPECT_EQ(full_back.name, "");  // an empty name is not an absent one
  EXPECT_EQ(map.find("BARE"), bare);
  SymbolRow back = map.find("NAN").value();
  ASSERT_TRUE(back.chg && back.gap);
  EXPECT_TRUE(std::isnan(*back.chg));
  EXPECT_TRUE(std::isnan(*back.gap));
  nan.chg = back.chg = 0.0;
  nan.gap = back.gap = 0.0;
  EXPECT_EQ(back, nan);
  // Written over a record that held other texts, the copy keeps nothing of them.
  SymbolRow out = make_row("OTHER", 10);
  map.row_into(*map.slot_of("BARE"), out);
  EXPECT_EQ(out, bare);
}

// A feed that names a new sector in every update keeps the sector table within twice the
// rows, and every row keeps its own sector's name.
TEST(SymbolMap, TheSectorTableStaysBoundedWhileSectorsChange) {
  SymbolMap map;
  Model model;
  std::vector<SymbolRow> rows(1);
  for (int i = 0; i < 5000; ++i) {
    rows[0] = make_row("S" + std::to_string(i % 10), 1);
    rows[0].sector = "Sector " + std::to_string(i);
    model.update(rows);
    map.update_rows(rows);
    ASSERT_LE(map.sectors().size(), 2 * map.size() + 64);
  }
  expect_same(map, model, rows);
}

TEST(SymbolMap, NaNAndAbsentFloatsOrderAsZero) {
  SymbolMap map;
  SymbolRow r = make_row("N", 1);
  r.chg = std::nan("");
  r.gap.reset();
  map.update_rows(std::span(&r, 1));
  EXPECT_EQ(map.columns().chg[0], 0.0);
  EXPECT_EQ(map.columns().gap[0], 0.0);
}

}  // namespace
}  // namespace tickerloom
