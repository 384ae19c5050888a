#include "e2e/client_session.hpp"

#include <thread>

// Names stay qualified: this file shares a unity batch with the tests.
namespace e2e {

std::string client_command(const tickerloom::test::SimProcess& sim, const std::string& extra) {
  return std::string(TICKERLOOM_BIN) + " --url ws://127.0.0.1:" + std::to_string(sim.port()) + "/scanner" + extra;
}

std::unique_ptr<TmuxSession> start_client(const tickerloom::test::SimProcess& sim, const std::string& extra,
                                          int columns, int rows) {
  return std::make_unique<TmuxSession>(client_command(sim, extra), columns, rows);
}

void quit(const TmuxSession& s) {
  s.send_keys({"q"});
  ASSERT_TRUE(s.wait_for_exit(std::chrono::seconds(5)));
  EXPECT_EQ(s.exit_status(), 0);
}

long long ms_between(const tickerloom::test::SimLine& a, const tickerloom::test::SimLine& b) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(b.at - a.at).count();
}

void ClientOnQuietSim::start_with(const std::vector<std::string>& rows) {
  sim_ = tickerloom::test::SimProcess::start(tickerloom::test::kQuietMarket);
  ASSERT_TRUE(sim_);
  s_ = start_client(*sim_);
  ASSERT_TRUE(s_->wait_for_text(kConnected, std::chrono::seconds(10))) << s_->capture();
  send(feed_message("snapshot", rows));
  ASSERT_TRUE(s_->wait_for_text(std::to_string(rows.size()) + " symbols", std::chrono::seconds(3))) << s_->capture();
}

void ClientOnQuietSim::TearDown() {
  if (!s_) return;
  s_->send_keys({"Escape"});  // closes an overlay a test left open
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // so that the q is not read as Alt+q with it
  quit(*s_);
}

}  // namespace e2e
