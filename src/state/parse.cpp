#include "state/parse.hpp"

#include <simdjson.h>

#include <cstdint>
#include <limits>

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

bool read_text(dom::element e, std::string& out, Walk& w) {
  std::string_view s;
  if (e.get_string().get(s) != simdjson::SUCCESS) return w.reject("a text field is not a string");
  out.assign(s.data(), s.size());
  return true;
}

bool read_number(dom::element e, double& out, Walk& w) {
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

bool read_integer(dom::element e, std::int64_t& out, Walk& w) {
  // Fractions and exponents come as DOUBLE, values above int64 max as UINT64: both rejected.
  if (e.type() != element_type::INT64) return w.reject("an integer field is not a signed 64-bit integer");
  out = e.get_int64().value_unsafe();
  w.saw_integer_zero |= out == 0;
  return true;
}

bool read_count(dom::element e, std::uint32_t& out, Walk& w) {
  if (e.type() != element_type::INT64) return w.reject("a count field is not an integer");
  const std::int64_t v = e.get_int64().value_unsafe();
  if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) {
    return w.reject("a count field is outside 0..4294967295");
  }
  w.saw_integer_zero |= v == 0;
  out = static_cast<std::uint32_t>(v);
  return true;
}

template <class T, class Read>
bool read_optional(dom::element e, std::optional<T>& out, Walk& w, Read read) {
  if (e.is_null()) return true;  // null means absent; the field starts absent
  T value{};
  if (!read(e, value, w)) return false;
  out = std::move(value);
  return true;
}

// ---- rows ----------------------------------------------------------------------------

// SymbolRow fields in declaration order; the index is the bit in the seen/required masks.
enum SymField : int { kSym, kName, kLast, kChg, kVol, kRvol, kFloat, kGap, kHod, kHodc, kDvol,
                      kMcap, kSector, kTc, kVpm, kSymFieldCount };
constexpr std::uint32_t kSymRequired = 1u << kSym | 1u << kLast | 1u << kVol | 1u << kHod |
                                       1u << kHodc | 1u << kDvol | 1u << kTc | 1u << kVpm;

int symbol_field(std::string_view key) {
  switch (key.size()) {
    case 2: return key == "tc" ? kTc : -1;
    case 3:
      if (key == "sym") return kSym;
      if (key == "chg") return kChg;
      if (key == "vol") return kVol;
      if (key == "gap") return kGap;
      if (key == "hod") return kHod;
      if (key == "vpm") return kVpm;
      return -1;
    case 4:
      if (key == "name") return kName;
      if (key == "last") return kLast;
      if (key == "rvol") return kRvol;
      if (key == "hodc") return kHodc;
      if (key == "dvol") return kDvol;
      if (key == "mcap") return kMcap;
      return -1;
    case 5: return key == "float" ? kFloat : -1;
    case 6: return key == "sector" ? kSector : -1;
    default: return -1;
  }
}

bool set_symbol_field(SymbolRow& r, int field, dom::element v, Walk& w) {
  if ((kSymRequired >> field & 1u) != 0 && v.is_null()) return w.reject("a required field is null");
  switch (field) {
    case kSym: return read_text(v, r.sym, w);
    case kName: return read_optional(v, r.name, w, read_text);
    case kLast: return read_number(v, r.last, w);
    case kChg: return read_optional(v, r.chg, w, read_number);
    case kVol: return read_integer(v, r.vol, w);
    case kRvol: return read_optional(v, r.rvol, w, read_number);
    case kFloat: return read_optional(v, r.float_shares, w, read_integer);
    case kGap: return read_optional(v, r.gap, w, read_number);
    case kHod: return read_number(v, r.hod, w);
    case kHodc: return read_count(v, r.hodc, w);
    case kDvol: return read_number(v, r.dvol, w);
    case kMcap: return read_optional(v, r.mcap, w, read_number);
    case kSector: return read_optional(v, r.sector, w, read_text);
    case kTc: return read_integer(v, r.tc, w);
    case kVpm: return read_integer(v, r.vpm, w);
    default: return false;
  }
}

// AhRow fields in declaration order; every one but "name" is required.
enum AhField : int { kAhSym, kAhName, kAhLast, kAhPrev, kAhChg, kAhVol, kAhDvol, kAhFieldCount };
constexpr std::uint32_t kAhRequired = ((1u << kAhFieldCount) - 1) & ~(1u << kAhName);

int ah_field(std::string_view key) {
  if (key == "sym") return kAhSym;
  if (key == "name") return kAhName;
  if (key == "last") return kAhLast;
  if (key == "prev") return kAhPrev;
  if (key == "chg") return kAhChg;
  if (key == "vol") return kAhVol;
  if (key == "dvol") return kAhDvol;
  return -1;
}

