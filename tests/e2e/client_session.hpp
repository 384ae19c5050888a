#pragma once
// The real client in a tmux pane against the simulator: the steps the end-to-end tests share
// to start it, feed it their own rows and quit it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "e2e/tmux_session.hpp"
#include "support/feed_message.hpp"
#include "support/sim_process.hpp"

namespace e2e {

// The status texts of the summary panel's top border.
inline constexpr const char* kConnected = "● Connected";
inline constexpr const char* kDisconnected = "● Disconnected";

// The command line of the client pointed at sim's WebSocket port, with extra options appended.
std::string client_command(const tickerloom::test::SimProcess& sim, const std::string& extra = "");

// The client of client_command in a columns x rows pane.
std::unique_ptr<TmuxSession> start_client(const tickerloom::test::SimProcess& sim, const std::string& extra = "",
                                          int columns = 120, int rows = 30);

// Quits with q and expects a clean exit.
void quit(const TmuxSession& s);

// Milliseconds between two simulator lines.
long long ms_between(const tickerloom::test::SimLine& a, const tickerloom::test::SimLine& b);

using tickerloom::test::feed_message;

// A quiet simulator and the client connected to it in a 120x30 pane, for tests that send the
// rows they look at. A test's SetUp calls start_with; TearDown closes what a test left open
// (Escape) and quits.
class ClientOnQuietSim : public ::testing::Test {
 protected:
  // Starts both, sends rows as a snapshot and waits until the client counts them.
  void start_with(const std::vector<std::string>& rows);
  void TearDown() override;

  // Has the simulator send json as a text frame.
  void send(const std::string& json) { ASSERT_TRUE(sim_->command("text " + json)); }
  // Waits until the screen shows text.
  bool shows(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(3)) const {
    return s_->wait_for_text(text, timeout);
  }

  std::unique_ptr<tickerloom::test::SimProcess> sim_;
  std::unique_ptr<TmuxSession> s_;
};

}  // namespace e2e
