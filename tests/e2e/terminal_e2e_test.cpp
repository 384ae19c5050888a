// The real client in tmux and the terminal around it: Ctrl-L repaints a screen another program
// wrote over, Ctrl-Z hands the terminal to the shell and fg takes it back, leaving ends on a
// clean screen where the terminal has no alternate screen, and answers are never keys.

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tmux_session.hpp"

namespace e2e {
namespace terminal_e2e_test {

using namespace std::chrono_literals;

// A feed address nothing listens on: the screen stays as it is but for its retry countdown.
const std::string kClient = std::string(TICKERLOOM_BIN) + " --url ws://127.0.0.1:9/ --quic-url quic://127.0.0.1:9";
const char* const kTitle = "marrowtip Scanner";

// An interactive shell with job control (a client started straight on the pane's terminal is in
// an orphaned process group, which SIGTSTP never stops), with a prompt the tests know ("tl$ ",
// captured without its blank).
const std::string kPrompt = "tl$";
const std::string kShell = "env PS1='tl$ ' HISTFILE=/dev/null bash --norc --noprofile -i";

// The screen below its top line, whose retry countdown ticks.
std::vector<std::string> below_top(const TmuxSession& s) {
  std::vector<std::string> lines = screen_lines(s);
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

bool screen_contains(const TmuxSession& s, const std::string& text) {
  return s.capture().find(text) != std::string::npos;
}

// Whether the client has drawn its first frame (frames hide the cursor).
bool client_shown(const TmuxSession& s) {
  return TmuxSession::wait_for([&] { return s.format("#{cursor_flag}") == "0" && screen_contains(s, kTitle); });
}

// Writes bytes to the pane's terminal from outside, as another program would.
void scribble(const TmuxSession& s, const std::string& printf_format) {
  run("printf " + shell_quote(printf_format) + " > " + shell_quote(s.format("#{pane_tty}")));
}

// The process that the pane's shell started, and its state letter from /proc ('T': stopped).
int child_of(int parent) {
  int found = 0;
  TmuxSession::wait_for([&] {
    const std::string out = run("ps -o pid= --ppid " + std::to_string(parent));
    found = out.empty() ? 0 : std::stoi(out);
    return found != 0;
  });
  return found;
}
char process_state(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Starts the client from the pane's shell; returns its process id.
int start_from_shell(const TmuxSession& s) {
  EXPECT_TRUE(s.wait_for_text(kPrompt)) << s.capture();
  s.send_text(kClient);
  s.send_keys({"Enter"});
  EXPECT_TRUE(client_shown(s)) << s.capture();
  return child_of(s.pid());
}

// Whether the last line that is not blank is the shell's prompt.
bool prompt_last(const TmuxSession& s) {
  const std::vector<std::string> lines = screen_lines(s);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (!line->empty()) return *line == kPrompt;
  }
  return false;
}

TEST(TerminalE2E, CtrlLRepaintsAScreenWrittenOver) {
  TmuxSession s(kClient, 140, 30);
  ASSERT_TRUE(client_shown(s)) << s.capture();
  const std::vector<std::string> before = below_top(s);

  scribble(s, "\\033[5;10HSCRIBBLED\\033[20;3HOVER IT\\033[2J\\033[9;9HONLY THIS");
  ASSERT_TRUE(s.wait_for_text("ONLY THIS")) << s.capture();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(screen_contains(s, "ONLY THIS")) << "frames alone write only what they change";
  EXPECT_FALSE(screen_contains(s, kTitle));

  s.send_keys({"C-l"});
  EXPECT_TRUE(TmuxSession::wait_for([&] { return below_top(s) == before; }, 3s)) << s.capture();
  EXPECT_TRUE(screen_contains(s, kTitle));
  EXPECT_FALSE(screen_contains(s, "ONLY THIS"));

  // While a search is typed, too; the key types nothing.
  s.send_keys({"/", "a", "b"});
  ASSERT_TRUE(s.wait_for_text("Search: ab_")) << s.capture();
  scribble(s, "\\033[12;20HSCRIBBLED");
  ASSERT_TRUE(s.wait_for_text("SCRIBBLED")) << s.capture();
  s.send_keys({"C-l", "c"});
  EXPECT_TRUE(s.wait_for_text("Search: abc_")) << s.capture();
  EXPECT_TRUE(TmuxSession::wait_for([&] { return !screen_contains(s, "SCRIBBLED"); }, 3s)) << s.capture();

  s.send_keys({"Escape"});
  std::this_thread::sleep_for(200ms);
  s.send_keys({"q"});
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 0);
}

TEST(TerminalE2E, CtrlZSuspendsToTheShellAndFgRedrawsInFull) {
  TmuxSession s(kShell, 140, 30);
  const int client = start_from_shell(s);
  ASSERT_GT(client, 0);
  const std::vector<std::string> before = below_top(s);

  s.send_keys({"C-z"});
  ASSERT_TRUE(s.wait_for_text("Stopped")) << s.capture();
  EXPECT_TRUE(TmuxSession::wait_for([&] { return prompt_last(s); }, 3s)) << s.capture();
  EXPECT_EQ(s.format("#{alternate_on}#{mouse_any_flag}#{cursor_flag}"), "001") << "restored as on quit";
  EXPECT_FALSE(screen_contains(s, kTitle));
  EXPECT_TRUE(TmuxSession::wait_for([&] { return process_state(client) == 'T'; }, 3s));

  s.send_text("fg");
  s.send_keys({"Enter"});
  EXPECT_TRUE(TmuxSession::wait_for([&] { return below_top(s) == before; }, 5s)) << s.capture();
  EXPECT_EQ(s.format("#{alternate_on}#{mouse_any_flag}#{cursor_flag}"), "110");
  EXPECT_NE(process_state(client), 'T');

  // Live again: keys act, and q ends it with status 0.
  s.send_keys({"/", "x"});
  EXPECT_TRUE(s.wait_for_text("Search: x_")) << s.capture();
  s.send_keys({"Escape"});
  std::this_thread::sleep_for(200ms);
  s.send_keys({"q"});
  ASSERT_TRUE(TmuxSession::wait_for([&] { return prompt_last(s); }, 5s)) << s.capture();
  s.send_text("echo status=$?");
  s.send_keys({"Enter"});
  EXPECT_TRUE(s.wait_for_text("status=0")) << s.capture();
}

// With an alternate screen the shell's screen comes back as it was; without one (GNU screen's
// default, here tmux's option) the client leaves a clean screen with the prompt at the top.
TEST(TerminalE2E, LeavingEndsOnTheShellScreenWithOrWithoutAnAlternateScreen) {
  for (const bool alternate : {true, false}) {
    SCOPED_TRACE(alternate ? "alternate screen" : "no alternate screen");
    TmuxSession s(kShell, 140, 30);
    if (!alternate) s.set_window_option("alternate-screen", "off");
    ASSERT_TRUE(s.wait_for_text(kPrompt)) << s.capture();
    s.send_text("echo earlier-output");
    s.send_keys({"Enter"});
    ASSERT_TRUE(TmuxSession::wait_for([&] { return screen_lines(s).size() >= 2 && screen_lines(s)[1] == "earlier-output"; }))
        << s.capture();
    ASSERT_GT(start_from_shell(s), 0);
    s.send_keys({"q"});
    ASSERT_TRUE(TmuxSession::wait_for([&] { return prompt_last(s) && !screen_contains(s, kTitle); }, 5s))
        << s.capture();

    const std::vector<std::string> lines = screen_lines(s);
    std::vector<std::string> shown;
    for (const auto& line : lines) {
      if (!line.empty()) shown.push_back(line);
    }
    for (const auto& line : shown) {
      EXPECT_EQ(line.find("│"), std::string::npos) << "a trace of the frame: " << line;
      EXPECT_EQ(line.find("─"), std::string::npos) << "a trace of the frame: " << line;
    }
    if (alternate) {
      EXPECT_EQ(lines[1], "earlier-output") << s.capture();
      EXPECT_EQ(lines[2].rfind(kPrompt + " " + kClient.substr(0, 20), 0), 0u) << s.capture();
    } else {
      ASSERT_EQ(shown.size(), 1u) << s.capture();
      EXPECT_EQ(lines.front(), kPrompt) << "the prompt at the top";
    }
  }
}

// Answers to queries arrive in the input; their bytes ("/" opens a search, "1" and "2" change
// the view) must do nothing, so q still quits at once.
TEST(TerminalE2E, AnswersInTheInputAreNotKeys) {
  TmuxSession s(kClient, 140, 30);
  ASSERT_TRUE(client_shown(s)) << s.capture();
  const std::vector<std::string> before = below_top(s);
  s.send_text("\x1b]11;rgb:2222/2222/2222\x1b\\\x1b]10;rgb:ff/ff/ff\x07\x1b[12;40R");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(below_top(s), before);
  s.send_keys({"q"});
  ASSERT_TRUE(s.wait_for_exit()) << s.capture();
  EXPECT_EQ(s.exit_status(), 0);
}

}  // namespace terminal_e2e_test
}  // namespace e2e
