// What checking alerts costs at the market-open load: updates of 500 rows over 10,000 symbols,
// 50 a second, each row a new high of the day (the worst case: every row is compared and may
// alert, the cooldown holding back all but one a minute per symbol), with alerts off and on;
// and per frame, the top-rows check, the work alerts add to drawing a table view, and whole
// frames with alerts off and on.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/local_time.hpp"
#include "state/app.hpp"
#include "state/app_alerts.hpp"
#include "state/parse.hpp"
#include "state/views.hpp"
#include "term/buffer.hpp"
#include "ui/screen.hpp"

namespace {

using namespace tickerloom;
using namespace std::chrono_literals;

constexpr int kSymbols = 10000;
constexpr int kUpdateRows = 500;
// The time between two updates at 50 a second.
constexpr auto kUpdateGap = 20ms;

std::string sym_of(int i) {
  char sym[16];
  std::snprintf(sym, sizeof sym, "S%05d", i);
  return sym;
}

// Symbol i's row as the day opened.
SymbolRow opening_row(int i) {
  SymbolRow row;
  row.sym = sym_of(i);
  row.name = "Company " + row.sym;
  row.last = 1.0 + (i * 37 % 5000) / 10.0;
  row.chg = ((i * 53) % 2001 - 1000) / 100.0;
  row.vol = (i * 7919LL) % 50'000'000;
  row.rvol = (i % 50) / 10.0;
  row.hod = row.last;
  row.hodc = i % 13 == 0 ? 1 : 0;
  row.dvol = row.last * static_cast<double>(row.vol);
  row.sector = "Technology";
  row.tc = i * 11 % 90'000;
  row.vpm = i * 13 % 400'000;
  return row;
}

const std::vector<SymbolRow>& opening_rows() {
  static const std::vector<SymbolRow> rows = [] {
    std::vector<SymbolRow> out;
    for (int i = 0; i < kSymbols; ++i) out.push_back(opening_row(i));
    return out;
  }();
  return rows;
}

// Makes row symbol i's row in round `round` of updates, reusing its strings' storage as a
// parse into reused records does: every round a higher price, a new high of the day.
void fill(SymbolRow& row, int i, int round) {
  row = opening_rows()[static_cast<std::size_t>(i)];
  row.last += round * 0.01;
  row.hod = row.last;
  row.vol += round;
}

// A state holding the 10,000 symbols as the day opened.
void load_market(App& app) {
  WsMessage snapshot;
  snapshot.kind = MessageKind::Snapshot;
  snapshot.symbol_rows = opening_rows();
  snapshot.symbol_count = kSymbols;
  apply_message(app, snapshot);
}

// One update as the feed task applies it (the records refilled as a parse would, then
// applied), 50 a second of simulated time. Arg: 0 applies the rows without any alerts code (the
// client as it was before alerts), 1 as apply_ws_message does with alerts off, 2 with them on,
// 3 with them on and a four-condition scan in force.
void BM_ApplyUpdate500(benchmark::State& state) {
  App app(50);
  load_market(app);
  const int mode = static_cast<int>(state.range(0));
  set_alerts(app, mode >= 2);
  if (mode == 3) set_scan(app, *parse_scan("last 2-20 rvol>=2 float<20M chg>1"));
  WsMessage update;
  update.kind = MessageKind::Update;
  update.symbol_rows.resize(kUpdateRows);
  update.symbol_count = kUpdateRows;
  SteadyTime now = SteadyTime{} + 1h;
  int first = 0;
  int round = 1;
  for (auto _ : state) {
    for (int r = 0; r < kUpdateRows; ++r) fill(update.symbol_rows[r], first + r, round);
    first += kUpdateRows;
    if (first == kSymbols) {
      first = 0;
      ++round;
    }
    now += kUpdateGap;
    // As apply_ws_message: the clock text only while alerts are on.
    if (mode == 0) {
      apply_message(app, update);
    } else if (app.alerts_on) {
      apply_message(app, update, AlertTime{now, local_time_text(std::chrono::system_clock::now())});
    } else {
      apply_message(app, update);
    }
    benchmark::DoNotOptimize(app.symbols.version());
  }
  state.counters["alerts_raised"] = static_cast<double>(app.alerts.version());
  state.counters["simulated_s"] =
      static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(now - (SteadyTime{} + 1h)).count());
}
BENCHMARK(BM_ApplyUpdate500)->ArgName("alerts")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The top-rows check after each frame that drew a table view: ten symbols compared with the
// last ten, one of them new every frame (held back by its cooldown after the first minute).
void BM_TopRowsCheck(benchmark::State& state) {
  App app(50);
  load_market(app);
  set_alerts(app, true);
  std::vector<ShownTop> shown{ShownTop{0, "", app.symbols.version(), {}}};
  for (int i = 0; i < 10; ++i) shown[0].syms.push_back(sym_of(i));
  SteadyTime now = SteadyTime{} + 1h;
  int next = 10;
  for (auto _ : state) {
    shown[0].syms[static_cast<std::size_t>(next % 10)] = sym_of(next % kSymbols);
    ++next;
    now += 20ms;
    benchmark::DoNotOptimize(check_shown_top(app, shown, AlertTime{now, "09:30:00"}));
    benchmark::DoNotOptimize(app.alerts.take_bell(now));
  }
}
BENCHMARK(BM_TopRowsCheck)->Unit(benchmark::kNanosecond);

