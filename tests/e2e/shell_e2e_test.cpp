// The real client in tmux: terminal set-up, quitting, restoring, signals.

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/tmux_session.hpp"

namespace e2e {
namespace shell_e2e_test {

// A feed address nothing listens on, so the client never reaches the network.
const std::string kClient = std::string(TICKERLOOM_BIN) + " --url ws://127.0.0.1:9/ --quic-url quic://127.0.0.1:9";

// Whether the pane terminal's line settings (`stty -a`) have flag set ("icanon") or cleared
// ("-icanon").
bool tty_has(const TmuxSession& s, const std::string& flag) {
  // The stty error text goes into the same string, so if stty fails neither "icanon" nor "-icanon"
  // is found and the caller's check fails whichever form it asked for.
  const std::string settings = run("stty -a -F " + shell_quote(s.format("#{pane_tty}")) + " 2>&1");
  std::size_t at = 0;
  // Looks for the flag as a whole word, because names contain each other. In "-echo echoe", a
  // search for "echo" hits index 1, refused for the '-' before it, then index 6, refused for the
  // 'e' after it, so the result is false.
  while ((at = settings.find(flag, at)) != std::string::npos) {
    const bool starts = at == 0 || settings[at - 1] == ' ' || settings[at - 1] == '\n';
    const std::size_t end = at + flag.size();
    const bool ends = end == settings.size() || settings[end] == ' ' || settings[end] == '\n' ||
                      settings[end] == ';';
    if (starts && ends) return true;
    // Without this step the next find would return the same rejected hit forever.
    ++at;
  }
  return false;
}

// Raw mode: no line editing, no echo, no signal keys, no output processing.
const char* const kCookedFlags[] = {"icanon", "echo", "isig", "opost", "icrnl"};

// Reads each setting once, without polling, so call it only after started() has returned true.
void expect_full_screen(const TmuxSession& s) {
  for (const char* flag : kCookedFlags) EXPECT_TRUE(tty_has(s, std::string("-") + flag)) << flag;
  EXPECT_EQ(s.format("#{alternate_on}"), "1");
  // Any mouse mode on, all motion reported, and coordinates in SGR form, read together as one
  // string.
  EXPECT_EQ(s.format("#{mouse_any_flag}#{mouse_all_flag}#{mouse_sgr_flag}"), "111");
  EXPECT_EQ(s.format("#{cursor_flag}"), "0");
}

void expect_restored(const TmuxSession& s) {
  EXPECT_EQ(s.format("#{alternate_on}"), "0");
  EXPECT_EQ(s.format("#{mouse_any_flag}#{mouse_all_flag}#{mouse_sgr_flag}"), "000");
  EXPECT_EQ(s.format("#{cursor_flag}"), "1");
  for (const char* flag : kCookedFlags) EXPECT_TRUE(tty_has(s, flag)) << flag;
}

// The hidden cursor is the sign that the client has taken over the terminal. Keys or signals sent
// earlier could meet the shell's line settings instead, where Ctrl-C raises SIGINT.
bool started(const TmuxSession& s) {
  return TmuxSession::wait_for([&] { return s.format("#{cursor_flag}") == "0"; });
}

TEST(ShellE2E, QuitKeysRestoreTheTerminal) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
  };
  // With isig off, Ctrl-C reaches the client as an ordinary key, hence the exit status 0 below and
  // not 130.
  const Case cases[] = {{"q", {"q"}}, {"ctrl-c", {"C-c"}}, {"alt-q", {"M-q"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxSession s(kClient, 80, 24);
    ASSERT_TRUE(started(s));
    expect_full_screen(s);
    s.send_keys(c.keys);
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(s.exit_status(), 0);
    expect_restored(s);
  }
}

TEST(ShellE2E, OtherKeysDoNotQuit) {
  TmuxSession s(kClient, 80, 24);
  ASSERT_TRUE(started(s));
  s.send_keys({"c", "Q", "x", "Escape", "Down", "F5"});
  EXPECT_FALSE(s.wait_for_exit(std::chrono::milliseconds(500)));
  // Quitting now shows that the client was still reading keys, not merely hanging.
  s.send_keys({"q"});
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 0);
}

// Terminating signals exit with 128 + signal; fatal ones are raised again, which the
// shell reports the same way.
TEST(ShellE2E, SignalsRestoreTheTerminalAndEndWith128PlusSignal) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS}) {
    SCOPED_TRACE(sig);
    TmuxSession s(kClient, 80, 24);
    ASSERT_TRUE(started(s));
    expect_full_screen(s);
    ::kill(s.pid(), sig);
    ASSERT_TRUE(s.wait_for_exit());
    // On Linux SIGTERM is 15, so 143 is expected, and SIGSEGV is 11, so 139.
    EXPECT_EQ(s.exit_status(), 128 + sig);
    expect_restored(s);
  }
}

