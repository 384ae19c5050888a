#include "state/parse.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "state/allocator_policy.hpp"
#include "state/json_numbers.hpp"

namespace tickerloom {
namespace {

namespace dom = simdjson::dom;
using simdjson::dom::element_type;

// What one walk over a parsed document learnt besides the message.
struct Walk {
  const char* why = "";        // the first broken rule
  bool saw_integer_zero = false;  // a field read the integer 0, which may have been "-0"

  bool reject(const char* reason) {
    why = reason;
    return false;
  }
};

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

// ---- messages ------------------------------------------------------------------------

// The type names; nullopt for anything else.
std::optional<MessageKind> message_kind(dom::element e) {
  std::string_view s;
  if (e.get_string().get(s) != simdjson::SUCCESS) return std::nullopt;
  if (s == "snapshot") return MessageKind::Snapshot;
  if (s == "update") return MessageKind::Update;
  if (s == "afterhours") return MessageKind::AfterHours;
  if (s == "ping") return MessageKind::Ping;
  return std::nullopt;
}

// The rows of a data message once its type and row list are found, in either form.
bool read_message_rows(MessageKind kind, dom::element rows, WsMessage& out, Walk& w) {
  out.kind = kind;
  if (kind == MessageKind::AfterHours) return read_rows<AhRowKind>(rows, out.ah_rows, out.ah_count, w);
  return read_rows<SymbolRowKind>(rows, out.symbol_rows, out.symbol_count, w);
}

bool walk_message(dom::element root, WsMessage& out, Walk& w) {
  // Nothing of an earlier message may show through this one, whatever its kind.
  out.kind = MessageKind::Ping;
  out.symbol_count = 0;
  out.ah_count = 0;
  dom::object obj;
  if (root.get_object().get(obj) == simdjson::SUCCESS) {
    int types = 0;
    int lists = 0;
    dom::element type;
    dom::element rows;
    for (dom::key_value_pair member : obj) {
      if (member.key == "type") {
        ++types;
        type = member.value;
      } else if (member.key == "symbols") {
        ++lists;
        rows = member.value;
      }
    }
    if (types != 1) return w.reject("\"type\" is missing or repeated");
    const auto kind = message_kind(type);
    if (!kind) return w.reject("unknown message type");
    if (*kind == MessageKind::Ping) {
      out.kind = MessageKind::Ping;
      return true;
    }
    if (lists != 1) return w.reject("\"symbols\" is missing or repeated");
    return read_message_rows(*kind, rows, out, w);
  }
  dom::array arr;
  if (root.get_array().get(arr) != simdjson::SUCCESS) return w.reject("not an object or array");
  auto it = arr.begin();
  if (it == arr.end()) return w.reject("empty message array");
  const auto kind = message_kind(*it);
  if (!kind) return w.reject("unknown message type");
  const std::size_t expected = *kind == MessageKind::Ping ? 1 : 2;
  if (arr.size() != expected) return w.reject("a positional message has the wrong length");
  if (*kind == MessageKind::Ping) {
    out.kind = MessageKind::Ping;
    return true;
  }
  ++it;
  return read_message_rows(*kind, *it, out, w);
}

// Parses text whose integer tokens the DOM reader keeps exactly.
Result<void> parse_exact(dom::parser& parser, std::string_view text, WsMessage& out) {
  dom::element root;
  if (const auto code = parser.parse(text.data(), text.size()).get(root); code != simdjson::SUCCESS) {
    return fail(simdjson::error_message(code));
  }
  Walk w;
  if (!walk_message(root, out, w)) return fail(w.why);
  return {};
}

// Parses text into message with parser, which keeps its storage for the next text.
Result<void> parse_with(dom::parser& parser, std::string_view text, WsMessage& message) {
  dom::element root;
  const auto code = parser.parse(text.data(), text.size()).get(root);
  if (code == simdjson::NUMBER_ERROR) {
    // Maybe an integer beyond 64 bits, which is a valid number (and a bad integer): retry
    // with such tokens written as floats. 1e400 and friends still fail the retry.
    if (auto exact = floatify_inexact_integers(text)) return parse_exact(parser, *exact, message);
    return fail(simdjson::error_message(code));
  }
  if (code != simdjson::SUCCESS) return fail(simdjson::error_message(code));
  Walk w;
  if (!walk_message(root, message, w)) return fail(w.why);
  // The reader gives "-0" as the integer 0. Only when some field read an integer 0 can that
  // matter, and only a text holding "-0" needs the exact (float) reading of it.
  if (w.saw_integer_zero && may_hold_minus_zero(text)) {
    if (auto exact = floatify_inexact_integers(text)) return parse_exact(parser, *exact, message);
  }
  return {};
}

}  // namespace

MessageReader::MessageReader() : parser_(std::make_unique<dom::parser>()) {}

MessageReader::~MessageReader() = default;

Result<void> MessageReader::read(std::string_view text) {
  Result<void> read = parse_with(*parser_, text, message_);
  if (read && message_.kind == MessageKind::Update) largest_update_ = std::max(largest_update_, message_.symbol_count);
  return read;
}

// What a trimmed reader keeps: updates of a few hundred rows fit well within these, a
// 10,000-row snapshot does not. Of the symbol records it keeps only as many as the largest
// update so far needs (a record is 248 bytes), at least kFewRecords.
constexpr std::size_t kKeepTextBytes = 1 << 20;
constexpr std::size_t kKeepRecords = 1024;
constexpr std::size_t kFewRecords = 64;

void MessageReader::trim() {
  bool gave_back = false;
  if (parser_->capacity() > kKeepTextBytes) {
    parser_ = std::make_unique<dom::parser>();
    gave_back = true;
  }
  const auto keep = [&gave_back](auto& rows, std::size_t most) {
    if (rows.capacity() <= most) return;
    rows.resize(std::min(rows.size(), most));
    rows.shrink_to_fit();
    gave_back = true;
  };
  keep(message_.symbol_rows, std::clamp(largest_update_, kFewRecords, kKeepRecords));
  keep(message_.ah_rows, kKeepRecords);
  // A snapshot's records and parser buffers are gone now (see state/allocator_policy.hpp).
  if (gave_back && message_.kind == MessageKind::Snapshot) return_freed_pages();
  message_.kind = MessageKind::Ping;
  message_.symbol_count = 0;
  message_.ah_count = 0;
}

}  // namespace tickerloom