// The work alerts add to a frame of a table view, alone (a frame's own cost hides it): the
// highlight lookup of each table row on screen (the 50 rows of a 200x60 screen, a few of them
// highlighted) and the first 10 symbols handed on for the top-rows check.
void BM_FrameAlertMarks(benchmark::State& state) {
  App app(50);
  load_market(app);
  set_alerts(app, true);
  const SteadyTime now = SteadyTime{} + 1h;
  const std::vector<SymbolRow> rows = get_rows(app, app.pane());
  for (std::size_t i = 0; i < 5; ++i) {
    SymbolRow higher = rows[i * 7];
    higher.hodc += 1;
    app.alerts.check_new_high(app.symbols.id_of(higher.sym).value(), rows[i * 7], higher, AlertTime{now, "09:30:00"});
  }
  for (auto _ : state) {
    std::size_t reversed = 0;
    for (const SymbolRow& row : rows) reversed += row_highlighted(app, row.sym, now + 1s) ? 1 : 0;
    std::vector<ShownTop> shown;
    ShownTop& top = shown.emplace_back(ShownTop{app.pane().tab, app.pane().search, app.symbols.version(), {}});
    for (std::size_t i = 0; i < rows.size() && i < kTopRows; ++i) top.syms.push_back(rows[i].sym);
    benchmark::DoNotOptimize(reversed);
    benchmark::DoNotOptimize(shown);
  }
}
BENCHMARK(BM_FrameAlertMarks)->Unit(benchmark::kNanosecond);

// A frame of the volume view on 200x60 after one row changed. Arg: 0 drawn as before alerts
// (no top rows asked for), 1 as the loop draws it with alerts off (top rows asked for), 2 with
// alerts on, a few rows reversed and a border text.
void BM_FrameWithAlerts(benchmark::State& state) {
  auto shared = make_shared_state(50);
  App& app = shared->app;
  load_market(app);
  const SteadyTime now = SteadyTime{} + 1h;
  const int mode = static_cast<int>(state.range(0));
  if (mode == 2) {
    set_alerts(app, true);
    for (const SymbolRow& row : get_rows(app, app.pane())) {
      SymbolRow higher = row;
      higher.hodc += 1;
      app.alerts.check_new_high(app.symbols.id_of(row.sym).value(), row, higher, AlertTime{now, "09:30:00"});
      if (app.alerts.log().size() == 5) break;
    }
  }
  term::Buffer frame = term::Buffer::empty(term::Rect{0, 0, 200, 60});
  SymbolRow changed = app.symbols.row(0);
  for (auto _ : state) {
    changed.vol += 1;
    app.symbols.update_rows(std::span(&changed, 1));
    frame.reset();
    std::vector<ShownTop> shown;
    ui::render_screen_locked(app, frame, now + 1s, mode == 0 ? nullptr : &shown);
    benchmark::DoNotOptimize(shown);
    benchmark::DoNotOptimize(frame.cells().data());
  }
}
BENCHMARK(BM_FrameWithAlerts)->ArgName("alerts")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
