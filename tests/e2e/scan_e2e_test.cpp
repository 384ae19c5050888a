// The trader's own scan in the real client against the simulator, on rows the tests send
// themselves: typing it, an error shown and mended, the view narrowed with its note, recall,
// Esc keeping the scan, an empty Enter clearing it; alerts that follow the scan.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/tmux_session.hpp"
#include "support/sim_process.hpp"

namespace e2e {
namespace scan_e2e_test {

using namespace std::chrono_literals;
using tickerloom::test::kQuietMarket;
using tickerloom::test::SimProcess;

// Screen lines of a 160x40 pane: the summary's bottom border and the tab bar.
constexpr int kBorderRow = 5;
constexpr int kBarRow = 7;

class ScanE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = SimProcess::start(kQuietMarket);
    ASSERT_TRUE(sim_);
    const std::string url = "ws://127.0.0.1:" + std::to_string(sim_->port()) + "/scanner";
    s_ = std::make_unique<TmuxSession>(std::string(TICKERLOOM_BIN) + " --url " + url, 160, 40);
    ASSERT_TRUE(s_->wait_for_text("● Connected")) << s_->capture();
    // Two symbols priced far above the simulated market, the only ones a high price scan passes.
    ASSERT_TRUE(sim_->command("set ZZHA 95000 2000000"));
    ASSERT_TRUE(sim_->command("set ZZHB 96000 1000000"));
    ASSERT_TRUE(s_->wait_for_text("602 symbols", 5s)) << s_->capture();
  }

  void TearDown() override {
    if (!s_) return;
    escape();
    s_->send_keys({"q"});
    EXPECT_TRUE(s_->wait_for_exit(5s));
  }

  // A lone Esc: the next key waits until the decoder no longer takes the two for Alt and a key.
  void escape() const {
    s_->send_keys({"Escape"});
    std::this_thread::sleep_for(200ms);
  }

  // Types text at the scan prompt (already open).
  void type(const std::string& text) const { s_->send_text(text); }

  bool bar_shows(const std::string& text) const { return line_at(*s_, kBarRow).find(text) != std::string::npos; }

  // Whether a table row of sym is on screen.
  bool row_shown(const std::string& sym) const { return s_->capture().find("│ " + sym + " ") != std::string::npos; }

  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<TmuxSession> s_;
};

TEST_F(ScanE2E, TypedCorrectedAppliedRecalledKeptAndCleared) {
  ASSERT_TRUE(row_shown("ZZHA")) << s_->capture();
  s_->send_keys({"f"});
  ASSERT_TRUE(TmuxSession::wait_for([&] { return bar_shows("Scan: _"); }, 3s)) << line_at(*s_, kBarRow);
  type("last>=90000 flot<5");
  s_->send_keys({"Enter"});
  // The prompt stays open and says what is wrong; nothing is applied.
  ASSERT_TRUE(TmuxSession::wait_for([&] { return bar_shows("unknown field \"flot\""); }, 3s))
      << line_at(*s_, kBarRow);
  EXPECT_TRUE(bar_shows("Scan: last>=90000 flot<5_"));
  for (int i = 0; i < 7; ++i) s_->send_keys({"BSpace"});
  s_->send_keys({"Enter"});
  ASSERT_TRUE(TmuxSession::wait_for([&] { return bar_shows("Scan: last>=90000") && !bar_shows("_"); }, 3s))
      << line_at(*s_, kBarRow);
  // Only the two high-priced symbols pass.
  EXPECT_TRUE(row_shown("ZZHA") && row_shown("ZZHB")) << s_->capture();
  EXPECT_TRUE(TmuxSession::wait_for([&] { return s_->capture().find(" 1/2 ") != std::string::npos; }, 3s))
      << s_->capture();
  const std::string table = s_->capture();
  int rows = 0;
  for (std::size_t at = table.find("│ ZZH"); at != std::string::npos; at = table.find("│ ZZH", at + 1)) ++rows;
  EXPECT_EQ(rows, 2) << table;

  // Esc leaves the prompt and keeps the scan in force.
  s_->send_keys({"f"});
  type("last>=95500");
  escape();
  ASSERT_TRUE(TmuxSession::wait_for([&] { return bar_shows("Scan: last>=90000") && !bar_shows("_"); }, 3s))
      << line_at(*s_, kBarRow);
  EXPECT_TRUE(row_shown("ZZHA"));

  // Up brings back the scan applied before.
  s_->send_keys({"f"});
  s_->send_keys({"Up"});
  ASSERT_TRUE(TmuxSession::wait_for([&] { return bar_shows("Scan: last>=90000_"); }, 3s)) << line_at(*s_, kBarRow);
  escape();

  // An empty Enter clears the scan: the whole market is back.
  s_->send_keys({"f"});
  s_->send_keys({"Enter"});
  ASSERT_TRUE(TmuxSession::wait_for([&] { return !bar_shows("Scan:"); }, 3s)) << line_at(*s_, kBarRow);
  EXPECT_TRUE(TmuxSession::wait_for([&] { return s_->capture().find("/50") != std::string::npos; }, 3s))
      << s_->capture();
}

TEST_F(ScanE2E, AlertsFollowTheScan) {
  s_->send_keys({"a"});
  ASSERT_TRUE(s_->wait_for_text("alerts on", 3s)) << s_->capture();
  s_->send_keys({"f"});
  type("last>=90000");
  s_->send_keys({"Enter"});
  ASSERT_TRUE(TmuxSession::wait_for([&] { return bar_shows("Scan: last>=90000"); }, 3s)) << line_at(*s_, kBarRow);
  // Already passing when the scan was applied: no alert for entering.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(line_at(*s_, kBorderRow).find("enters scan"), std::string::npos) << line_at(*s_, kBorderRow);

  // A symbol outside the scan making new highs stays silent.
  ASSERT_TRUE(sim_->command("set ZZLO 5 1000"));
  ASSERT_TRUE(sim_->command("set ZZLO 6 1000"));
  ASSERT_TRUE(sim_->command("set ZZLO 7 1000"));
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(line_at(*s_, kBorderRow).find("ZZLO"), std::string::npos) << line_at(*s_, kBorderRow);

  // An update that pushes a symbol into the scan alerts once (it is a new high too).
  ASSERT_TRUE(sim_->command("set ZZLO 97000 1000"));
  ASSERT_TRUE(TmuxSession::wait_for([&] { return line_at(*s_, kBorderRow).find("ZZLO") != std::string::npos; }, 3s))
      << line_at(*s_, kBorderRow);
  ASSERT_TRUE(sim_->command("set ZZLO 97100 1000"));
  std::this_thread::sleep_for(500ms);
  s_->send_keys({"!"});
  ASSERT_TRUE(s_->wait_for_text("in scan", 3s)) << s_->capture();
  const std::string log = s_->capture();
  int entries = 0;
  for (std::size_t at = log.find("in scan"); at != std::string::npos; at = log.find("in scan", at + 1)) ++entries;
  EXPECT_EQ(entries, 1) << log;
  s_->send_keys({"!"});
}

}  // namespace scan_e2e_test
}  // namespace e2e
