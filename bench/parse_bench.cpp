// Feed message parsing and application against simdjson's DOM parse alone, and the cost of
// building each view from the symbol map.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "state/app.hpp"
#include "state/column_sort.hpp"
#include "state/parse.hpp"
#include "state/scan.hpp"
#include "state/views.hpp"

namespace {

using namespace tickerloom;

// Message texts shaped like a US equities scanner feed: 1-5 letter symbols, company names,
// GICS sectors, prices from pennies to hundreds, volumes up to hundreds of millions.
class FeedGenerator {
 public:
  explicit FeedGenerator(unsigned seed) : rng_(seed) {}

  std::string message(const char* type, std::size_t rows, std::size_t first = 0) {
    std::string out = std::string(R"({"type":")") + type + R"(","symbols":[)";
    for (std::size_t i = 0; i < rows; ++i) {
      if (i) out += ',';
      append_row(out, first + i);
    }
    out += "]}";
    return out;
  }

 private:
  static constexpr const char* kSectors[] = {
      "Technology", "Healthcare", "Financial Services", "Consumer Cyclical", "Industrials",
      "Communication Services", "Consumer Defensive", "Energy", "Basic Materials", "Real Estate",
      "Utilities"};
  static constexpr const char* kWords[] = {
      "Apex", "Blue", "Cedar", "Delta", "Evergreen", "First", "Global", "Harbor", "Iron", "Juniper",
      "Keystone", "Liberty", "Meridian", "North", "Orion", "Pioneer", "Quantum", "River", "Summit",
      "Titan", "United", "Vertex", "Western", "Zenith", "Biotherapeutics", "Pharmaceuticals",
      "Semiconductor", "Energy", "Financial", "Bancorp", "Realty", "Networks", "Software", "Mining"};
  static constexpr const char* kSuffixes[] = {" Inc.", " Corp.", " Holdings, Inc.", " Ltd.", " Group", " Co.", " plc", " N.V."};

  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  // Distinct symbols: base-26 letters of the index, 1-5 characters.
  static std::string symbol(std::size_t i) {
    std::string s;
    do {
      s.insert(s.begin(), static_cast<char>('A' + i % 26));
      i /= 26;
    } while (i > 0);
    return s;
  }

  void append_number(std::string& out, const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    out += buf;
  }

  void append_row(std::string& out, std::size_t i) {
    const double last = std::exp(uniform(-1.0, 6.5));  // ~$0.37 .. ~$665
    const double chg = std::normal_distribution<double>(0.0, 4.0)(rng_);
    const double vol = std::exp(uniform(9.0, 19.0));  // ~8k .. ~180M
    out += R"({"sym":")" + symbol(i) + R"(","name":")";
    if (pick(100) == 0) {
      out += "Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale";  // a few non-ASCII names
    } else {
      out += kWords[pick(std::size(kWords))];
      out += ' ';
      out += kWords[pick(std::size(kWords))];
      out += kSuffixes[pick(std::size(kSuffixes))];
    }
    out += R"(","last":)";
    append_number(out, "%.2f", last);
    out += R"(,"chg":)";
    append_number(out, "%.3f", chg);
    out += R"(,"vol":)";
    append_number(out, "%.0f", vol);
    out += R"(,"rvol":)";
    append_number(out, "%.2f", uniform(0.1, 8.0));
    out += R"(,"float":)";
    append_number(out, "%.0f", std::exp(uniform(14.0, 22.0)));
    out += R"(,"gap":)";
    if (pick(5) == 0) {
      out += "null";
    } else {
      append_number(out, "%.2f", std::normal_distribution<double>(0.0, 2.0)(rng_));
    }
    out += R"(,"hod":)";
    append_number(out, "%.2f", last * uniform(1.0, 1.08));
    out += R"(,"hodc":)";
    out += std::to_string(pick(3) == 0 ? 0 : pick(40));
    out += R"(,"dvol":)";
    append_number(out, "%.2f", vol * last);
    out += R"(,"mcap":)";
    append_number(out, "%.0f", std::exp(uniform(17.0, 28.0)));
    out += R"(,"sector":")";
    out += kSectors[pick(std::size(kSectors))];
    out += R"(","tc":)";
    append_number(out, "%.0f", vol / uniform(80.0, 400.0));
    out += R"(,"vpm":)";
    append_number(out, "%.0f", vol / 390.0);
    out += '}';
  }

  std::mt19937_64 rng_;
};

