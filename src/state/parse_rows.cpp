#include "state/parse_rows.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tickerloom::parse_rows {
namespace {

namespace dom = simdjson::dom;
using simdjson::dom::element_type;

// ---- field values --------------------------------------------------------------------

[[gnu::always_inline]] inline bool read_text(dom::element e, std::string& out, Walk& w) {
  std::string_view s;
  if (e.get_string().get(s) != simdjson::SUCCESS) return w.reject("a text field is not a string");
  out.assign(s.data(), s.size());
  return true;
}

[[gnu::always_inline]] inline bool read_number(dom::element e, double& out, Walk& w) {
  switch (e.type()) {
    case element_type::DOUBLE:
      out = e.get_double().value_unsafe();
      return true;
    case element_type::INT64: {
      const std::int64_t v = e.get_int64().value_unsafe();
      w.saw_integer_zero |= v == 0;
      out = static_cast<double>(v);
      return true;
    }
    case element_type::UINT64:
      out = static_cast<double>(e.get_uint64().value_unsafe());
      return true;
    default:
      return w.reject("a number field is not a number");
  }
}

[[gnu::always_inline]] inline bool read_integer(dom::element e, std::int64_t& out, Walk& w) {
  // Fractions and exponents come as DOUBLE, values above int64 max as UINT64: both rejected.
  if (e.type() != element_type::INT64) return w.reject("an integer field is not a signed 64-bit integer");
  out = e.get_int64().value_unsafe();
  w.saw_integer_zero |= out == 0;
  return true;
}

[[gnu::always_inline]] inline bool read_count(dom::element e, std::uint32_t& out, Walk& w) {
  if (e.type() != element_type::INT64) return w.reject("a count field is not an integer");
  const std::int64_t v = e.get_int64().value_unsafe();
  if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) {
    return w.reject("a count field is outside 0..4294967295");
  }
  w.saw_integer_zero |= v == 0;
  out = static_cast<std::uint32_t>(v);
  return true;
}

// The readers as types, so that read_optional inlines them.
struct ReadNumber {
  [[gnu::always_inline]] bool operator()(dom::element e, double& out, Walk& w) const { return read_number(e, out, w); }
};
struct ReadInteger {
  [[gnu::always_inline]] bool operator()(dom::element e, std::int64_t& out, Walk& w) const { return read_integer(e, out, w); }
};

template <class T, class Read>
[[gnu::always_inline]] inline bool read_optional(dom::element e, std::optional<T>& out, Walk& w, Read read) {
  if (e.is_null()) {  // null means absent
    out.reset();
    return true;
  }
  T value{};
  if (!read(e, value, w)) return false;
  out = value;
  return true;
}

// An optional text read into the record's own string when it has one, keeping its storage.
[[gnu::always_inline]] inline bool read_optional_text(dom::element e, std::optional<std::string>& out, Walk& w) {
  if (e.is_null()) {
    out.reset();
    return true;
  }
  if (!out) out.emplace();
  return read_text(e, *out, w);
}

// ---- rows ----------------------------------------------------------------------------

// SymbolRow fields in declaration order; the index is the bit in the seen/required masks.
enum SymField : int { kSym, kName, kLast, kChg, kVol, kRvol, kFloat, kGap, kHod, kHodc, kDvol,
                      kMcap, kSector, kTc, kVpm, kSymFieldCount };
constexpr std::uint32_t kSymRequired = 1u << kSym | 1u << kLast | 1u << kVol | 1u << kHod |
                                       1u << kHodc | 1u << kDvol | 1u << kTc | 1u << kVpm;

[[gnu::always_inline]] inline bool set_symbol_field(SymbolRow& r, int field, dom::element v, Walk& w) {
  if ((kSymRequired >> field & 1u) != 0 && v.is_null()) return w.reject("a required field is null");
  switch (field) {
    case kSym: return read_text(v, r.sym, w);
    case kName: return read_optional_text(v, r.name, w);
    case kLast: return read_number(v, r.last, w);
    case kChg: return read_optional<double>(v, r.chg, w, ReadNumber{});
    case kVol: return read_integer(v, r.vol, w);
    case kRvol: return read_optional<double>(v, r.rvol, w, ReadNumber{});
    case kFloat: return read_optional<std::int64_t>(v, r.float_shares, w, ReadInteger{});
    case kGap: return read_optional<double>(v, r.gap, w, ReadNumber{});
    case kHod: return read_number(v, r.hod, w);
    case kHodc: return read_count(v, r.hodc, w);
    case kDvol: return read_number(v, r.dvol, w);
    case kMcap: return read_optional<double>(v, r.mcap, w, ReadNumber{});
    case kSector: return read_optional_text(v, r.sector, w);
    case kTc: return read_integer(v, r.tc, w);
    case kVpm: return read_integer(v, r.vpm, w);
    default: return false;
  }
}

