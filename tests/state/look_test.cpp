// The look's note: it shows from the key for exactly 3 s, and a second key starts it afresh.

#include "state/look.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace tickerloom {
namespace look_test {

using namespace std::chrono_literals;

const std::chrono::steady_clock::time_point kT0 = std::chrono::steady_clock::time_point{} + 100s;

TEST(Look, TheNoteShowsForThreeSecondsFromTheLastKey) {
  Look look;
  EXPECT_FALSE(look_note_shows(look, kT0));  // never before a key
  cycle_theme(look, kT0);
  const struct {
    std::chrono::milliseconds at;
    bool shows;
  } cases[] = {{0ms, true}, {2999ms, true}, {3000ms, false}, {60000ms, false}};
  for (const auto& c : cases) EXPECT_EQ(look_note_shows(look, kT0 + c.at), c.shows) << c.at.count();
  toggle_stripe_form(look, kT0 + 2s);
  EXPECT_TRUE(look_note_shows(look, kT0 + 4s));
  EXPECT_FALSE(look_note_shows(look, kT0 + 5s));
}

}  // namespace look_test
}  // namespace tickerloom
