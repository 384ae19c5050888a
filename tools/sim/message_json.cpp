/*
 * Builds the feed's JSON texts by appending to a single string. Both row encoders go through
 * encode, which writes the envelope and lets the row type choose the append_row overload. That
 * overload drives an ObjectWriter, which places braces, commas and keys, while json_quote escapes
 * string values and append_number formats doubles.
 */
#include "message_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace tickerloom::sim {
namespace {

// Fixed notation with four decimals, then trimmed: 12.5 becomes "12.5000" and ends as "12.5".
void append_number(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0;  // never produce a text the client must reject
  char buf[64];
  // Prices carry at most four decimals; trailing zeros are trimmed to keep messages short.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
  std::string_view s(buf, static_cast<std::size_t>(end - buf));
  while (s.ends_with('0')) s.remove_suffix(1);
  // The loop above stops at the point, so zeros of the whole part survive: 100 goes from
  // "100.0000" to "100." and then "100".
  if (s.ends_with('.')) s.remove_suffix(1);
  // A tiny negative such as -0.00001 rounds to "-0.0000" and would otherwise be sent as "-0".
  if (s == "-0") s = "0";
  out += s;
}

// Writes the members of one JSON object.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  // The object is complete only once the writer is destroyed; a copy would add a second brace,
  // hence no copying.
  ~ObjectWriter() { out_ += '}'; }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  void text(std::string_view name, const std::string& value) {
    key(name);
    out_ += json_quote(value);
  }
  void number(std::string_view name, double value) {
    key(name);
    append_number(out_, value);
  }
  void integer(std::string_view name, std::int64_t value) {
    key(name);
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, end);
  }
  // Absent optional fields are left out.
  template <class T, class Put>
  void optional(std::string_view name, const std::optional<T>& value, Put put) {
    if (value) (this->*put)(name, *value);
  }

 private:
  // Names go out unescaped, so they must be plain literals without quotes or backslashes.
  void key(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\":";
  }

  std::string& out_;
  bool first_ = true;
};

void append_row(std::string& out, const SymbolRow& r) {
  ObjectWriter w(out);
  w.text("sym", r.sym);
  w.optional("name", r.name, &ObjectWriter::text);
  w.number("last", r.last);
  w.optional("chg", r.chg, &ObjectWriter::number);
  w.integer("vol", r.vol);
  w.optional("rvol", r.rvol, &ObjectWriter::number);
  w.optional("float", r.float_shares, &ObjectWriter::integer);
  w.optional("gap", r.gap, &ObjectWriter::number);
  w.number("hod", r.hod);
  w.integer("hodc", r.hodc);
  w.number("dvol", r.dvol);
  w.optional("mcap", r.mcap, &ObjectWriter::number);
  w.optional("sector", r.sector, &ObjectWriter::text);
  w.integer("tc", r.tc);
  w.integer("vpm", r.vpm);
}

void append_row(std::string& out, const AhRow& r) {
  ObjectWriter w(out);
  w.text("sym", r.sym);
  w.optional("name", r.name, &ObjectWriter::text);
  w.number("last", r.last);
  w.number("prev", r.prev);
  w.number("chg", r.chg);
  w.integer("vol", r.vol);
  w.number("dvol", r.dvol);
}

template <class Row>
std::string encode(std::string_view type, std::span<const Row> rows) {
  std::string out;
  // Only a size estimate, 2648 bytes for 10 rows; longer texts still grow the string.
  out.reserve(48 + rows.size() * 260);
  out += "{\"type\":";
  out += json_quote(type);
  out += ",\"symbols\":[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += ',';
    append_row(out, rows[i]);
  }
  out += "]}";
  return out;
}

}  // namespace

std::string json_quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (const char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string encode_symbols(std::string_view type, std::span<const SymbolRow> rows) {
  return encode(type, rows);
}

std::string encode_after_hours(std::span<const AhRow> rows) { return encode("afterhours", rows); }

std::string encode_ping() { return R"({"type":"ping"})"; }

}  // namespace tickerloom::sim
