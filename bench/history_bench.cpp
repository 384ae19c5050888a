// What the price history costs: its memory at 10,000 symbols with every ring full, and what
// recording adds to an update of 500 rows over 10,000 symbols at the market-open load (50 a
// second, every row a new price and a new high: the most an update can record), to its
// application alone and to its whole way from text to state.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "state/app.hpp"
#include "state/app_detail.hpp"
#include "state/parse.hpp"
#include "state/views.hpp"
#include "term/buffer.hpp"
#include "ui/screen.hpp"

namespace {

using namespace tickerloom;
using namespace std::chrono_literals;

constexpr int kSymbols = 10000;
constexpr int kUpdateRows = 500;

SymbolRow market_row(int i) {
  char sym[16];
  std::snprintf(sym, sizeof sym, "S%05d", i);
  SymbolRow row;
  row.sym = sym;
  row.name = "Company " + row.sym;
  row.last = 1.0 + (i * 37 % 5000) / 10.0;
  row.chg = ((i * 53) % 2001 - 1000) / 100.0;
  row.vol = (i * 7919LL) % 50'000'000;
  row.hod = row.last;
  row.hodc = 1;
  row.dvol = row.last * static_cast<double>(row.vol);
  row.sector = "Technology";
  row.tc = i * 11 % 90'000;
  row.vpm = i * 13 % 400'000;
  return row;
}

std::vector<SymbolRow> market() {
  std::vector<SymbolRow> rows;
  for (int i = 0; i < kSymbols; ++i) rows.push_back(market_row(i));
  return rows;
}

// The market's snapshot applied to app; recorded after when record, as apply_ws_message does.
void load_market(App& app, bool record, WallTime at) {
  WsMessage snapshot;
  snapshot.kind = MessageKind::Snapshot;
  snapshot.symbol_rows = market();
  snapshot.symbol_count = kSymbols;
  apply_message(app, snapshot);
  if (record) record_prices(app, snapshot, at);
}

// The ids a symbol table gives rows, as the symbol map's change hands them to the history.
std::vector<SymbolId> ids_of(const std::vector<SymbolRow>& rows, SymbolTable& table) {
  std::vector<SymbolId> ids;
  for (const SymbolRow& row : rows) ids.push_back(table.add(row.sym));
  return ids;
}

// Bytes the process has taken from malloc, small blocks and mapped ones alike.
std::size_t heap_in_use() {
  const struct mallinfo2 m = ::mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The history of 10,000 symbols after enough price changes to fill every ring, measured as
// the heap it holds. One iteration: the figure is the counter, not the time.
void BM_HistoryMemory(benchmark::State& state) {
  std::vector<SymbolRow> rows = market();
  SymbolTable table;  // the symbol map's, not the history's
  const std::vector<SymbolId> ids = ids_of(rows, table);
  for (auto _ : state) {
    const std::size_t before = heap_in_use();
    {
      PriceHistory history;
      WallTime at = WallTime{} + 1h;
      history.record(rows, ids, at, false);  // the first snapshot
      for (std::size_t round = 0; round <= kHistoryPrices; ++round) {
        for (SymbolRow& row : rows) {
          row.last += 0.01;
          ++row.hodc;
        }
        at += 1s;
        history.record(rows, ids, at, true);
      }
      state.counters["bytes"] = static_cast<double>(heap_in_use() - before);
      state.counters["symbols"] = static_cast<double>(history.size());
      benchmark::DoNotOptimize(history.find(ids[42]));
    }
  }
}
BENCHMARK(BM_HistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// One update as the feed task applies it, 50 a second of simulated time. Arg 0 applies the
// rows only (the client without a history), 1 records them after as apply_ws_message does.
void BM_ApplyUpdate500History(benchmark::State& state) {
  App app(50);
  const bool record = state.range(0) == 1;
  WallTime at = WallTime{} + 1h;
  load_market(app, record, at);

  const std::vector<SymbolRow> rows = market();
  WsMessage update;
  update.kind = MessageKind::Update;
  update.symbol_rows.resize(kUpdateRows);
  update.symbol_count = kUpdateRows;
  int first = 0;
  int round = 1;
  for (auto _ : state) {
    for (int r = 0; r < kUpdateRows; ++r) {
      // Refilled as a parse into reused records would (the strings keep their storage): a
      // higher price and count every round.
      SymbolRow& row = update.symbol_rows[static_cast<std::size_t>(r)];
      row = rows[static_cast<std::size_t>(first + r)];
      row.last += round * 0.01;
      row.hodc += static_cast<std::uint32_t>(round);
    }
    first += kUpdateRows;
    if (first == kSymbols) {
      first = 0;
      ++round;
    }
    at += 20ms;
    apply_message(app, update);
    if (record) record_prices(app, update, at);
    benchmark::DoNotOptimize(app.symbols.version());
  }
}
BENCHMARK(BM_ApplyUpdate500History)->ArgName("history")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Recording alone, the same updates: what the history adds per row.
void BM_Record500(benchmark::State& state) {
  std::vector<SymbolRow> rows = market();
  SymbolTable table;
  const std::vector<SymbolId> ids = ids_of(rows, table);
  PriceHistory history;
  WallTime at = WallTime{} + 1h;
  history.record(rows, ids, at, false);
  std::size_t first = 0;
  for (auto _ : state) {
    const std::span<SymbolRow> update(rows.data() + first, kUpdateRows);
    for (SymbolRow& row : update) {
      row.last += 0.01;
      ++row.hodc;
    }
    at += 20ms;
    history.record(update, std::span(ids.data() + first, kUpdateRows), at, true);
    first = (first + kUpdateRows) % kSymbols;
  }
}
BENCHMARK(BM_Record500)->Unit(benchmark::kMicrosecond);

// An update message of rows first .. first + kUpdateRows - 1 as the feed sends it, every price
// raised by round cents.
std::string update_text(int first, int round) {
  std::string text = R"({"type":"update","symbols":[)";
  char buf[512];
  for (int i = first; i < first + kUpdateRows; ++i) {
    const SymbolRow r = market_row(i);
    std::snprintf(buf, sizeof buf,
                  R"(%s{"sym":"%s","name":"%s","last":%.2f,"chg":%.2f,"vol":%lld,"rvol":1.5,"float":25000000,)"
                  R"("gap":0.5,"hod":%.2f,"hodc":%d,"dvol":%.0f,"mcap":2500000000,"sector":"%s","tc":%lld,"vpm":%lld})",
                  i == first ? "" : ",", r.sym.c_str(), r.name->c_str(), r.last + round * 0.01, *r.chg,
                  static_cast<long long>(r.vol), r.last + round * 0.01, round, r.dvol, r.sector->c_str(),
                  static_cast<long long>(r.tc), static_cast<long long>(r.vpm));
    text += buf;
  }
  return text + "]}";
}

// An update's whole way into the state, as apply_ws_message takes it under the lock: parsed,
// applied, recorded (arg 1) or not (arg 0). Two rounds of texts alternate, so every row of
// every update changes its price and makes a new high.
void BM_UpdatePath500History(benchmark::State& state) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    for (int round = 1; round <= 2; ++round) {
      for (int first = 0; first < kSymbols; first += kUpdateRows) out.push_back(update_text(first, round));
    }
    return out;
  }();
  App app(50);
  MessageReader reader;
  const bool record = state.range(0) == 1;
  WallTime at = WallTime{} + 1h;
  load_market(app, record, at);
  std::size_t next = 0;
  for (auto _ : state) {
    if (!reader.read(texts[next])) state.SkipWithError("update does not parse");
    next = (next + 1) % texts.size();
    at += 20ms;
    apply_message(app, reader.message());
    if (record) record_prices(app, reader.message(), at);
    benchmark::DoNotOptimize(app.symbols.version());
  }
}
BENCHMARK(BM_UpdatePath500History)->ArgName("history")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A whole frame of 200x60 over 10,000 symbols, the volume view, without the detail (arg 0) and
// with the detail of a symbol open (arg 1): its places in the eight views walk every row once
// per view, and its price line reads the history.
void BM_FrameWithDetail(benchmark::State& state) {
  App app(50);
  load_market(app, true, WallTime{} + 1h);
  if (state.range(0) == 1) open_detail(app, "S04242");
  term::Buffer buf = term::Buffer::empty(term::Rect{0, 0, 200, 60});
  for (auto _ : state) {
    buf.reset();
    ui::render_screen_locked(app, buf, SteadyTime{} + 1h);
    benchmark::DoNotOptimize(buf.cell(0, 0));
  }
}
BENCHMARK(BM_FrameWithDetail)->ArgName("detail")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The detail's places of one symbol in the eight views, over 10,000 symbols.
void BM_ViewPlaces(benchmark::State& state) {
  App app(50);
  load_market(app, false, WallTime{});
  for (auto _ : state) {
    for (std::size_t tab = 0; tab < VIEWS.size(); ++tab) {
      benchmark::DoNotOptimize(view_place(app, app.pane(), tab, "S04242"));
    }
  }
}
BENCHMARK(BM_ViewPlaces)->Unit(benchmark::kMicrosecond);

}  // namespace
