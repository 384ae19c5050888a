// libFuzzer target for parse_ws_message.
//
// Build and run (from the repository root):
//   clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
//     -Isrc fuzz/parse_fuzz.cpp src/state/parse.cpp src/state/json_numbers.cpp \
//     $(pkg-config --cflags --libs simdjson) -o build/parse_fuzz
//   mkdir -p fuzz-out/parse && cp fuzz/corpus/parse/* fuzz-out/parse/
//   ./build/parse_fuzz -max_total_time=60 -max_len=4096 fuzz-out/parse
//
// Beyond "no crash, no undefined behaviour" it checks what an accepted message promises:
// finite numbers, counts and integers as parsed, and the same result for the same text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "state/parse.hpp"

namespace {

using namespace tickerloom;

void check(bool ok) {
  if (!ok) std::abort();
}

bool finite(const std::optional<double>& v) { return !v || std::isfinite(*v); }

void check_rows(const std::vector<SymbolRow>& rows) {
  for (const SymbolRow& r : rows) {
    check(std::isfinite(r.last) && std::isfinite(r.hod) && std::isfinite(r.dvol));
    check(finite(r.chg) && finite(r.rvol) && finite(r.gap) && finite(r.mcap));
  }
}

void check_rows(const std::vector<AhRow>& rows) {
  for (const AhRow& r : rows) {
    check(std::isfinite(r.last) && std::isfinite(r.prev) && std::isfinite(r.chg) && std::isfinite(r.dvol));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto first = parse_ws_message(text);
  const auto again = parse_ws_message(text);  // the reused parser must not carry anything over
  check(first.has_value() == again.has_value());
  if (!first) return 0;
  check(*first == *again);
  if (const auto* s = std::get_if<Snapshot>(&*first)) check_rows(s->symbols);
  if (const auto* u = std::get_if<Update>(&*first)) check_rows(u->symbols);
  if (const auto* a = std::get_if<AfterHoursGainers>(&*first)) check_rows(a->symbols);
  return 0;
}
