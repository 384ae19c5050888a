#pragma once
// Helpers for the input decoder tests: event builders and "decode these bytes" runners.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "term/input_decoder.hpp"

namespace term::testing {

using Clock = InputDecoder::Clock;
using namespace std::chrono_literals;

// An arbitrary start time for tests.
inline const Clock::time_point t0 = Clock::time_point{} + 1h;

inline Event key(KeyCode code, std::uint8_t mods = kNoModifier) { return code_key(code, mods); }
inline Event ch(char32_t c, std::uint8_t mods = kNoModifier) { return char_key(c, mods); }
inline Event fkey(std::uint8_t n, std::uint8_t mods = kNoModifier) {
  KeyEvent e = code_key(KeyCode::F, mods);
  e.f = n;
  return e;
}
inline Event mouse(MouseKind kind, MouseButton button, std::uint16_t column, std::uint16_t row,
                   std::uint8_t mods = kNoModifier) {
  return MouseEvent{kind, button, column, row, mods};
}

// Every event in `bytes` fed at once: first those complete at once, then those that only a
// timeout completes. Fails the test if bytes stay buffered.
inline std::vector<Event> decode_all(std::string_view bytes) {
  InputDecoder decoder;
  decoder.feed(bytes, t0);
  std::vector<Event> events;
  while (auto e = decoder.next(t0)) events.push_back(*e);
  const auto later = t0 + kPasteTimeout;
  while (auto e = decoder.next(later)) events.push_back(*e);
  EXPECT_EQ(decoder.buffered(), 0u);
  EXPECT_FALSE(decoder.deadline().has_value());
  return events;
}

// The events of a list of chunks fed one after another at the same instant, then timed out.
inline std::vector<Event> decode_chunks(const std::vector<std::string_view>& chunks) {
  InputDecoder decoder;
  std::vector<Event> events;
  for (const auto chunk : chunks) {
    decoder.feed(chunk, t0);
    while (auto e = decoder.next(t0)) events.push_back(*e);
  }
  while (auto e = decoder.next(t0 + kPasteTimeout)) events.push_back(*e);
  EXPECT_EQ(decoder.buffered(), 0u);
  return events;
}

// Bytes and the events they decode to.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<Event> expected;
};

// Checks each case with decode_all.
inline void run_cases(const std::vector<DecodeCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_all(c.bytes), c.expected);
  }
}

}  // namespace term::testing
