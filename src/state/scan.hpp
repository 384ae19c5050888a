#pragma once
// The trader's own scan: conditions on a row's figures typed at run time ("last 2-20 rvol>=2"),
// read into a Scan, and whether a row passes it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "state/records.hpp"

namespace tickerloom {

class SymbolMap;

// The figure of a row a condition tests.
enum class ScanField : std::uint8_t { Last, Chg, Vol, Rvol, Gap, Hod, Hodc, Dvol, Vpm, Trades, Float, Mcap, Sector };

// How a condition compares the figure with its number (or numbers, for a range).
enum class ScanOp : std::uint8_t { Less, LessEq, Greater, GreaterEq, Equal, Range };

// One condition: field op low, or low <= field <= high for a range, or the sector's name starting
// with sector (upper-cased) for ScanField::Sector.
struct ScanCondition {
  ScanField field = ScanField::Last;
  ScanOp op = ScanOp::Equal;
  double low = 0.0;    // the number; a range's lower end
  double high = 0.0;   // a range's upper end
  std::string sector;  // the upper-cased start of the sector's name

  bool operator==(const ScanCondition&) const = default;
};

// A scan as applied: its text as typed and its conditions, all of which must hold.
struct Scan {
  std::string text;                       // as typed, shown in the tab bar's note
  std::vector<ScanCondition> conditions;  // in the order typed

  bool operator==(const Scan&) const = default;
};

// Reads text into a scan; a text of blanks only gives one without conditions. A text that does
// not read gives what is wrong with the offending word ("unknown field \"flot\"").
Result<Scan> parse_scan(std::string_view text);

// Whether value meets condition's comparison (a NaN meets none).
bool scan_holds(const ScanCondition& condition, double value);

// Whether row passes every condition of scan; a row without the field of a condition (shown
// "-") does not pass it.
bool scan_passes(const Scan& scan, const SymbolRow& row);

// A scan checked against the slots of one symbol map, reading its columns where they hold the
// field and a copy of the row only for the other fields, after the column conditions held.
// Valid while the map stays unchanged; not thread-safe (it keeps that copy).
class ScanMatcher {
 public:
  // Prepares scan for the rows of map (the sectors that match, the order of the checks).
  ScanMatcher(const Scan& scan, const SymbolMap& map);

  // Whether the row in slot passes the scan.
  bool passes(std::size_t slot) const;

 private:
  // Whether the row in slot has a value for condition's field that holds; asks the row copy
  // only when the columns cannot tell.
  bool column_holds(const ScanCondition& condition, std::size_t slot) const;

  const SymbolMap& map_;
  std::vector<const ScanCondition*> on_columns_;  // conditions the columns answer (gap mostly)
  std::vector<const ScanCondition*> on_rows_;     // conditions on fields only the row holds
  std::vector<std::uint8_t> sector_passes_;       // by sector number: 1 when every sector condition holds
  bool has_sector_ = false;                       // a condition names a sector
  mutable SymbolRow row_;                         // the copy of the row asked for last (its strings reused)
};

}  // namespace tickerloom
