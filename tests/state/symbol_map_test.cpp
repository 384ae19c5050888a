#include "state/symbol_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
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

// Checks the map against a plain reference: same symbols and rows, and every column equal
// to its row's field.
void expect_same(const SymbolMap& map, const std::map<std::string, SymbolRow>& reference) {
  ASSERT_EQ(map.size(), reference.size());
  for (const auto& [sym, row] : reference) {
    const std::optional<SymbolRow> found = map.find(sym);
    ASSERT_TRUE(found) << sym;
    EXPECT_EQ(*found, row) << sym;
    if (row.gap) {
      EXPECT_EQ(std::signbit(*found->gap), std::signbit(*row.gap)) << sym;
    }
  }
  const ViewColumns& c = map.columns();
  std::size_t slot = 0;
  for (const auto& [key, row] : map) {
    ASSERT_EQ(key, row.sym);
    ASSERT_EQ(map.sym(slot), row.sym);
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
    ++slot;
  }
  EXPECT_EQ(slot, reference.size());
}

// Random inserts, erases, snapshots and updates over a small symbol space (so that the
// index's probe runs collide, wrap and shift back on removal) agree with a std::map.
TEST(SymbolMap, AgreesWithAPlainMapThroughRandomChanges) {
  std::mt19937 rng(11);
  // Mostly short symbols, some longer than 8 bytes or holding a NUL byte (keyed by name).
  const auto sym = [&] {
    const unsigned k = rng() % 300;
    if (k % 10 == 0) return "LONGSYMBOL" + std::to_string(k);
    if (k % 10 == 1) return std::string("S\0", 2) + std::to_string(k);
    return "S" + std::to_string(k);
  };
  SymbolMap map;
  std::map<std::string, SymbolRow> reference;
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    switch (rng() % 5) {
      case 0: {
        SymbolRow r = make_row(sym(), rng() % 100);
        reference[r.sym] = r;
        map.insert_or_assign(r.sym, r);
        break;
      }
      case 1: {
        const std::string s = sym();
        EXPECT_EQ(map.erase(s), reference.erase(s));
        break;
      }
      case 2: {  // a snapshot, possibly naming a symbol twice (the later row stays)
        std::vector<SymbolRow> rows;
        reference.clear();
        for (std::size_t i = rng() % 250; i > 0; --i) {
          rows.push_back(make_row(sym(), rng() % 100));
          reference[rows.back().sym] = rows.back();
        }
        map.assign_rows(rows);
        break;
      }
      case 3: {
        std::vector<SymbolRow> rows;
        for (std::size_t i = rng() % 20; i > 0; --i) {
          rows.push_back(make_row(sym(), rng() % 100));
          reference[rows.back().sym] = rows.back();
        }
        map.update_rows(rows);
        break;
      }
      default:
        if (rng() % 10 == 0) {
          map.clear();
          reference.clear();
        }
    }
    expect_same(map, reference);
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
  map.insert_or_assign("A", make_row("A", 1));
  EXPECT_TRUE(changed());
  EXPECT_TRUE(map.contains("A"));
  EXPECT_FALSE(map.find("B"));
  EXPECT_FALSE(changed());
  EXPECT_FALSE(map.emplace("A", make_row("A", 2)));
  EXPECT_EQ(map.at("A").last, 1.0);
  std::vector<SymbolRow> rows{make_row("B", 3)};
  map.update_rows(rows);
  EXPECT_TRUE(changed());
  map.assign_rows(rows);
  EXPECT_TRUE(changed());
  EXPECT_EQ(map.erase("A"), 0u);
  EXPECT_EQ(map.erase("B"), 1u);
  EXPECT_TRUE(changed());
  EXPECT_THROW((void)map.at("B"), std::out_of_range);
}

// A feed whose names keep changing length: every row keeps its own texts, and the text store
// is compacted rather than grown without bound by the names it replaced.
TEST(SymbolMap, ChangingNamesKeepTheTextStoreBounded) {
  SymbolMap map;
  std::map<std::string, SymbolRow> reference;
  std::mt19937 rng(5);
  std::size_t live_peak = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<SymbolRow> rows;
    for (int i = 0; i < 100; ++i) {
      SymbolRow r = make_row((i % 3 == 0 ? "A_LONG_SYMBOL_" : "S") + std::to_string(i), 1);
      if (rng() % 4 != 0) r.name = std::string(rng() % 200, static_cast<char>('a' + rng() % 26));
      reference[r.sym] = r;
      rows.push_back(std::move(r));
    }
    map.update_rows(rows);
    std::size_t live = 0;
    for (const auto& [sym, row] : reference) live += sym.size() + (row.name ? row.name->size() : 0);
    live_peak = std::max(live_peak, live);
    ASSERT_LE(map.text_bytes() - map.dead_text(), live + 0) << "round " << round;
    ASSERT_LE(map.text_bytes(), 2 * live_peak + 64 * 1024 + 200) << "round " << round;
  }
  expect_same(map, reference);
  // Removing rows leaves dead text too, which a compaction takes back with the rest.
  for (int i = 0; i < 100; i += 2) {
    const std::string sym = (i % 3 == 0 ? "A_LONG_SYMBOL_" : "S") + std::to_string(i);
    map.erase(sym);
    reference.erase(sym);
  }
  expect_same(map, reference);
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
  EXPECT_EQ(map.at("FULL"), full);
  EXPECT_TRUE(std::signbit(*map.at("FULL").chg));
  EXPECT_TRUE(std::signbit(*map.at("FULL").gap));
  EXPECT_EQ(map.at("FULL").name, "");  // an empty name is not an absent one
  EXPECT_EQ(map.at("BARE"), bare);
  SymbolRow back = map.at("NAN");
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
  std::map<std::string, SymbolRow> reference;
  for (int i = 0; i < 5000; ++i) {
    SymbolRow r = make_row("S" + std::to_string(i % 10), 1);
    r.sector = "Sector " + std::to_string(i);
    reference[r.sym] = r;
    map.insert_or_assign(r.sym, r);
    ASSERT_LE(map.sectors().size(), 2 * map.size() + 64);
  }
  expect_same(map, reference);
}

TEST(SymbolMap, NaNAndAbsentFloatsOrderAsZero) {
  SymbolMap map;
  SymbolRow r = make_row("N", 1);
  r.chg = std::nan("");
  r.gap.reset();
  map.insert_or_assign(r.sym, r);
  EXPECT_EQ(map.columns().chg[0], 0.0);
  EXPECT_EQ(map.columns().gap[0], 0.0);
}

}  // namespace
}  // namespace tickerloom
