// libFuzzer target for the terminal input decoder: arbitrary bytes, read sizes and pauses.
//
// Build and run (from the repository root):
//   mkdir -p build-fuzz fuzz-out/input_decoder
//   clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//     src/term/input_decoder.cpp src/term/escape_sequence.cpp src/term/mouse_report.cpp \
//     src/term/osc_string.cpp src/term/event.cpp fuzz/input_decoder_fuzz.cpp \
//     -o build-fuzz/input_decoder_fuzz
//   ./build-fuzz/input_decoder_fuzz -max_total_time=60 fuzz-out/input_decoder
//
// Checked on every input:
// - decode() always makes progress: NeedMore only while more bytes may come, never more
//   bytes used or dropped than given, never zero;
// - its answer for a prefix stands once it is not NeedMore (more bytes never change it);
// - events are well formed (characters are Unicode scalar values, pastes within the cap,
//   cursor reports on rows from 2);
// - InputDecoder gives the same events whether the bytes come in one read or many;
// - with pauses between reads, everything buffered resolves by the decoder's deadline.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "term/input_decoder.hpp"

namespace {

using term::DecodeResult;
using term::Decoded;
using term::Event;
using term::InputDecoder;
using term::Invalid;
using term::NeedMore;
using Clock = InputDecoder::Clock;

void check(bool condition) {
  if (!condition) std::abort();
}

void check_event(const Event& event) {
  if (const auto* key = std::get_if<term::KeyEvent>(&event)) {
    if (key->code == term::KeyCode::Char) {
      check(key->ch <= 0x10FFFF && (key->ch < 0xD800 || key->ch > 0xDFFF));
    }
    if (key->code == term::KeyCode::F) check(key->f >= 1 && key->f <= 12);
    check(key->state == 0);
  }
  if (const auto* paste = std::get_if<term::PasteEvent>(&event)) {
    check(paste->text.size() <= term::kMaxPasteBytes);
  }
  if (const auto* report = std::get_if<term::CursorPositionEvent>(&event)) {
    check(report->row >= 2 && report->column >= 1);
  }
}

void check_result(const DecodeResult& result, std::string_view bytes, bool more) {
  if (std::holds_alternative<NeedMore>(result)) {
    check(more || bytes.empty());
  } else if (const auto* invalid = std::get_if<Invalid>(&result)) {
    check(invalid->drop >= 1 && invalid->drop <= bytes.size());
  } else {
    const auto& decoded = std::get<Decoded>(result);
    check(decoded.used >= 1 && decoded.used <= bytes.size());
    check_event(decoded.event);
  }
}

// decode() on the input and every prefix of its start.
void check_decode(std::string_view bytes) {
  const DecodeResult whole = term::decode(bytes, true);
  check_result(whole, bytes, true);
  check_result(term::decode(bytes, false), bytes, false);
  const std::size_t limit = std::min<std::size_t>(bytes.size(), 300);
  for (std::size_t n = 1; n < limit; ++n) {
    const std::string_view prefix = bytes.substr(0, n);
    const DecodeResult partial = term::decode(prefix, true);
    check_result(partial, prefix, true);
    check_result(term::decode(prefix, false), prefix, false);
    if (!std::holds_alternative<NeedMore>(partial)) check(partial == whole);
  }
}

std::vector<Event> drain(InputDecoder& decoder, Clock::time_point now) {
  std::vector<Event> events;
  while (auto event = decoder.next(now)) events.push_back(std::move(*event));
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte steers read sizes and pauses; the rest is the terminal's output.
  const std::uint8_t steer = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  check_decode(bytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b') check_decode(bytes.substr(i));
  }

  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
  const auto flush_at = t0 + term::kPasteTimeout;

  // One read versus reads of varying size, no time passing: the same events.
  InputDecoder whole;
  whole.feed(bytes, t0);
  std::vector<Event> expected = drain(whole, t0);
  for (auto& e : drain(whole, flush_at)) expected.push_back(std::move(e));
  check(whole.buffered() == 0 && !whole.deadline());

  InputDecoder chunked;
  std::vector<Event> got;
  std::size_t step = steer % 7 + 1;
  for (std::size_t i = 0; i < bytes.size(); i += step, step = step % 5 + 1) {
    chunked.feed(bytes.substr(i, step), t0);
    for (auto& e : drain(chunked, t0)) got.push_back(std::move(e));
  }
  for (auto& e : drain(chunked, flush_at)) got.push_back(std::move(e));
  check(chunked.buffered() == 0 && !chunked.deadline());
  check(got == expected);

  // Pauses between reads, some longer than the timeouts, sometimes without asking in between.
  InputDecoder timed;
  Clock::time_point now = t0;
  std::size_t i = 0;
  unsigned state = steer;
  while (i < bytes.size()) {
    state = state * 1103515245u + 12345u;
    const std::size_t n = (state >> 8) % 9 + 1;
    const auto pause = std::chrono::milliseconds((state >> 16) % 3 == 0 ? (state >> 4) % 1200 : 1);
    timed.feed(bytes.substr(i, n), now);
    i += n;
    if ((state >> 20) % 2 == 0) {
      for (const auto& e : drain(timed, now)) check_event(e);
      // Whatever still waits has a deadline, and reaching it resolves everything.
      check(timed.buffered() == 0 || timed.deadline().has_value());
    }
    now += pause;
  }
  for (const auto& e : drain(timed, now)) check_event(e);
  if (auto deadline = timed.deadline()) {
    for (const auto& e : drain(timed, std::max(now, *deadline))) check_event(e);
  }
  check(timed.buffered() == 0 && !timed.deadline());
  return 0;
}