bool set_ah_field(AhRow& r, int field, dom::element v, Walk& w) {
  if ((kAhRequired >> field & 1u) != 0 && v.is_null()) return w.reject("a required field is null");
  switch (field) {
    case kAhSym: return read_text(v, r.sym, w);
    case kAhName: return read_optional(v, r.name, w, read_text);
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
  static constexpr std::uint32_t kRequired = kSymRequired;
  static int field(std::string_view key) { return symbol_field(key); }
  static bool set(Row& r, int f, dom::element v, Walk& w) { return set_symbol_field(r, f, v, w); }
};
struct AhRowKind {
  using Row = AhRow;
  static constexpr int kFields = kAhFieldCount;
  static constexpr std::uint32_t kRequired = kAhRequired;
  static int field(std::string_view key) { return ah_field(key); }
  static bool set(Row& r, int f, dom::element v, Walk& w) { return set_ah_field(r, f, v, w); }
};

// One row, as an object with named members or as an array of every field in order.
template <class Kind>
bool read_row(dom::element e, typename Kind::Row& row, Walk& w) {
  dom::object obj;
  if (e.get_object().get(obj) == simdjson::SUCCESS) {
    std::uint32_t seen = 0;
    for (dom::key_value_pair member : obj) {
      const int f = Kind::field(member.key);
      if (f < 0) continue;  // unknown members are ignored, repeated or not
      const std::uint32_t bit = 1u << f;
      if ((seen & bit) != 0) return w.reject("a row repeats a known key");
      seen |= bit;
      if (!Kind::set(row, f, member.value, w)) return false;
    }
    if ((seen & Kind::kRequired) != Kind::kRequired) return w.reject("a row lacks a required key");
    return true;
  }
  dom::array arr;
  if (e.get_array().get(arr) != simdjson::SUCCESS) return w.reject("a row is neither object nor array");
  if (arr.size() != static_cast<std::size_t>(Kind::kFields)) {
    return w.reject("a positional row has the wrong number of fields");
  }
  int f = 0;
  for (dom::element v : arr) {
    if (!Kind::set(row, f++, v, w)) return false;
  }
  return true;
}

template <class Kind>
bool read_rows(dom::element e, std::vector<typename Kind::Row>& rows, Walk& w) {
  dom::array arr;
  if (e.get_array().get(arr) != simdjson::SUCCESS) return w.reject("\"symbols\" is not an array");
  rows.reserve(arr.size());
  for (dom::element item : arr) {
    rows.emplace_back();
    if (!read_row<Kind>(item, rows.back(), w)) return false;
  }
  return true;
}

// ---- messages ------------------------------------------------------------------------

enum class Kind { Snapshot, Update, AfterHours, Ping, Unknown };

Kind message_kind(dom::element e) {
  std::string_view s;
  if (e.get_string().get(s) != simdjson::SUCCESS) return Kind::Unknown;
  if (s == "snapshot") return Kind::Snapshot;
  if (s == "update") return Kind::Update;
  if (s == "afterhours") return Kind::AfterHours;
  if (s == "ping") return Kind::Ping;
  return Kind::Unknown;
}

// The message once its type and row list are found, in either the object or the array form.
bool build_message(Kind kind, dom::element rows, WsMessage& out, Walk& w) {
  switch (kind) {
    case Kind::Snapshot: {
      Snapshot m;
      if (!read_rows<SymbolRowKind>(rows, m.symbols, w)) return false;
      out = std::move(m);
      return true;
    }
    case Kind::Update: {
      Update m;
      if (!read_rows<SymbolRowKind>(rows, m.symbols, w)) return false;
      out = std::move(m);
      return true;
    }
    case Kind::AfterHours: {
      AfterHoursGainers m;
      if (!read_rows<AhRowKind>(rows, m.symbols, w)) return false;
      out = std::move(m);
      return true;
    }
    default:
      return w.reject("unknown message type");
  }
}

bool walk_message(dom::element root, WsMessage& out, Walk& w) {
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
    const Kind kind = message_kind(type);
    if (kind == Kind::Unknown) return w.reject("unknown message type");
    if (kind == Kind::Ping) {
      out = Ping{};
      return true;
    }
    if (lists != 1) return w.reject("\"symbols\" is missing or repeated");
    return build_message(kind, rows, out, w);
  }
  dom::array arr;
  if (root.get_array().get(arr) != simdjson::SUCCESS) return w.reject("not an object or array");
  auto it = arr.begin();
  if (it == arr.end()) return w.reject("empty message array");
  const Kind kind = message_kind(*it);
  if (kind == Kind::Unknown) return w.reject("unknown message type");
  const std::size_t expected = kind == Kind::Ping ? 1 : 2;
  if (arr.size() != expected) return w.reject("a positional message has the wrong length");
  if (kind == Kind::Ping) {
    out = Ping{};
    return true;
  }
  ++it;
  return build_message(kind, *it, out, w);
}

// Parses text whose integer tokens the DOM reader keeps exactly.
Result<WsMessage> parse_exact(dom::parser& parser, std::string_view text) {
  dom::element root;
  if (const auto code = parser.parse(text.data(), text.size()).get(root); code != simdjson::SUCCESS) {
    return fail(simdjson::error_message(code));
  }
  Walk w;
  WsMessage msg;
  if (!walk_message(root, msg, w)) return fail(w.why);
  return msg;
}

}  // namespace

Result<WsMessage> parse_ws_message(std::string_view text) {
  thread_local dom::parser parser;
  dom::element root;
  const auto code = parser.parse(text.data(), text.size()).get(root);
  if (code == simdjson::NUMBER_ERROR) {
    // Maybe an integer beyond 64 bits, which is a valid number (and a bad integer): retry
    // with such tokens written as floats. 1e400 and friends still fail the retry.
    if (auto exact = floatify_inexact_integers(text)) return parse_exact(parser, *exact);
    return fail(simdjson::error_message(code));
  }
  if (code != simdjson::SUCCESS) return fail(simdjson::error_message(code));
  Walk w;
  WsMessage msg;
  if (!walk_message(root, msg, w)) return fail(w.why);
  // The reader gives "-0" as the integer 0. Only when some field read an integer 0 can that
  // matter, and only a text holding "-0" needs the exact (float) reading of it.
  if (w.saw_integer_zero && may_hold_minus_zero(text)) {
    if (auto exact = floatify_inexact_integers(text)) return parse_exact(parser, *exact);
  }
  return msg;
}

}  // namespace tickerloom