const std::string& snapshot_10k() {
  static const std::string text = FeedGenerator(1).message("snapshot", 10000);
  return text;
}

void BM_SimdjsonDomParseAlone(benchmark::State& state) {
  const std::string& text = snapshot_10k();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    auto doc = parser.parse(text.data(), text.size());
    benchmark::DoNotOptimize(doc.error());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SimdjsonDomParseAlone)->Unit(benchmark::kMillisecond);

// Parse and build the records into a reader's reused storage, without applying them.
void BM_ReadSnapshot(benchmark::State& state) {
  const std::string& text = snapshot_10k();
  MessageReader reader;
  for (auto _ : state) benchmark::DoNotOptimize(reader.read(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadSnapshot)->Unit(benchmark::kMillisecond);

// Parse, build the records, lock, replace the map: what the feed task pays per snapshot.
void BM_ApplySnapshot(benchmark::State& state) {
  const std::string& text = snapshot_10k();
  Shared shared(50);
  MessageReader reader;
  apply_ws_message(shared, text, reader);
  for (auto _ : state) apply_ws_message(shared, text, reader);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(std::to_string(text.size() / 1000) + " kB");
}
BENCHMARK(BM_ApplySnapshot)->Unit(benchmark::kMillisecond);

void BM_ApplyUpdate200(benchmark::State& state) {
  Shared shared(50);
  MessageReader reader;
  apply_ws_message(shared, snapshot_10k(), reader);
  FeedGenerator gen(2);
  const std::string update = gen.message("update", 200, 3000);
  for (auto _ : state) apply_ws_message(shared, update, reader);
}
BENCHMARK(BM_ApplyUpdate200)->Unit(benchmark::kMicrosecond);

// The map's part of an update at the market open: 500 rows of symbols picked at random among
// 10,000, with the caches emptied in between as the other thread's frame leaves them.
void BM_UpdateScatteredRows(benchmark::State& state) {
  Shared shared(50);
  MessageReader reader;
  apply_ws_message(shared, snapshot_10k(), reader);
  SymbolMap& map = shared.app.symbols;
  std::vector<SymbolRow> all;
  for (std::size_t slot = 0; slot < map.size(); ++slot) all.push_back(map.row(slot));
  std::mt19937 rng(5);
  std::vector<SymbolRow> batch(500);
  std::vector<char> other(8 << 20);
  for (auto _ : state) {
    state.PauseTiming();
    for (SymbolRow& row : batch) {
      row = all[rng() % all.size()];
      row.last += 0.01;
    }
    for (std::size_t i = 0; i < other.size(); i += 64) ++other[i];
    state.ResumeTiming();
    map.update_rows(std::span(batch.data(), batch.size()));
  }
}
BENCHMARK(BM_UpdateScatteredRows)->Unit(benchmark::kMicrosecond);

// A state with n symbols and the default row cap of 50.
Shared& state_with(std::size_t n) {
  static std::map<std::size_t, std::unique_ptr<Shared>> states;
  auto& slot = states[n];
  if (!slot) {
    slot = std::make_unique<Shared>(50);
    MessageReader reader;
    apply_ws_message(*slot, FeedGenerator(3).message("snapshot", n), reader);
  }
  return *slot;
}

// Args: symbols, tab, search (0: none, 1: "zq" which few names or symbols hold, 2: "corp").
void BM_GetRows(benchmark::State& state) {
  App& app = state_with(static_cast<std::size_t>(state.range(0))).app;
  app.pane().tab = static_cast<std::size_t>(state.range(1));
  const char* searches[] = {"", "zq", "corp"};
  app.pane().search = searches[state.range(2)];
  const TableView& view = app.pane();
  state.SetLabel(std::string(VIEWS[view.tab].label) + (view.search.empty() ? "" : " /" + view.search));
  for (auto _ : state) {
    auto rows = get_rows(app, app.pane());
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_GetRows)
    ->ArgsProduct({{1000, 10000, 50000}, {0, 1, 2, 3, 4, 5, 6, 7}, {0}})
    ->ArgsProduct({{10000}, {0, 7}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);

// A four-condition scan of the kind a trader types in the morning, in force over a view.
// Args: symbols, tab.
void BM_GetRowsScan(benchmark::State& state) {
  App& app = state_with(static_cast<std::size_t>(state.range(0))).app;
  app.pane().tab = static_cast<std::size_t>(state.range(1));
  app.pane().search.clear();
  app.pane().scan = *parse_scan("last 2-20 rvol>=2 float<20M chg>1");
  state.SetLabel(std::string(VIEWS[app.pane().tab].label) + " scan " + app.pane().scan->text);
  std::size_t shown = 0;
  for (auto _ : state) {
    auto rows = get_rows(app, app.pane());
    shown = rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(shown);
  app.pane().scan.reset();  // the shared state goes back to the other benchmarks without a scan
}
BENCHMARK(BM_GetRowsScan)->ArgsProduct({{10000}, {0, 7}})->Unit(benchmark::kMicrosecond);

// The same views sorted by a column. Args: symbols, tab, column (0..8: Last, Chg%, Vol, RVol,
// Gap%, HOD, HOD#, $Vol, VPM), direction (0: largest first, 1: smallest first).
void BM_GetRowsSorted(benchmark::State& state) {
  static constexpr const char* kNames[] = {"Last", "Chg%", "Vol", "RVol", "Gap%", "HOD", "HOD#", "$Vol", "VPM"};
  static_assert(std::size(kNames) == kSymbolSortColumns.size());
  App& app = state_with(static_cast<std::size_t>(state.range(0))).app;
  app.pane().tab = static_cast<std::size_t>(state.range(1));
  app.pane().search.clear();
  const auto column = static_cast<std::size_t>(state.range(2));
  const bool ascending = state.range(3) != 0;
  app.pane().sorts[app.pane().tab] = ColumnSort{kSymbolSortColumns[column], ascending};
  state.SetLabel(std::string(VIEWS[app.pane().tab].label) + " by " + kNames[column] + (ascending ? " up" : " down"));
  for (auto _ : state) {
    auto rows = get_rows(app, app.pane());
    benchmark::DoNotOptimize(rows);
  }
  app.pane().sorts[app.pane().tab] = ColumnSort{};  // the state is shared with the other benchmarks
}
BENCHMARK(BM_GetRowsSorted)
    ->ArgsProduct({{10000}, {0, 7}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_TotalRows(benchmark::State& state) {
  App& app = state_with(static_cast<std::size_t>(state.range(0))).app;
  app.pane().tab = static_cast<std::size_t>(state.range(1));
  app.pane().search = state.range(2) ? "zq" : "";
  const TableView& view = app.pane();
  state.SetLabel(std::string(VIEWS[view.tab].label) + (view.search.empty() ? "" : " /" + view.search));
  for (auto _ : state) benchmark::DoNotOptimize(total_rows(app, app.pane()));
}
BENCHMARK(BM_TotalRows)->ArgsProduct({{10000}, {0, 1, 5}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
namespace {

// The same snapshot with every row's members in reverse order: what a feed that does not
// write the field order costs.
const std::string& snapshot_10k_keys_reversed() {
  static const std::string text = [] {
    simdjson::dom::parser parser;
    const simdjson::dom::element root = parser.parse(snapshot_10k()).value();
    const simdjson::dom::array rows = root["symbols"].get_array().value();
    std::string out = R"({"type":"snapshot","symbols":[)";
    for (simdjson::dom::element row : rows) {
      if (out.back() == '}') out += ',';
      std::vector<std::string> members;
      const simdjson::dom::object object = row.get_object().value();
      for (const auto member : object) {
        members.push_back('"' + std::string(member.key) + "\":" + simdjson::minify(member.value));
      }
      out += '{';
      for (std::size_t i = members.size(); i-- > 0;) out += members[i] + (i > 0 ? "," : "");
      out += '}';
    }
    return out + "]}";
  }();
  return text;
}

void BM_ReadSnapshotKeysReversed(benchmark::State& state) {
  const std::string& text = snapshot_10k_keys_reversed();
  MessageReader reader;
  for (auto _ : state) benchmark::DoNotOptimize(reader.read(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadSnapshotKeysReversed)->Unit(benchmark::kMillisecond);

}  // namespace