TEST(ShellE2E, TinyTerminalsDrawWithoutCrashing) {
  for (auto [w, h] : {std::pair{10, 3}, std::pair{20, 5}, std::pair{1, 1}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    TmuxSession s(kClient, w, h);
    ASSERT_TRUE(started(s));
    // Grows and shrinks back with no wait between: 1x1 becomes 8x5, then 1x1 again.
    s.resize(w + 7, h + 4);
    s.resize(w, h);
    // Enter ends the search that "/" opened; otherwise the q below would be typed into it as text.
    s.send_keys({"j", "Down", "NPage", "/", "a", "Enter"});
    EXPECT_FALSE(s.wait_for_exit(std::chrono::milliseconds(300)));
    s.send_keys({"q"});
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(s.exit_status(), 0);
  }
}

TEST(ShellE2E, HelpVersionAndBadOptionsLeaveTheTerminalAlone) {
  struct Case {
    const char* args;
    int status;
    const char* shows;
  };
  const Case cases[] = {
      {"--help", 0, "Usage: tickerloom [OPTIONS]"},
      {"--version", 0, "tickerloom 0.9.1 ("},
      {"--max-rows=-1", 2, "invalid digit found in string"},
      {"--bogus", 2, "unexpected argument '--bogus' found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    TmuxSession s(std::string(TICKERLOOM_BIN) + " " + c.args, 120, 30);
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(s.exit_status(), c.status);
    EXPECT_NE(s.capture().find(c.shows), std::string::npos) << s.capture();
    EXPECT_EQ(s.format("#{alternate_on}#{mouse_any_flag}#{cursor_flag}"), "001");
    // This capture keeps escape sequences, so finding none means the text was printed plain.
    EXPECT_EQ(s.capture(true).find("\x1b["), std::string::npos) << "styled output appeared";
  }
}

TEST(ShellE2E, ApiKeyIsNotReadableFromTheProcessList) {
  TmuxSession s(kClient + " --api-key=hunter2-SECRET", 80, 24);
  ASSERT_TRUE(started(s));
  std::ifstream cmdline("/proc/" + std::to_string(s.pid()) + "/cmdline");
  const std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  // Guards the next check, which an empty read of cmdline would also pass.
  EXPECT_NE(text.find("--api-key="), std::string::npos);
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  s.send_keys({"q"});
  ASSERT_TRUE(s.wait_for_exit());
}

const std::string kNeedsTerminal =
    "Error: tickerloom needs a terminal (standard input and output must be a terminal)\n";

TEST(ShellE2E, NoTerminalIsReportedWithStatusOneAndNothingOnStdout) {
  int status = 0;
  const std::string out = run(kClient + " </dev/null 2>/dev/null", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "");
  // The order of redirections matters: stderr is first joined to the captured output, then stdout
  // alone is discarded. Reversed, both would be lost.
  const std::string err = run(kClient + " </dev/null 2>&1 >/dev/null");
  EXPECT_EQ(err, kNeedsTerminal);
}

// Input from the terminal but output into a pipe: refused before the terminal is touched.
TEST(ShellE2E, OutputIntoAPipeIsRefusedLeavingTheTerminalAlone) {
  // The process id keeps test processes running at the same time from sharing these files.
  const std::string base = "/tmp/tickerloom-e2e-pipe-" + std::to_string(::getpid());
  // The braces make $? the client's status; the status of the whole pipeline would be that of cat.
  TmuxSession s("{ " + kClient + " 2>" + base + ".err; echo $? >" + base + ".status; } | cat >" + base + ".out", 80,
                24);
  ASSERT_TRUE(s.wait_for_exit());
  // Deletes the file after reading it, so each suffix can be read only once.
  const auto read = [&](const std::string& suffix) {
    std::ifstream in(base + suffix);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink((base + suffix).c_str());
    return text;
  };
  EXPECT_EQ(read(".status"), "1\n");
  EXPECT_EQ(read(".err"), kNeedsTerminal);
  EXPECT_EQ(read(".out"), "");
  expect_restored(s);
}

}  // namespace
}  // namespace e2e