// AhRow fields in declaration order; every one but "name" is required.
enum AhField : int { kAhSym, kAhName, kAhLast, kAhPrev, kAhChg, kAhVol, kAhDvol, kAhFieldCount };
constexpr std::uint32_t kAhRequired = ((1u << kAhFieldCount) - 1) & ~(1u << kAhName);

[[gnu::always_inline]] inline bool set_ah_field(AhRow& r, int field, dom::element v, Walk& w) {
  if ((kAhRequired >> field & 1u) != 0 && v.is_null()) return w.reject("a required field is null");
  switch (field) {
    case kAhSym: return read_text(v, r.sym, w);
    case kAhName: return read_optional_text(v, r.name, w);
    case kAhLast: return read_number(v, r.last, w);
    case kAhPrev: return read_number(v, r.prev, w);
    case kAhChg: return read_number(v, r.chg, w);
    case kAhVol: return read_integer(v, r.vol, w);
    case kAhDvol: return read_number(v, r.dvol, w);
    default: return false;
  }
}

// The per-record tables the generic row reader needs.
struct SymbolRowKind {
  using Row = SymbolRow;
  static constexpr int kFields = kSymFieldCount;
  // The key of each field; field order is the order the feed writes them in.
  static constexpr std::string_view kKeys[kFields] = {"sym", "name", "last", "chg", "vol", "rvol", "float", "gap",
                                                      "hod", "hodc", "dvol", "mcap", "sector", "tc", "vpm"};
  static constexpr std::uint32_t kRequired = kSymRequired;
  [[gnu::always_inline]] static bool set(Row& r, int f, dom::element v, Walk& w) { return set_symbol_field(r, f, v, w); }
  // Optional fields the row did not name are absent (a reused record may still hold some).
  static void clear_unseen(Row& r, std::uint32_t seen) {
    if ((seen & 1u << kName) == 0) r.name.reset();
    if ((seen & 1u << kChg) == 0) r.chg.reset();
    if ((seen & 1u << kRvol) == 0) r.rvol.reset();
    if ((seen & 1u << kFloat) == 0) r.float_shares.reset();
    if ((seen & 1u << kGap) == 0) r.gap.reset();
    if ((seen & 1u << kMcap) == 0) r.mcap.reset();
    if ((seen & 1u << kSector) == 0) r.sector.reset();
  }
};
struct AhRowKind {
  using Row = AhRow;
  static constexpr int kFields = kAhFieldCount;
  static constexpr std::string_view kKeys[kFields] = {"sym", "name", "last", "prev", "chg", "vol", "dvol"};
  static constexpr std::uint32_t kRequired = kAhRequired;
  [[gnu::always_inline]] static bool set(Row& r, int f, dom::element v, Walk& w) { return set_ah_field(r, f, v, w); }
  static void clear_unseen(Row& r, std::uint32_t seen) {
    if ((seen & 1u << kAhName) == 0) r.name.reset();
  }
};

// Whether key is known, a key of a few bytes known at compile time. Unrolled over the
// constant length this is a handful of instructions; string_view's == calls memcmp.
[[gnu::always_inline]] inline bool same_key(std::string_view key, std::string_view known) {
  if (key.size() != known.size()) return false;
  unsigned diff = 0;
  for (std::size_t i = 0; i < known.size(); ++i) diff |= static_cast<unsigned char>(key[i] ^ known[i]);
  return diff == 0;
}

// A key's length and first 8 bytes, mixed down to 6 bits: the slot of a known key in its
// kind's key table.
constexpr unsigned key_slot(std::string_view key) {
  std::uint64_t v = key.size();
  for (std::size_t i = 0; i < key.size() && i < 8; ++i) v = v << 8 ^ static_cast<unsigned char>(key[i]);
  return static_cast<unsigned>((v * 0x94d049bb133111ebull) >> 58);
}

// The field of each key slot (-1: none). Built at compile time; two known keys in one slot
// stop the build.
template <class Kind>
struct KeyTable {
  std::array<std::int8_t, 64> field{};
  constexpr KeyTable() {
    field.fill(-1);
    for (int f = 0; f < Kind::kFields; ++f) {
      const unsigned slot = key_slot(Kind::kKeys[f]);
      if (field[slot] != -1) throw "two keys share a slot: change key_slot's multiplier";
      field[slot] = static_cast<std::int8_t>(f);
    }
  }
};
template <class Kind>
constexpr KeyTable<Kind> kKeyTable{};

