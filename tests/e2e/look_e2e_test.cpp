// The look keys in the real client: t cycles dark, light, colour-blind, plain and back to dark,
// naming each theme on the tab bar for 3 s; T turns the stripe to the 256-colour palette. tmux
// keeps the colours the client sent, so the styled screen shows each theme's.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/client_session.hpp"

namespace e2e {
namespace look_e2e_test {

using namespace std::chrono_literals;

// A rise, a fall and a third row, so that one row carries the stripe.
const std::vector<std::string> kRows = {
    R"({"sym":"UPUP","last":10.0,"chg":2.5,"vol":3000,"hod":10,"hodc":0,"dvol":30000,"tc":1,"vpm":1})",
    R"({"sym":"DOWN","last":20.0,"chg":-1.5,"vol":2000,"hod":21,"hodc":0,"dvol":40000,"tc":1,"vpm":1})",
    R"({"sym":"FLAT","last":30.0,"chg":0.0,"vol":1000,"hod":30,"hodc":0,"dvol":30000,"tc":1,"vpm":1})",
};

class LookE2E : public ClientOnQuietSim {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start_with(kRows)); }

  // Waits until the styled screen holds every piece.
  bool styled_shows(const std::vector<std::string>& pieces) const {
    return TmuxSession::wait_for(
        [&] {
          const std::string screen = s_->capture(true);
          for (const std::string& piece : pieces) {
            if (screen.find(piece) == std::string::npos) return false;
          }
          return true;
        },
        3s);
  }
};

TEST_F(LookE2E, TAndUpperTCycleTheThemesAndTheStripeWithANoteThatGoes) {
  // Dark: the selected tab black on white, a rise green, the stripe 24-bit.
  ASSERT_TRUE(styled_shows({"48;5;15m[1:Volume]", "48;2;20;20;28"})) << s_->capture(true);

  s_->send_keys({"t"});
  ASSERT_TRUE(shows("Theme: light")) << s_->capture();
  // White on black, the light stripe, the light theme's green.
  EXPECT_TRUE(styled_shows({"48;5;16m[1:Volume]", "48;2;232;232;238", "38;5;28m"})) << s_->capture(true);
  EXPECT_EQ(s_->capture(true).find("48;2;20;20;28"), std::string::npos);
  // The note goes after 3 s; the theme stays.
  EXPECT_TRUE(TmuxSession::wait_for([&] { return s_->capture().find("Theme:") == std::string::npos; }, 5s))
      << s_->capture();
  EXPECT_TRUE(styled_shows({"48;5;16m[1:Volume]"})) << s_->capture(true);

  s_->send_keys({"T"});
  ASSERT_TRUE(shows("Theme: light, 256 colours")) << s_->capture();
  EXPECT_TRUE(styled_shows({"48;5;255m"})) << s_->capture(true);
  EXPECT_EQ(s_->capture(true).find("48;2;232;232;238"), std::string::npos);

  s_->send_keys({"t"});
  ASSERT_TRUE(shows("Theme: colour-blind, 256 colours")) << s_->capture();
  // Blue for the rise, orange for the fall, the dark stripe from the palette.
  EXPECT_TRUE(styled_shows({"38;5;33m", "38;5;208m", "48;5;233m", "48;5;15m[1:Volume]"})) << s_->capture(true);

  s_->send_keys({"t"});
  ASSERT_TRUE(shows("Theme: plain, 256 colours")) << s_->capture();
  // No colour: arrows before the changes, the selected tab in reverse video.
  EXPECT_TRUE(shows("▲  +2.5%")) << s_->capture();
  EXPECT_TRUE(shows("▼  -1.5%")) << s_->capture();
  EXPECT_EQ(s_->capture(true).find("38;5;"), std::string::npos) << s_->capture(true);

  s_->send_keys({"T", "t"});
  ASSERT_TRUE(shows("Theme: dark")) << s_->capture();
  EXPECT_TRUE(styled_shows({"48;5;15m[1:Volume]", "48;2;20;20;28"})) << s_->capture(true);
}

// tmux answers a pane's background query from its window style: the client started in a
// window styled light picks the light theme by itself, one styled dark keeps the dark one.
TEST(LookStartE2E, TheBackgroundTheTerminalAnswersChoosesTheTheme) {
  const auto sim = tickerloom::test::SimProcess::start(tickerloom::test::kQuietMarket);
  ASSERT_TRUE(sim);
  struct Case {
    const char* style;
    const char* selected_tab;  // how the selected tab's label is drawn
  };
  const Case cases[] = {
      {"bg=#f0f0f0", "48;5;16m[1:Volume]"},  // light: white on black
      {"bg=#101010", "48;5;15m[1:Volume]"},  // dark: black on white, as without an answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // The client starts once the window has its style, so its first query is answered from it.
    const std::string gate = "/tmp/tickerloom-look-" + std::to_string(::getpid()) + ".go";
    const auto s = std::make_unique<TmuxSession>(
        "while [ ! -e " + gate + " ]; do sleep 0.01; done; rm -f " + gate + "; " + client_command(*sim), 120, 30);
    s->set_window_option("window-style", c.style);
    std::FILE* f = std::fopen(gate.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_TRUE(s->wait_for_text(kConnected)) << s->capture();
    EXPECT_TRUE(TmuxSession::wait_for([&] { return s->capture(true).find(c.selected_tab) != std::string::npos; }, 3s))
        << s->capture(true);
    // Chosen by the answer, not by the user: no note names it.
    EXPECT_EQ(s->capture().find("Theme:"), std::string::npos);
    quit(*s);
  }
}

}  // namespace look_e2e_test
}  // namespace e2e
