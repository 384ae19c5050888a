/*
 * Checks the scan language from typed text to verdict. parse_scan turns a line such as "last 2-20
 * rvol>=2" into an ordered list of conditions or one error message, and scan_passes and
 * ScanMatcher then decide whether a row meets that list. The parsing tests compare whole condition
 * lists and exact message texts, so rewording a message breaks them. The passing tests put the
 * same scan to a SymbolRow and to a SymbolMap holding that row, because the two ways of reading
 * must give one answer.
 */
#include "state/scan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "state/symbol_map.hpp"
#include "support/app_rows.hpp"

namespace tickerloom {
namespace {

using Op = ScanOp;
using Field = ScanField;

// A condition with a single number carries it in both low and high, so the high argument counts
// for Range alone: cond(Field::Vol, Op::Equal, 500e3) expects 500e3 twice.
ScanCondition cond(Field field, Op op, double low, double high = 0.0) {
  return ScanCondition{field, op, low, op == Op::Range ? high : low, {}};
}
// The name has to be given in capitals, since nothing here converts it: the parser is expected to
// store "tech" as TECH. Both numbers stay 0.
ScanCondition sector(std::string upper) { return ScanCondition{Field::Sector, Op::Equal, 0.0, 0.0, std::move(upper)}; }

struct ReadCase {
  const char* name;
  const char* text;
  // In the order typed; the lists are compared element by element, so two swapped conditions fail.
  std::vector<ScanCondition> expected;
};

// Blank text is a scan without conditions, not an error. In "gap -5--1" the first dash is the sign
// of -5, the second divides the range and the third is the sign of -1. A unit scales its number,
// so 1.5b becomes 1.5e9, while a percent sign on the field or the number changes nothing: gap%<-2%
// reads as -2.
TEST(ParseScan, ReadsEachFieldOperatorRangeAndUnit) {
  const ReadCase cases[] = {
      {"empty", "", {}},
      {"blanks only", "   ", {}},
      {"each operator", "rvol>=2 float<20M chg>5 gap<=-3 vol=500K",
       {cond(Field::Rvol, Op::GreaterEq, 2), cond(Field::Float, Op::Less, 20e6), cond(Field::Chg, Op::Greater, 5),
        cond(Field::Gap, Op::LessEq, -3), cond(Field::Vol, Op::Equal, 500e3)}},
      {"range without operator", "last 2-20", {cond(Field::Last, Op::Range, 2, 20)}},
      {"range with =", "last=2-20", {cond(Field::Last, Op::Range, 2, 20)}},
      {"blanks around the operator", "rvol >= 2  last = 2-20", {cond(Field::Rvol, Op::GreaterEq, 2), cond(Field::Last, Op::Range, 2, 20)}},
      {"range of negatives", "gap -5--1", {cond(Field::Gap, Op::Range, -5, -1)}},
      {"one-point range", "last 5-5", {cond(Field::Last, Op::Range, 5, 5)}},
      {"units either case", "mcap>1.5b dvol>2m vpm>3k", {cond(Field::Mcap, Op::Greater, 1.5e9), cond(Field::Dvol, Op::Greater, 2e6), cond(Field::Vpm, Op::Greater, 3e3)}},
      {"units in a range", "float 1M-20M", {cond(Field::Float, Op::Range, 1e6, 20e6)}},
      {"percent on percent fields", "chg>5% gap%<-2%", {cond(Field::Chg, Op::Greater, 5), cond(Field::Gap, Op::Less, -2)}},
      {"names ignore case", "LAST>1 Chg%>1 RVol>1", {cond(Field::Last, Op::Greater, 1), cond(Field::Chg, Op::Greater, 1), cond(Field::Rvol, Op::Greater, 1)}},
      {"aliases", "hod#>=3 hodc>=3 $vol>1 dvol>1 hod>1 trades>10",
       {cond(Field::Hodc, Op::GreaterEq, 3), cond(Field::Hodc, Op::GreaterEq, 3), cond(Field::Dvol, Op::Greater, 1),
        cond(Field::Dvol, Op::Greater, 1), cond(Field::Hod, Op::Greater, 1), cond(Field::Trades, Op::Greater, 10)}},
      {"decimals and signs", "last>.5 chg>+1.25 gap>-0.5", {cond(Field::Last, Op::Greater, 0.5), cond(Field::Chg, Op::Greater, 1.25), cond(Field::Gap, Op::Greater, -0.5)}},
      {"sector", "sector=tech", {sector("TECH")}},
      {"sector quoted with blanks", "sector = \"health care\" last>1", {sector("HEALTH CARE"), cond(Field::Last, Op::Greater, 1)}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Scan> scan = parse_scan(c.text);
    // Ends the whole test at the first text that does not parse, since the checks below read the
    // scan.
    ASSERT_TRUE(scan.has_value()) << scan.error().message;
    // The text is kept as typed, blanks and letter case included, even where the conditions hold a
    // folded name.
    EXPECT_EQ(scan->text, c.text);
    EXPECT_EQ(scan->conditions, c.expected);
  }
}

struct ErrorCase {
  const char* name;
  const char* text;
  const char* error;
};

// One bad word refuses the whole scan: "last>2 flot<20M" gives no scan for its good first half.
// Operator characters are taken as a run, so "rvol=>2" complains of "=>" and not of a number ">2".
// A number reaches to the next blank, which is why "2float<20M" is quoted whole.
TEST(ParseScan, NamesTheOffendingWord) {
  const ErrorCase cases[] = {
      {"unknown field", "last>2 flot<20M", "unknown field \"flot\""},
      {"double unit", "float<20MM", "\"20MM\" is not a number"},
      {"empty range", "last 20-2", "range 20-2 is empty"},
      {"unknown operator", "rvol=>2", "unknown operator \"=>\""},
      {"not-equal is no operator", "rvol!=2", "unknown operator \"!=\""},
      {"nothing after the operator", "last>1 rvol>=", "nothing after \"rvol>=\""},
      {"nothing after the operator and blanks", "rvol >=  ", "nothing after \"rvol>=\""},
      {"nothing after the field", "rvol", "nothing after \"rvol\""},
      {"sector without =", "sector>tech", "\"sector\" needs = and a name"},
      {"sector without a name", "sector=", "\"sector\" needs = and a name"},
      {"sector with an empty quote", "sector=\"\"", "\"sector\" needs = and a name"},
      {"unclosed quote", "sector=\"health care", "no closing quote after \"health care"},
      {"number without operator", "last 5", "\"last\" needs an operator or a range before \"5\""},
      {"range after <", "last<2-20", "\"<\" takes one number, not the range \"2-20\""},
      {"bad end of a range", "last 2-x", "\"x\" is not a number"},
      {"percent on a count", "vol>5%", "\"5%\" is not a number"},
      {"words run together", "rvol>=2float<20M", "\"2float<20M\" is not a number"},
      {"no field", ">5", "unknown field \">5\""},
      {"no infinity", "last<inf", "\"inf\" is not a number"},
      {"no exponent", "vol>1e6", "\"1e6\" is not a number"},
      {"a lone point", "last>.", "\".\" is not a number"},
      {"a unit alone", "vol>M", "\"M\" is not a number"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Scan> scan = parse_scan(c.text);
    ASSERT_FALSE(scan.has_value());
    EXPECT_EQ(scan.error().message, c.error);
  }
}

// Several values sit exactly on the limits the cases test, such as chg 6 against "chg<6" and
// "chg<=6"; changing one here flips verdicts there.
SymbolRow full_row() {
  SymbolRow r;
  r.sym = "ABCD";
  r.last = 7.42;
  r.chg = 6.0;
  r.vol = 600'000;
  r.rvol = 2.5;
  r.float_shares = 15'000'000;
  r.gap = -3.0;
  r.hod = 7.50;
  r.hodc = 4;
  r.dvol = 4.4e6;
  r.mcap = 2e8;
  r.sector = "Technology";
  r.tc = 1200;
  r.vpm = 9000;
  return r;
}

struct PassCase {
  const char* name;
  const char* text;
  bool passes;
};

// Both ways of checking a row: the row itself, and the matcher over a map's columns.
void expect_passes(const SymbolRow& row, const PassCase& c) {
  SCOPED_TRACE(c.name);
  const Result<Scan> scan = parse_scan(c.text);
  // Leaves this helper only, so the caller's loop still goes on to its next case.
  ASSERT_TRUE(scan.has_value()) << scan.error().message;
  EXPECT_EQ(scan_passes(*scan, row), c.passes) << "row";
  SymbolMap map;
  test::add_row(map, row);
  // The map is new for each call and holds one row, so slot 0 is the row just checked directly.
  EXPECT_EQ(ScanMatcher(*scan, map).passes(0), c.passes) << "columns";
}

// Conditions are joined by "and": last 7.42 lies in 2-20, yet "last 2-20 rvol>=3" fails because
// rvol is 2.5. A sector matches from its start, so "tech" passes while "nology" and the overlong
// "technologys" do not.
TEST(ScanPasses, EachFieldAndOperatorAtItsEdges) {
  const PassCase cases[] = {
      {"no conditions", "", true},
      {"the morning scan", "last 2-20 rvol>=2 float<20M chg>=5%", true},
      {"one condition failing fails all", "last 2-20 rvol>=3", false},
      {"range includes its low end", "last 7.42-8", true},
      {"range includes its high end", "last 1-7.42", true},
      {"range just below", "last 7.43-8", false},
      {"< is strict", "chg<6", false},
      {"<= includes", "chg<=6", true},
      {"> is strict", "vol>600K", false},
      {">= includes", "vol>=600K", true},
      {"= exact", "hodc=4", true},
      {"= other", "hodc=3", false},
      {"negative gap", "gap<=-3", true},
      {"negative gap fails", "gap<-3", false},
      {"hod", "hod>7.49", true},
      {"dollar volume", "$vol 4M-5M", true},
      {"volume per minute", "vpm>9K", false},
      {"trades", "trades>=1200", true},
      {"float", "float<15M", false},
      {"mcap", "mcap>=200M", true},
      {"rvol", "rvol>2.4", true},
      {"sector start ignoring case", "sector=TECH", true},
      {"sector whole name", "sector=technology", true},
      {"sector not a start", "sector=nology", false},
      {"sector longer than the name", "sector=technologys", false},
  };
  for (const PassCase& c : cases) expect_passes(full_row(), c);
}

// An absent value must not be read as 0: chg<=100 and chg>-100 would both hold for 0, and both
// must fail here. A hod of 0 counts as absent, whereas vol and hodc of 0 are real values.
TEST(ScanPasses, AbsentFieldPassesNoCondition) {
  SymbolRow bare;
  bare.sym = "BARE";
  bare.last = 3.0;  // chg, rvol, float, gap, mcap, sector absent; hod 0 shows "-"
  const PassCase cases[] = {
      {"chg", "chg<=100", false},         {"chg negated", "chg>-100", false},
      {"rvol", "rvol>=0", false},         {"float", "float<1B", false},
      {"gap", "gap 0-0", false},          {"gap below", "gap<1", false},
      {"mcap", "mcap>=0", false},         {"hod", "hod>=0", false},
      {"sector", "sector=a", false},      {"zero volume is a value", "vol=0", true},
      {"zero hod# is a value", "hodc=0", true},
  };
  for (const PassCase& c : cases) expect_passes(bare, c);

  // Here the values are present but not numbers. A check written as "not above 100" would let them
  // through, so the comparison itself has to hold.
  SymbolRow nan_row = bare;
  nan_row.chg = std::numeric_limits<double>::quiet_NaN();
  nan_row.gap = std::numeric_limits<double>::quiet_NaN();
  expect_passes(nan_row, {"a chg that is not a number", "chg<=100", false});
  expect_passes(nan_row, {"a gap that is not a number", "gap<=100", false});

  // The same scan, "gap 0-0", fails for the bare row above; only the presence of the value
  // differs.
  SymbolRow zero_gap = bare;
  zero_gap.gap = 0.0;  // present, though its column shows an absent one the same way
  expect_passes(zero_gap, {"a gap of 0 is a value", "gap 0-0", true});
}

// The matcher reads columns, the predicate rows: over a varied map both must agree on every row.
TEST(ScanMatcher, AgreesWithTheRowPredicateOverAMap) {
  SymbolMap map;
  std::vector<SymbolRow> rows;
  // The different divisors leave fields out in changing combinations: row 0 lacks chg, rvol, float
  // and gap together, while row 7 has all four but no sector. mcap is never set.
  for (int i = 0; i < 60; ++i) {
    SymbolRow r;
    r.sym = "S" + std::to_string(i);
    r.last = 0.5 * i;
    if (i % 3 != 0) r.chg = (i % 7) - 3.0;
    if (i % 4 != 0) r.rvol = (i % 5) * 0.75;
    if (i % 5 != 0) r.float_shares = static_cast<std::int64_t>(i) * 1'000'000;
    if (i % 6 != 0) r.gap = (i % 9) - 4.0;
    r.vol = i * 10'000;
    r.hodc = static_cast<std::uint32_t>(i % 4);
    if (i % 2 == 0) r.sector = i % 4 == 0 ? "Technology" : "Health Care";
    rows.push_back(r);
    // Vector and map are filled in step, because slot n of the map is later compared with rows[n].
    test::add_row(map, r);
  }
  struct AgreeCase {
    const char* text;
    bool some_pass;  // the case also says something about rows that pass
  };
  // Row 13 passes the first scan with last 6.5, rvol 2.25, float 13M and chg 3. The last two scans
  // can match nothing: no sector starts with both names, and mcap is absent throughout.
  const AgreeCase cases[] = {{"last 2-20 rvol>=1.5 float<20M chg>=0", true}, {"gap=0 sector=health", true},
                             {"gap>-2 sector=t vol>0", true},              {"sector=tech sector=techn", true},
                             {"sector=tech sector=health", false},         {"vol>100K mcap>0", false}};
  for (const AgreeCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<Scan> scan = parse_scan(c.text);
    ASSERT_TRUE(scan.has_value());
    const ScanMatcher matcher(*scan, map);
    std::size_t passing = 0;
    for (std::size_t slot = 0; slot < rows.size(); ++slot) {
      EXPECT_EQ(matcher.passes(slot), scan_passes(*scan, rows[slot])) << rows[slot].sym;
      passing += matcher.passes(slot) ? 1 : 0;
    }
    // Two readers that refuse every row would also agree, so the count shows whether the scan let
    // something through.
    EXPECT_EQ(passing > 0, c.some_pass);
  }
}

}  // namespace
}  // namespace tickerloom