// The field a key names, or -1 for an unknown key.
template <class Kind>
int field_of(std::string_view key) {
  const int f = kKeyTable<Kind>.field[key_slot(key)];
  return f >= 0 && key == Kind::kKeys[f] ? f : -1;
}

// Members named in field order, the way the feed writes its rows, are matched here one
// field after another with constant keys. This avoids looking up each key and dispatching
// on the field at run time, which costs more than reading the value. Stops at the first
// member out of that order (it is left for the general loop) or at a broken rule (false).
template <class Kind, std::size_t... F>
[[gnu::always_inline]] inline bool read_members_in_order(dom::object::iterator& it, dom::object::iterator end,
                                                         typename Kind::Row& row, std::uint32_t& seen, Walk& w,
                                                         std::index_sequence<F...>) {
  bool ok = true;
  const auto next = [&](auto field) __attribute__((always_inline)) {
    constexpr int f = decltype(field)::value;
    if (!(it != end) || !same_key(it.key(), Kind::kKeys[f])) return false;
    if (!Kind::set(row, f, it.value(), w)) return ok = false;
    seen |= 1u << f;
    ++it;
    return true;
  };
  (void)(next(std::integral_constant<int, F>{}) && ...);
  return ok;
}

// Every field of a positional row, in order.
template <class Kind, std::size_t... F>
[[gnu::always_inline]] inline bool read_positional(dom::array::iterator it, typename Kind::Row& row, Walk& w,
                                                   std::index_sequence<F...>) {
  const auto next = [&](auto field) __attribute__((always_inline)) {
    constexpr int f = decltype(field)::value;
    const dom::element v = *it;
    ++it;
    return Kind::set(row, f, v, w);
  };
  return (next(std::integral_constant<int, F>{}) && ...);
}

// One row, as an object with named members or as an array of every field in order.
template <class Kind>
[[gnu::flatten]] bool read_row(dom::element e, typename Kind::Row& row, Walk& w) {
  constexpr auto kFieldOrder = std::make_index_sequence<Kind::kFields>{};
  dom::object obj;
  if (e.get_object().get(obj) == simdjson::SUCCESS) {
    std::uint32_t seen = 0;
    auto it = obj.begin();
    const auto end = obj.end();
    if (!read_members_in_order<Kind>(it, end, row, seen, w, kFieldOrder)) return false;
    for (; it != end; ++it) {
      const int f = field_of<Kind>(it.key());
      if (f < 0) continue;  // unknown members are ignored, repeated or not
      const std::uint32_t bit = 1u << f;
      if ((seen & bit) != 0) return w.reject("a row repeats a known key");
      seen |= bit;
      if (!Kind::set(row, f, it.value(), w)) return false;
    }
    if ((seen & Kind::kRequired) != Kind::kRequired) return w.reject("a row lacks a required key");
    Kind::clear_unseen(row, seen);
    return true;
  }
  dom::array arr;
  if (e.get_array().get(arr) != simdjson::SUCCESS) return w.reject("a row is neither object nor array");
  if (arr.size() != static_cast<std::size_t>(Kind::kFields)) {
    return w.reject("a positional row has the wrong number of fields");
  }
  return read_positional<Kind>(arr.begin(), row, w, kFieldOrder);
}

// The rows into records [0, count) of rows, reusing the records already there.
template <class Kind>
bool read_rows(dom::element e, std::vector<typename Kind::Row>& rows, std::size_t& count, Walk& w) {
  dom::array arr;
  if (e.get_array().get(arr) != simdjson::SUCCESS) return w.reject("\"symbols\" is not an array");
  if (rows.capacity() < arr.size()) rows.reserve(arr.size());
  count = 0;
  for (dom::element item : arr) {
    if (count == rows.size()) rows.emplace_back();
    if (!read_row<Kind>(item, rows[count++], w)) return false;
  }
  return true;
}

}  // namespace

bool read_symbol_rows(dom::element e, std::vector<SymbolRow>& rows, std::size_t& count, Walk& w) {
  return read_rows<SymbolRowKind>(e, rows, count, w);
}

bool read_ah_rows(dom::element e, std::vector<AhRow>& rows, std::size_t& count, Walk& w) {
  return read_rows<AhRowKind>(e, rows, count, w);
}

}  // namespace tickerloom::parse_rows
