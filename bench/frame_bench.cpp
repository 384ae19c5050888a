// Building a whole frame (summary + scanner panel) on a 200x60 terminal, and on 300x80 with the
// panel in one or three panes, and the bytes the diff writer sends when one row's price changes.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "state/app.hpp"
#include "state/panes.hpp"
#include "state/summary.hpp"
#include "state/views.hpp"
#include "term/buffer.hpp"
#include "term/diff.hpp"
#include "term/terminal.hpp"
#include "ui/frame.hpp"
#include "ui/pane_layout.hpp"
#include "ui/screen.hpp"
#include "ui/theme.hpp"

namespace {

constexpr std::uint16_t kWidth = 200;
constexpr std::uint16_t kHeight = 60;

const char* const kSectors[] = {"Technology",
                                "Energy",
                                "Utilities",
                                "Financials",
                                "Health Care",
                                "Materials",
                                "Industrials",
                                "Real Estate",
                                "Consumer Discretionary",
                                "Consumer Staples",
                                "Communication Services"};

// A market of n symbols with every field filled and varied, like a live snapshot.
std::shared_ptr<tickerloom::Shared> market(int n, std::size_t tab) {
  auto shared = tickerloom::make_shared_state(50);
  tickerloom::App& app = shared->app;
  app.connected = true;
  app.pane().tab = tab;
  for (int i = 0; i < n; ++i) {
    tickerloom::SymbolRow row;
    char sym[16];
    std::snprintf(sym, sizeof sym, "S%05d", i);
    row.sym = sym;
    row.name = std::string("Company ") + sym + " Holdings";
    row.last = 1.0 + (i * 37 % 5000) / 10.0;
    row.chg = ((i * 53) % 2001 - 1000) / 100.0;
    row.vol = (i * 7919LL) % 50'000'000;
    row.rvol = (i % 50) / 10.0;
    row.gap = ((i * 29) % 601 - 300) / 100.0;
    row.hod = row.last * 1.02;
    row.hodc = static_cast<std::uint32_t>(i % 13 == 0 ? i % 9 : 0);
    row.dvol = row.last * static_cast<double>(row.vol);
    row.sector = kSectors[i % 11];
    row.tc = i * 11 % 90'000;
    row.vpm = i * 13 % 400'000;
    app.symbols.update_rows(std::span(&row, 1));
  }
  app.ah_rows.resize(40);
  for (int i = 0; i < 40; ++i) {
    app.ah_rows[i].sym = "AH" + std::to_string(i);
    app.ah_rows[i].last = 2.0 + i;
    app.ah_rows[i].prev = 1.5 + i;
    app.ah_rows[i].chg = 1.0 + i;
  }
  return shared;
}

// One frame as the UI loop builds it: a reset buffer, then the screen under the lock.
void BM_Frame(benchmark::State& state) {
  auto shared = market(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  term::Buffer frame = term::Buffer::empty(term::Rect{0, 0, kWidth, kHeight});
  for (auto _ : state) {
    frame.reset();
    tickerloom::ui::render_screen(*shared, frame, tickerloom::SteadyTime{});
    benchmark::DoNotOptimize(frame.cells().data());
  }
}
// Whole frames of shared into frame, each after one row changed, so that nothing remembered
// can be reused.
void frames_after_updates(benchmark::State& state, tickerloom::Shared& shared, term::Buffer& frame) {
  tickerloom::SymbolRow row = shared.app.symbols.row(0);
  const auto now = std::chrono::steady_clock::now();
  for (auto _ : state) {
    row.vol += 1;
    shared.app.symbols.update_rows(std::span(&row, 1));
    frame.reset();
    tickerloom::ui::render_screen(shared, frame, now);
    benchmark::DoNotOptimize(frame.cells().data());
  }
}

// A frame after a message changed one row each time, so nothing remembered can be reused.
void BM_FrameAfterUpdate(benchmark::State& state) {
  auto shared = market(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  term::Buffer frame = term::Buffer::empty(term::Rect{0, 0, kWidth, kHeight});
  frames_after_updates(state, *shared, frame);
}
BENCHMARK(BM_FrameAfterUpdate)
    ->ArgNames({"symbols", "tab"})
    ->Args({10000, 0})
    ->Args({10000, 7})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_Frame)
    ->ArgNames({"symbols", "tab"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 3})
    ->Args({10000, 7})
    ->Args({10000, 8})
    ->Unit(benchmark::kMicrosecond);

// The layout of arg panes: one pane, or three side by side.
tickerloom::PaneLayout panes_layout(std::int64_t panes) {
  return panes == 3 ? tickerloom::PaneLayout::ThreeSideBySide : tickerloom::PaneLayout::One;
}

// A whole frame on 300x80 at 10,000 symbols after one row changed, with the table panel in
// one pane (the volume view) or in three (volume, gainers, losers): each pane's rows are
// selected, formatted and drawn.
void BM_FramePanes(benchmark::State& state) {
  auto shared = market(10000, 0);
  tickerloom::set_layout(shared->app, panes_layout(state.range(0)));
  term::Buffer frame = term::Buffer::empty(term::Rect{0, 0, 300, 80});
  if (!tickerloom::ui::layout_fits(shared->app.layout, frame.area())) state.SkipWithError("the layout does not fit");
  frames_after_updates(state, *shared, frame);
}
BENCHMARK(BM_FramePanes)->ArgName("panes")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// Frames as the program's loop draws them, onto a terminal writing to /dev/null: with nothing
// changed since the frame before (arg 0), and with only the feed's age ticking (arg 1).
void BM_LoopFrame(benchmark::State& state) {
  auto shared = market(10000, 0);
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto terminal = term::Terminal::create(null_fd, [] { return Result<term::Size>(term::Size{kWidth, kHeight}); });
  if (!terminal) {
    state.SkipWithError("no terminal");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  shared->app.last_message_at = start;
  tickerloom::ui::FrameMemo memo;
  auto now = start;
  (void)tickerloom::ui::draw_frame(*terminal, *shared, memo, now);
  const bool ticking = state.range(0) == 1;
  for (auto _ : state) {
    if (ticking) now += std::chrono::milliseconds(100);
    if (!tickerloom::ui::draw_frame(*terminal, *shared, memo, now)) state.SkipWithError("write failed");
  }
  ::close(null_fd);
}
BENCHMARK(BM_LoopFrame)->ArgName("age_ticks")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The market open as the loop sees it: before each frame an update of 500 of the 10,000 rows
// with new prices and volumes (outside the timing), so the Volume view re-orders and most
// cells change; then the whole frame onto a terminal of columns x rows, in one or three panes,
// writing to /dev/null. Reports the bytes a frame writes.
void BM_OpenFrame(benchmark::State& state) {
  const auto columns = static_cast<std::uint16_t>(state.range(0));
  const auto rows = static_cast<std::uint16_t>(state.range(1));
  auto shared = market(10000, 0);
  tickerloom::set_layout(shared->app, panes_layout(state.range(2)));
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto terminal =
      term::Terminal::create(null_fd, [=] { return Result<term::Size>(term::Size{columns, rows}); });
  if (!terminal) {
    state.SkipWithError("no terminal");
    return;
  }
  std::vector<tickerloom::SymbolRow> batch;
  for (int i = 0; i < 500; ++i) batch.push_back(shared->app.symbols.row(static_cast<std::size_t>(i) * 20));
  tickerloom::ui::FrameMemo memo;
  const auto now = std::chrono::steady_clock::now();
  shared->app.last_message_at = now;
  std::int64_t step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++step;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      batch[i].vol += (static_cast<std::int64_t>(i) * 7919 + step * 104729) % 40'000'000;
      batch[i].last += 0.01;
    }
    shared->app.symbols.update_rows(batch);
    state.ResumeTiming();
    if (!tickerloom::ui::draw_frame(*terminal, *shared, memo, now)) state.SkipWithError("write failed");
  }
  ::close(null_fd);
}
BENCHMARK(BM_OpenFrame)
    ->ArgNames({"columns", "rows", "panes"})
    ->Args({200, 60, 1})
    ->Args({400, 120, 1})
    ->Args({300, 80, 3})
    ->Unit(benchmark::kMicrosecond);

// A whole frame of 400x120 as BM_Frame builds it, in a look: the default (0), whose cells the
// look's pass never visits, the light theme (1), the light theme with ASCII lines (2), and the
// plain theme (3).
void BM_FrameLook(benchmark::State& state) {
  auto shared = market(10000, 0);
  tickerloom::Look& look = shared->app.look;
  const auto kind = state.range(0);
  look.theme = kind == 0 ? tickerloom::Theme::Dark : kind == 3 ? tickerloom::Theme::Plain : tickerloom::Theme::Light;
  look.ascii_lines = kind == 2;
  term::Buffer frame = term::Buffer::empty(term::Rect{0, 0, 400, 120});
  for (auto _ : state) {
    frame.reset();
    tickerloom::ui::render_screen(*shared, frame, tickerloom::SteadyTime{});
    benchmark::DoNotOptimize(frame.cells().data());
  }
}
BENCHMARK(BM_FrameLook)->ArgName("look")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The look's pass alone over a drawn 400x120 frame, in the same looks.
void BM_LookPass(benchmark::State& state) {
  auto shared = market(10000, 0);
  term::Buffer drawn = term::Buffer::empty(term::Rect{0, 0, 400, 120});
  tickerloom::ui::render_screen(*shared, drawn, tickerloom::SteadyTime{});
  tickerloom::Look look;
  const auto kind = state.range(0);
  look.theme = kind == 0 ? tickerloom::Theme::Dark : kind == 3 ? tickerloom::Theme::Plain : tickerloom::Theme::Light;
  look.ascii_lines = kind == 2;
  term::Buffer frame = drawn;
  for (auto _ : state) {
    state.PauseTiming();
    frame = drawn;
    state.ResumeTiming();
    tickerloom::ui::apply_look(look, frame, 0, 120);
    benchmark::DoNotOptimize(frame.cells().data());
  }
}
BENCHMARK(BM_LookPass)->ArgName("look")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The parts of a frame at 10,000 symbols: the summary's aggregates and the view's rows.
void BM_Summarize(benchmark::State& state) {
  auto shared = market(static_cast<int>(state.range(0)), 0);
  for (auto _ : state) benchmark::DoNotOptimize(tickerloom::summarize(shared->app.symbols));
}
BENCHMARK(BM_Summarize)->ArgName("symbols")->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_GetRows(benchmark::State& state) {
  auto shared = market(static_cast<int>(state.range(0)), 0);
  for (auto _ : state) benchmark::DoNotOptimize(tickerloom::get_rows(shared->app, shared->app.pane()));
}
BENCHMARK(BM_GetRows)->ArgName("symbols")->Arg(10000)->Unit(benchmark::kMicrosecond);

// Two frames that differ in the price of the top row of the volume view (its order and the
// summary stay the same); reports the bytes and the changed cells.
void BM_DiffOnePriceChange(benchmark::State& state) {
  auto shared = market(static_cast<int>(state.range(0)), 0);
  term::Buffer before = term::Buffer::empty(term::Rect{0, 0, kWidth, kHeight});
  tickerloom::ui::render_screen(*shared, before, tickerloom::SteadyTime{});

  // The largest volume leads the view; raise its price by a cent.
  tickerloom::SymbolRow raised = tickerloom::get_rows(shared->app, shared->app.pane()).front();
  raised.last += 0.01;
  shared->app.symbols.update_rows(std::span(&raised, 1));
  term::Buffer after = term::Buffer::empty(term::Rect{0, 0, kWidth, kHeight});
  tickerloom::ui::render_screen(*shared, after, tickerloom::SteadyTime{});

  std::size_t changed = 0;
  for (std::size_t i = 0; i < before.cells().size(); ++i) changed += before.cells()[i] == after.cells()[i] ? 0 : 1;
  std::string out;
  for (auto _ : state) {
    out.clear();
    term::append_diff(before, after, out);
    benchmark::DoNotOptimize(out.data());
  }
  if (changed == 0) state.SkipWithError("the price change did not reach the screen");
  state.counters["cells"] = static_cast<double>(changed);
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_DiffOnePriceChange)->ArgName("symbols")->Arg(10000);

}  // namespace
