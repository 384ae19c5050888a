/*
 * Turns a typed filter such as "last 2-20 vol>1M" into a list of conditions and tests symbols
 * against them; a symbol passes when all of them hold. ScanReader walks the text once with a
 * single cursor and stops at the first mistake, returning a message that quotes the offending
 * part. The conditions can then be tested in two ways: scan_passes takes a complete row, while
 * ScanMatcher takes a slot of the symbol map and reads its columns, fetching the row just where
 * the columns can't answer. Both end in scan_holds for numbers and sector_holds for names, and
 * they must agree, so a change to how one treats an absent value belongs in the other too.
 */
#include "state/scan.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "state/search.hpp"
#include "state/symbol_map.hpp"

namespace tickerloom {
namespace {

// A field's name as typed (lower case; matched ignoring case), what it tests, and whether its
// number may carry a "%".
struct FieldName {
  std::string_view name;
  ScanField field;
  // Without it "last>5%" is refused, because read_number leaves the "%" in place and then finds a
  // character that is no digit.
  bool percent;
};

// The names must be free of blanks and operator characters, since read_condition ends a name at
// either; "%", "#" and "$" are fine. The array size must match the entries: a spare one would have
// an empty name, which find_field would match for a condition that starts with its operator.
constexpr std::array<FieldName, 17> kFieldNames{{
    {"last", ScanField::Last, false},   {"chg", ScanField::Chg, true},      {"chg%", ScanField::Chg, true},
    {"vol", ScanField::Vol, false},     {"rvol", ScanField::Rvol, false},   {"gap", ScanField::Gap, true},
    {"gap%", ScanField::Gap, true},     {"hod", ScanField::Hod, false},     {"hodc", ScanField::Hodc, false},
    {"hod#", ScanField::Hodc, false},   {"dvol", ScanField::Dvol, false},   {"$vol", ScanField::Dvol, false},
    {"vpm", ScanField::Vpm, false},     {"trades", ScanField::Trades, false}, {"float", ScanField::Float, false},
    {"mcap", ScanField::Mcap, false},   {"sector", ScanField::Sector, false},
}};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// "!" begins no known operator, but counting it here makes "last!=5" fail on the operator "!="
// rather than on a field called "last!".
bool is_operator_char(char c) { return c == '<' || c == '>' || c == '=' || c == '!'; }
// Changes ASCII letters alone, whatever the locale; other bytes come back as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<FieldName> find_field(std::string_view name) {
  for (const FieldName& f : kFieldNames) {
    if (equal_ignoring_case(f.name, name)) return f;
  }
  return std::nullopt;
}

std::optional<ScanOp> find_operator(std::string_view op) {
  if (op == "<") return ScanOp::Less;
  if (op == "<=") return ScanOp::LessEq;
  if (op == ">") return ScanOp::Greater;
  if (op == ">=") return ScanOp::GreaterEq;
  if (op == "=") return ScanOp::Equal;
  return std::nullopt;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A number as typed: an optional sign, digits with an optional point, an optional K, M or B
// (either case) and, where percent allows, an optional "%".
std::optional<double> read_number(std::string_view text, bool percent) {
  // The "%" goes first because it stands last: "1.5K%" loses the "%", then the K, and reads as
  // 1500.
  if (percent && !text.empty() && text.back() == '%') text.remove_suffix(1);
  double scale = 1.0;
  if (!text.empty()) {
    switch (lower(text.back())) {
      case 'k': scale = 1e3; break;
      case 'm': scale = 1e6; break;
      case 'b': scale = 1e9; break;
      default: break;
    }
    // A scale other than 1 means a suffix letter was found, so exactly that letter is dropped;
    // "2.5M" leaves "2.5" and a scale of 1e6, giving 2500000.
    if (scale != 1.0) text.remove_suffix(1);
  }
  // The sign is taken off here because from_chars accepts no "+"; it is read again from text at
  // the end. A second sign, as in "+-5", stays in digits and fails the character check.
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  // from_chars alone would take "inf", "nan" and exponents: only plain decimals read here.
  if (digits.empty() || digits == ".") return std::nullopt;
  for (char c : digits) {
    if ((c < '0' || c > '9') && c != '.') return std::nullopt;
  }
  double value = 0.0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A second point passes the character check but stops from_chars early: "1.2.3" ends after "1.2"
  // and is refused. A value out of double's range is refused by its error code.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // text can't be empty here, as digits is a part of it and was found not to be empty.
  return (text.front() == '-' ? -value : value) * scale;
}

// Where a range's "-" sits in value ("2-20", "-5--1"): the first "-" after a first character.
std::size_t range_dash(std::string_view value) {
  // Starting at 1 leaves a leading minus to the number: "-5" has no dash, while "-5--1" splits at
  // index 2 into "-5" and "-1".
  return value.size() > 1 ? value.find('-', 1) : std::string_view::npos;
}

// Reads conditions one at a time from the text.
class ScanReader {
 public:
  // Holds only a view, so the text must outlive the reader.
  explicit ScanReader(std::string_view text) : text_(text) {}

  Result<Scan> read() {
    Scan scan{std::string(text_), {}};
    // Blanks are skipped before the first condition and after each one, so trailing blanks don't
    // start another. Empty or blank text gives a scan without conditions, which every row passes.
    // The loop ends because a condition that reads successfully has consumed at least its field
    // name.
    for (skip_blanks(); at_ < text_.size(); skip_blanks()) {
      Result<ScanCondition> condition = read_condition();
      if (!condition) return tl::unexpected(std::move(condition.error()));
      scan.conditions.push_back(std::move(*condition));
    }
    return scan;
  }

 private:
  void skip_blanks() {
    while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
  }
  // The run of characters from here that satisfy keep.
  template <class Keep>
  std::string_view take_while(Keep keep) {
    const std::size_t from = at_;
    while (at_ < text_.size() && keep(text_[at_])) ++at_;
    return text_.substr(from, at_ - from);
  }

  Result<ScanCondition> read_condition() {
    const std::string_view name = take_while([](char c) { return !is_blank(c) && !is_operator_char(c); });
    const std::optional<FieldName> field = find_field(name);
    // An empty name means the condition starts with an operator; the run up to the next blank is
    // then taken for the message, so ">5" is quoted whole.
    if (!field) return fail("unknown field " + quoted(name.empty() ? take_while([](char c) { return !is_blank(c); }) : name));
    skip_blanks();
    // Takes the longest run, so ">=" is never read as ">" with a value of "=5", and "==" or "=>"
    // is refused as a whole.
    const std::string_view op_text = take_while(is_operator_char);
    std::optional<ScanOp> op;
    if (!op_text.empty()) {
      op = find_operator(op_text);
      if (!op) return fail("unknown operator " + quoted(op_text));
    }
    skip_blanks();
    if (field->field == ScanField::Sector) return read_sector(op);
    const std::string_view value = take_while([](char c) { return !is_blank(c); });
    if (value.empty()) return fail("nothing after " + quoted(std::string(name) + std::string(op_text)));

    // Range stands in when no operator was typed. It survives only if the value has a range dash;
    // a lone number without an operator is turned down below.
    ScanCondition condition{field->field, op.value_or(ScanOp::Range), 0.0, 0.0, {}};
    if (const std::size_t dash = range_dash(value); dash != std::string_view::npos) {
      // "last=2-20" means the same as "last 2-20"; an ordering operator has no meaning with two
      // bounds.
      if (op && *op != ScanOp::Equal) return fail(quoted(op_text) + " takes one number, not the range " + quoted(value));
      const std::string_view low_text = value.substr(0, dash);
      const std::string_view high_text = value.substr(dash + 1);
      // A suffix belongs to its own bound: "1-5M" runs from 1 to 5000000, not from 1000000. A
      // missing bound, as in "5-", reaches read_number empty and is refused.
      const std::optional<double> low = read_number(low_text, field->percent);
      if (!low) return fail(quoted(low_text) + " is not a number");
      const std::optional<double> high = read_number(high_text, field->percent);
      if (!high) return fail(quoted(high_text) + " is not a number");
      // Equal bounds are allowed: "5-5" accepts exactly 5.
      if (*low > *high) return fail("range " + std::string(value) + " is empty");
      condition.op = ScanOp::Range;
      condition.low = *low;
      condition.high = *high;
      return condition;
    }
    const std::optional<double> number = read_number(value, field->percent);
    if (!number) return fail(quoted(value) + " is not a number");
    if (!op) return fail(quoted(name) + " needs an operator or a range before " + quoted(value));
    condition.low = condition.high = *number;
    return condition;
  }

  // "sector=NAME" or sector = "NAME WITH BLANKS"; the reader stands after the blanks past the
  // operator.
  Result<ScanCondition> read_sector(std::optional<ScanOp> op) {
    // The name is read before the operator is checked, so an unclosed quote is reported even when
    // the operator is wrong too.
    std::string_view name;
    if (at_ < text_.size() && text_[at_] == '"') {
      const std::size_t close = text_.find('"', at_ + 1);
      if (close == std::string_view::npos) return fail("no closing quote after " + std::string(text_.substr(at_)));
      name = text_.substr(at_ + 1, close - at_ - 1);
      // Steps past the closing quote; the next condition may follow directly, without a blank.
      at_ = close + 1;
    } else {
      name = take_while([](char c) { return !is_blank(c); });
    }
    // A missing operator fails here as well, because an empty optional differs from any ScanOp.
    if (op != ScanOp::Equal || name.empty()) return fail("\"sector\" needs = and a name");
    return ScanCondition{ScanField::Sector, ScanOp::Equal, 0.0, 0.0, to_upper(name)};
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The row's value of a numeric field, or none when it is absent.
std::optional<double> row_value(ScanField field, const SymbolRow& row) {
  const auto present = [](double v) { return std::isnan(v) ? std::nullopt : std::optional<double>(v); };
  switch (field) {
    case ScanField::Last: return row.last;
    case ScanField::Chg: return row.chg ? present(*row.chg) : std::nullopt;
    case ScanField::Vol: return static_cast<double>(row.vol);
    case ScanField::Rvol: return row.rvol;
    case ScanField::Gap: return row.gap ? present(*row.gap) : std::nullopt;
    case ScanField::Hod: return row.hod != 0.0 ? std::optional<double>(row.hod) : std::nullopt;  // 0 shows "-"
    case ScanField::Hodc: return static_cast<double>(row.hodc);
    case ScanField::Dvol: return row.dvol;
    case ScanField::Vpm: return static_cast<double>(row.vpm);
    case ScanField::Trades: return static_cast<double>(row.tc);
    case ScanField::Float:
      return row.float_shares ? std::optional<double>(static_cast<double>(*row.float_shares)) : std::nullopt;
    case ScanField::Mcap: return row.mcap;
    case ScanField::Sector: return std::nullopt;
  }
  return std::nullopt;
}

// Whether the sector name starts with the condition's upper-cased text.
bool sector_holds(const ScanCondition& condition, std::string_view sector) {
  // Relies on read_sector having upper-cased the condition's text; only the row's side is
  // converted here. "tech" therefore matches "Technology".
  return to_upper(sector).starts_with(condition.sector);
}

bool row_holds(const ScanCondition& condition, const SymbolRow& row) {
  if (condition.field == ScanField::Sector) return row.sector && sector_holds(condition, *row.sector);
  const std::optional<double> value = row_value(condition.field, row);
  // An absent value fails whatever the operator: "float<10M" leaves out a row that has no float.
  return value && scan_holds(condition, *value);
}

}  // namespace

Result<Scan> parse_scan(std::string_view text) { return ScanReader(text).read(); }

bool scan_holds(const ScanCondition& condition, double value) {
  switch (condition.op) {
    case ScanOp::Less: return value < condition.low;
    case ScanOp::LessEq: return value <= condition.low;
    case ScanOp::Greater: return value > condition.low;
    case ScanOp::GreaterEq: return value >= condition.low;
    // Compares doubles exactly, with no tolerance.
    case ScanOp::Equal: return value == condition.low;
    // Both bounds are included, so 2-20 accepts 2 and 20.
    case ScanOp::Range: return value >= condition.low && value <= condition.high;
  }
  return false;
}

bool scan_passes(const Scan& scan, const SymbolRow& row) {
  for (const ScanCondition& condition : scan.conditions) {
    if (!row_holds(condition, row)) return false;
  }
  return true;
}

// The lists built here hold pointers into scan.conditions, so the scan must outlive the matcher
// and its conditions must not be changed meanwhile.
ScanMatcher::ScanMatcher(const Scan& scan, const SymbolMap& map) : map_(map) {
  const std::vector<std::string>& sectors = map.sectors();
  for (const ScanCondition& condition : scan.conditions) {
    switch (condition.field) {
      case ScanField::Rvol:
      case ScanField::Hod:
      case ScanField::Float:
      case ScanField::Mcap:
        // column_holds has no case for these four, so they are gathered for passes to test
        // together on one fetched row.
        on_rows_.push_back(&condition);
        break;
      case ScanField::Sector:
        // Each sector's name is upper-cased once here, not once per row.
        if (!has_sector_) sector_passes_.assign(sectors.size(), 1);
        // Only the first sector condition fills the table with ones; later ones just clear
        // entries, so a sector must satisfy them all. With sectors Tech and Energy, "sector=te"
        // leaves 1, 0, and adding "sector=en" leaves 0, 0.
        has_sector_ = true;
        for (std::size_t i = 0; i < sectors.size(); ++i) {
          if (!sector_holds(condition, sectors[i])) sector_passes_[i] = 0;
        }
        break;
      default:
        on_columns_.push_back(&condition);
        break;
    }
  }
}

bool ScanMatcher::column_holds(const ScanCondition& condition, std::size_t slot) const {
  const ViewColumns& c = map_.columns();
  switch (condition.field) {
    case ScanField::Last: return scan_holds(condition, c.last[slot]);
    // The flag is tested first, so a change that isn't a number fails without its column value
    // being compared.
    case ScanField::Chg: return c.has_chg[slot] == kChgNumber && scan_holds(condition, c.chg[slot]);
    case ScanField::Vol: return scan_holds(condition, static_cast<double>(c.vol[slot]));
    case ScanField::Gap:
      // The column shows an absent gap as 0.0: only a 0.0 needs the row to tell.
      if (c.gap[slot] != 0.0) return scan_holds(condition, c.gap[slot]);
      // The row tells a true 0 from an absent gap: "gap>-1" accepts the first and refuses the
      // second. This overwrites row_, which passes also uses.
      map_.row_into(slot, row_);
      return row_holds(condition, row_);
    case ScanField::Hodc: return scan_holds(condition, static_cast<double>(c.hodc[slot]));
    case ScanField::Dvol: return scan_holds(condition, c.dvol[slot]);
    case ScanField::Vpm: return scan_holds(condition, static_cast<double>(c.vpm[slot]));
    case ScanField::Trades: return scan_holds(condition, static_cast<double>(c.tc[slot]));
    default: break;
  }
  map_.row_into(slot, row_);
  return row_holds(condition, row_);
}

bool ScanMatcher::passes(std::size_t slot) const {
  if (has_sector_) {
    const std::uint32_t sector = map_.columns().sector[slot];
    // A sector numbered after the matcher was built lies beyond the table and fails, so new
    // sectors call for a new matcher. The bound must be checked before the table is indexed.
    if (sector == kNoSector || sector >= sector_passes_.size() || sector_passes_[sector] == 0) return false;
  }
  for (const ScanCondition* condition : on_columns_) {
    if (!column_holds(*condition, slot)) return false;
  }
  // Conditions on columns alone end here, without the cost of fetching a row.
  if (on_rows_.empty()) return true;
  // Fetched again whatever column_holds left in row_, since that fetch happens only for some gaps.
  map_.row_into(slot, row_);
  for (const ScanCondition* condition : on_rows_) {
    if (!row_holds(*condition, row_)) return false;
  }
  return true;
}

}  // namespace tickerloom
