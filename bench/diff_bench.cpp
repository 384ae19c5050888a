// The diff writer on a 200x60 frame: unchanged, one changed row, full repaint.

#include <string>

#include <benchmark/benchmark.h>

#include "term/buffer.hpp"
#include "term/diff.hpp"
#include "term/style.hpp"

namespace {

constexpr std::uint16_t kWidth = 200;
constexpr std::uint16_t kHeight = 60;

// A screen like a table: columns of coloured text on striped rows. Frames of different
// seeds differ in every cell.
term::Buffer frame(char seed) {
  term::Buffer buf = term::Buffer::empty(term::Rect{0, 0, kWidth, kHeight});
  const term::Style stripe = term::Style().bg(term::Color::rgb(20, 20, 28));
  for (std::uint16_t y = 0; y < kHeight; ++y) {
    if (y % 2 == 1) buf.set_style(term::Rect{0, y, kWidth, 1}, stripe);
    std::uint16_t x = 0;
    int column = 0;
    while (x < kWidth) {
      std::string text(7, static_cast<char>('A' + (seed + y + column) % 26));
      const term::Style style = column % 3 == 0   ? term::Style().fg(term::colors::white).bold()
                                : column % 3 == 1 ? term::Style().fg(term::colors::green)
                                                  : term::Style();
      x = buf.set_stringn(x, y, text, 7, style);
      x = buf.set_string(x, y, seed % 2 == 0 ? " " : "|");
      ++column;
    }
  }
  return buf;
}

// Times the diff from prev to next and reports its size; returns the bytes.
std::string run_diff(benchmark::State& state, const term::Buffer& prev, const term::Buffer& next) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    term::append_diff(prev, next, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  return out;
}

void BM_DiffUnchanged(benchmark::State& state) {
  const term::Buffer prev = frame(0);
  const term::Buffer next = frame(0);
  if (!run_diff(state, prev, next).empty()) state.SkipWithError("an unchanged frame produced bytes");
}
BENCHMARK(BM_DiffUnchanged);

void BM_DiffOneRow(benchmark::State& state) {
  const term::Buffer prev = frame(0);
  term::Buffer next = frame(0);
  next.set_string(0, 30, std::string(kWidth, '#'), term::Style().fg(term::colors::yellow));
  run_diff(state, prev, next);
}
BENCHMARK(BM_DiffOneRow);

void BM_DiffFullRepaint(benchmark::State& state) {
  const term::Buffer prev = frame(0);
  const term::Buffer next = frame(1);  // every cell differs
  run_diff(state, prev, next);
}
BENCHMARK(BM_DiffFullRepaint);

void BM_FullWriteAfterClear(benchmark::State& state) {
  const term::Buffer next = frame(0);
  std::string out;
  for (auto _ : state) {
    out.clear();
    term::append_full(next, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_FullWriteAfterClear);

// Drawing the frame itself, for scale against the diff.
void BM_RenderFrame(benchmark::State& state) {
  for (auto _ : state) {
    term::Buffer buf = frame(0);
    benchmark::DoNotOptimize(buf.cells().data());
  }
}
BENCHMARK(BM_RenderFrame);

}  // namespace
