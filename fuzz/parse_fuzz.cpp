// libFuzzer target for the message reader, driven the way a feed connection drives it.
//
// The input is a sequence of message texts separated by NUL bytes (a byte no JSON text holds).
// They go through one reused reader, trimmed after every message as the feed does, and each
// result is compared with a fresh reader's: a field left over from an earlier message shows
// as a difference. Beyond "no crash, no undefined behaviour" it checks what an accepted
// message promises: finite numbers. The accepted snapshots and updates are also stored in a
// symbol map, whose rows must come back as a plain map of the same rows holds them.
//
// scripts/fuzz parse SECONDS builds and runs it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "state/parse.hpp"
#include "state/symbol_map.hpp"
#include "support/parsed_message.hpp"

namespace {

using namespace tickerloom;

void check(bool ok) {
  if (!ok) std::abort();
}

bool finite(const std::optional<double>& v) { return !v || std::isfinite(*v); }

void check_rows(const test::ParsedMessage& m) {
  for (const SymbolRow& r : m.symbols) {
    check(std::isfinite(r.last) && std::isfinite(r.hod) && std::isfinite(r.dvol));
    check(finite(r.chg) && finite(r.rvol) && finite(r.gap) && finite(r.mcap));
  }
  for (const AhRow& r : m.ah_rows) {
    check(std::isfinite(r.last) && std::isfinite(r.prev) && std::isfinite(r.chg) && std::isfinite(r.dvol));
  }
}

// Stores an accepted message's rows in map and in reference, and checks that they agree.
void store(const WsMessage& message, SymbolMap& map, std::map<std::string, SymbolRow>& reference) {
  if (message.kind == MessageKind::Snapshot) {
    map.assign_rows(message.symbols());
    reference.clear();
  } else if (message.kind == MessageKind::Update) {
    map.update_rows(message.symbols());
  } else {
    return;
  }
  for (const SymbolRow& row : message.symbols()) reference.insert_or_assign(row.sym, row);
  check(map.size() == reference.size());
  for (const auto& [sym, row] : reference) {
    const std::optional<SymbolRow> stored = map.find(sym);
    check(stored && *stored == row);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  MessageReader reader;  // one connection's reader
  SymbolMap map;
  std::map<std::string, SymbolRow> reference;
  for (;;) {
    const std::size_t end = input.find('\0');
    const std::string_view text = input.substr(0, end);
    const auto fresh = test::parse_fresh(text);
    const bool read = bool(reader.read(text));
    check(read == fresh.has_value());
    if (read) {
      check(test::values_of(reader.message()) == *fresh);
      check_rows(*fresh);
      store(reader.message(), map, reference);
    }
    reader.trim();
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return 0;
}
