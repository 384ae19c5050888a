#include "state/symbol_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
  r.vol = static_cast<std::int64_t>(last * 10);
  r.hodc = static_cast<std::uint32_t>(last) % 3;
  if (static_cast<int>(last) % 2 == 0) r.chg = last - 50.0;
  if (static_cast<int>(last) % 5 == 0) r.name = "Name of " + sym + " with some length to it";
  if (static_cast<int>(last) % 7 != 0) r.sector = "Sector " + std::to_string(static_cast<int>(last) % 4);
  r.dvol = last * 1000;
  return r;
}

// Checks the map against a plain reference: same symbols and rows, and every column equal
// to its row's field.
void expect_same(const SymbolMap& map, const std::map<std::string, SymbolRow>& reference) {
  ASSERT_EQ(map.size(), reference.size());
  for (const auto& [sym, row] : reference) {
    const SymbolRow* found = map.find(sym);
    ASSERT_NE(found, nullptr) << sym;
    EXPECT_EQ(*found, row) << sym;
  }
  const ViewColumns& c = map.columns();
  std::size_t slot = 0;
  for (const auto& [key, row] : map) {
    ASSERT_EQ(key, row.sym);
    ASSERT_EQ(&map.row(slot), &row);
    EXPECT_EQ(c.last[slot], row.last);
    EXPECT_EQ(c.chg[slot], row.chg.value_or(0.0));
    EXPECT_EQ(c.vol[slot], row.vol);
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
  const auto sym = [&] { return "S" + std::to_string(rng() % 300); };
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
  EXPECT_EQ(map.find("B"), nullptr);
  EXPECT_FALSE(changed());
  EXPECT_FALSE(map.emplace("A", make_row("A", 2)));
  EXPECT_EQ(map.at("A").last, 1.0);
  std::vector<SymbolRow> rows{make_row("B", 3)};
  map.update_rows(rows);
  EXPECT_TRUE(changed());
  rows = {make_row("B", 3)};  // the rows were swapped into the map
  map.assign_rows(rows);
  EXPECT_TRUE(changed());
  EXPECT_EQ(map.erase("A"), 0u);
  EXPECT_EQ(map.erase("B"), 1u);
  EXPECT_TRUE(changed());
  EXPECT_THROW((void)map.at("B"), std::out_of_range);
}

// Swapping rows in hands the caller the stored records back, so their strings can be reused.
TEST(SymbolMap, ReplacedRowsComeBackToTheCaller) {
  SymbolMap map;
  SymbolRow first = make_row("A", 10);
  first.name = "Old name";
  map.insert_or_assign("A", first);
  std::vector<SymbolRow> rows{make_row("A", 20)};
  rows[0].name = "New name";
  map.update_rows(rows);
  EXPECT_EQ(map.at("A").name, "New name");
  EXPECT_EQ(map.at("A").last, 20.0);
  EXPECT_EQ(rows[0].name, "Old name");
}

// A snapshot takes the first count records themselves; the caller gets back the old rows
// and its records past count, every one of them, to reuse.
TEST(SymbolMap, SnapshotTakesTheCountedRecordsAndHandsBackTheRest) {
  SymbolMap map;
  std::vector<SymbolRow> rows{make_row("A", 1), make_row("B", 2)};
  map.assign_rows(rows);
  rows = {make_row("C", 3), make_row("D", 4), make_row("E", 5)};
  map.assign_rows(rows, 1);
  std::map<std::string, SymbolRow> reference{{"C", make_row("C", 3)}};
  expect_same(map, reference);
  std::vector<std::string> handed_back;
  for (const SymbolRow& r : rows) handed_back.push_back(r.sym);
  std::sort(handed_back.begin(), handed_back.end());
  EXPECT_EQ(handed_back, (std::vector<std::string>{"A", "B", "D", "E"}));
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
