#include "term/screen_mode.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace screen_mode_test {

// Today's bytes, spelled out: changing them changes what users' terminals receive.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1015h\x1b[?1006h";
// Leaving resets the style, clears the screen and homes the cursor before it leaves the
// alternate screen, so a terminal without one ends clean with the prompt at the top.
constexpr std::string_view kLeave =
    "\x1b[0m\x1b[2J\x1b[H"
    "\x1b[?1049l\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l"
    "\x1b[?25h";

// Compares the four flag words only, not the control characters or the speeds.
bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

// A pseudo-terminal: the program's side (tty) and the side that sees its output.
class ScreenModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&master_, &tty_, nullptr, nullptr, nullptr), 0) << std::strerror(errno);
    // Taken before any ScreenMode exists, so it is the state that leaving has to bring back.
    ASSERT_EQ(::tcgetattr(tty_, &cooked_), 0);
  }
  void TearDown() override {
    ::close(master_);
    ::close(tty_);
  }

  // What reached the terminal: reads until want bytes came, or until nothing more comes.
  std::string output(std::size_t want = 0) {
    std::string out;
    char chunk[256];
    // With want at 0 the loop runs until 100 ms pass in silence, which is how tests show that
    // nothing was written. Otherwise each wait may take 2 s, and a read can return more than want,
    // so extra bytes fail the comparison too.
    while (out.size() < want || want == 0) {
      pollfd pfd{master_, POLLIN, 0};
      if (::poll(&pfd, 1, want == 0 ? 100 : 2000) <= 0) break;
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) break;
      out.append(chunk, static_cast<std::size_t>(n));
    }
    return out;
  }

  termios settings() {
    termios now{};
    EXPECT_EQ(::tcgetattr(tty_, &now), 0);
    return now;
  }

  int master_ = -1;
  int tty_ = -1;
  termios cooked_{};
};

TEST_F(ScreenModeTest, LeavingUndoesEnteringInReverse) {
  term::ScreenMode screen(tty_, tty_);
  ASSERT_TRUE(screen.enter());
  EXPECT_EQ(output(kEnter.size()), kEnter);
  const termios raw = settings();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  // With OPOST off the terminal no longer rewrites output, such as "\n" into "\r\n".
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);

  ASSERT_TRUE(screen.leave());
  EXPECT_EQ(output(kLeave.size()), kLeave);
  EXPECT_TRUE(same_settings(settings(), cooked_));

  ASSERT_TRUE(screen.leave());
  EXPECT_EQ(output(), "") << "a second leave has nothing left to undo";
}

TEST_F(ScreenModeTest, TheDestructorLeavesWhatWasNotLeft) {
  {
    term::ScreenMode screen(tty_, tty_);
    ASSERT_TRUE(screen.enter());
    // Reads away the entering bytes, so the next output holds only what leaving wrote.
    output(kEnter.size());
  }
  EXPECT_EQ(output(kLeave.size()), kLeave);
  EXPECT_TRUE(same_settings(settings(), cooked_));
}

TEST_F(ScreenModeTest, EmergencyRestoreResetsColoursThenLeavesOnce) {
  {
    term::ScreenMode screen(tty_, tty_);
    ASSERT_TRUE(screen.enter());
    output(kEnter.size());
    term::emergency_restore();
    EXPECT_EQ(output(kLeave.size()), kLeave);
    EXPECT_TRUE(same_settings(settings(), cooked_));

    term::emergency_restore();
    ASSERT_TRUE(screen.leave());
  }
  EXPECT_EQ(output(), "") << "nothing is undone twice";
  term::emergency_restore();
  EXPECT_EQ(output(), "") << "nothing to do without a screen mode";
}

// A suspended program leaves and enters again: the emergency path must know each time how
// much is in force, and the settings to go back to are those the shell left meanwhile.
TEST_F(ScreenModeTest, EnteringAgainAfterLeavingKeepsTheRestoreBookkeeping) {
  {
    term::ScreenMode screen(tty_, tty_);
    ASSERT_TRUE(screen.enter());
    output(kEnter.size());
    ASSERT_TRUE(screen.leave());
    EXPECT_EQ(output(kLeave.size()), kLeave);
    term::emergency_restore();
    EXPECT_EQ(output(), "") << "nothing is in force while left";

    termios changed = cooked_;
    changed.c_lflag &= ~static_cast<tcflag_t>(ECHOE);
    ASSERT_EQ(::tcsetattr(tty_, TCSANOW, &changed), 0);
    ASSERT_TRUE(screen.enter());
    EXPECT_EQ(output(kEnter.size()), kEnter);
    term::emergency_restore();
    EXPECT_EQ(output(kLeave.size()), kLeave);
    EXPECT_TRUE(same_settings(settings(), changed));

    ASSERT_TRUE(screen.enter());
    output(kEnter.size());
  }
  EXPECT_EQ(output(kLeave.size()), kLeave) << "the destructor leaves the second entering";
  EXPECT_EQ(output(), "");
}

// Suspending in a child of its own process group, which the test's process can stop and
// continue as a shell with job control would.
TEST_F(ScreenModeTest, SuspendLeavesStopsAndEntersAgainWhenContinued) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setpgid(0, 0);
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    term::ScreenMode screen(tty_, tty_);
    if (!screen.enter() || !screen.suspend() || !screen.leave()) ::_exit(1);
    ::_exit(0);
  }
  const std::string round = std::string(kEnter) + std::string(kLeave);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  EXPECT_EQ(output(), round) << "left as on quit before stopping";
  EXPECT_TRUE(same_settings(settings(), cooked_));

  ASSERT_EQ(::kill(child, SIGCONT), 0);
  EXPECT_EQ(output(round.size()), round) << "entered again once continued, then left";
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(same_settings(settings(), cooked_));
}

TEST_F(ScreenModeTest, AFailedStepLeavesWhatCameBeforeToTheDestructor) {
  // Writing to a descriptor opened for reading fails with EBADF, so entering gets past the
  // terminal settings and stops at its first output.
  const int read_only = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(read_only, 0);
  {
    term::ScreenMode screen(tty_, read_only);
    auto entered = screen.enter();
    ASSERT_FALSE(entered.has_value());
    EXPECT_EQ(entered.error().message, std::strerror(EBADF));
    EXPECT_FALSE(same_settings(settings(), cooked_)) << "raw input stays until undone";
  }
  EXPECT_TRUE(same_settings(settings(), cooked_));
  ::close(read_only);
}

TEST_F(ScreenModeTest, NoTerminalFailsBeforeWritingAnything) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    // The input is a pipe, so reading its terminal settings fails with ENOTTY. The output is a
    // working terminal, which shows that nothing was sent before that check.
    term::ScreenMode screen(fds[0], tty_);
    auto entered = screen.enter();
    ASSERT_FALSE(entered.has_value());
    EXPECT_EQ(entered.error().message, std::strerror(ENOTTY));
  }
  EXPECT_EQ(output(), "");
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
