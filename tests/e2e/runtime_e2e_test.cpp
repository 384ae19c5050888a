// The real client in tmux against the feed simulator: the threads it runs, and the page the
// keys move by once the terminal is resized.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/client_session.hpp"

namespace e2e {
namespace runtime_e2e_test {

using namespace std::chrono_literals;
using tickerloom::test::kQuietMarket;
using tickerloom::test::SimProcess;

// The threads of process pid, each as "TID NAME".
std::vector<std::string> threads_of(int pid) {
  std::vector<std::string> threads;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    threads.push_back(task.path().filename().string() + " " + name);
  }
  return threads;
}

// The main thread, the runtime's one worker for the feed task and Asio's thread for name
// lookups, whatever the number of cores; ThreadSanitizer's runtime adds a thread of its own.
#if defined(__SANITIZE_THREAD__)
constexpr std::size_t kMostThreads = 4;
#else
constexpr std::size_t kMostThreads = 3;
#endif

TEST(RuntimeE2E, AConnectedClientRunsOneThreadForItsFeed) {
  auto sim = SimProcess::start(kQuietMarket);
  ASSERT_TRUE(sim);
  auto s = start_client(*sim);
  ASSERT_TRUE(s->wait_for_text(kConnected)) << s->capture();
  const int pid = s->pid();
  ASSERT_GT(pid, 0);
  const std::vector<std::string> threads = threads_of(pid);
  EXPECT_LE(threads.size(), kMostThreads) << testing::PrintToString(threads);
  quit(*s);
}

// A page is the table's height on the screen as the last frame drew it: 29 rows on 40 lines
// (a page down from the top stops at the last page, row 22 of 50), 19 once the pane has 30.
TEST(RuntimeE2E, PageDownMovesByThePageOfTheResizedScreen) {
  auto sim = SimProcess::start(kQuietMarket);
  ASSERT_TRUE(sim);
  auto s = start_client(*sim, "", 120, 40);
  ASSERT_TRUE(s->wait_for_text(kConnected)) << s->capture();
  s->send_keys({"NPage"});
  ASSERT_TRUE(s->wait_for_text(" 22/50 ", 3s)) << s->capture();
  s->send_keys({"PPage"});
  ASSERT_TRUE(s->wait_for_text(" 1/50 ", 3s)) << s->capture();

  s->resize(120, 30);
  ASSERT_TRUE(TmuxSession::wait_for([&] { return line_at(*s, 28).find("PgDn") != std::string::npos; }, 3s))
      << s->capture();
  s->send_keys({"NPage"});
  EXPECT_TRUE(s->wait_for_text(" 20/50 ", 3s)) << s->capture();
  quit(*s);
}

}  // namespace runtime_e2e_test
}  // namespace e2e
