#include "state/parse.hpp"

#include <simdjson.h>

#include <algorithm>
#include <optional>

#include "state/allocator_policy.hpp"
#include "state/json_numbers.hpp"
#include "state/parse_rows.hpp"

namespace tickerloom {
namespace {

namespace dom = simdjson::dom;
using parse_rows::Walk;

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
  if (kind == MessageKind::AfterHours) return parse_rows::read_ah_rows(rows, out.ah_rows, out.ah_count, w);
  return parse_rows::read_symbol_rows(rows, out.symbol_rows, out.symbol_count, w);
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
