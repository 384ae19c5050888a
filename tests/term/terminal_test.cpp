/*
 * Draws frames into a pipe instead of a terminal and compares the exact bytes written. The
 * fixture's size callback reads size_ and size_fails_, so a test can resize the screen or break
 * the size query between frames. Frames go through draw, or through start_frame, redraw_rows and
 * finish_frame in that order. Reading the output also empties the pipe, so a check sees just what
 * came after the previous read.
 */
#include "term/terminal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "support/output_pipe.hpp"

namespace terminal_test {

using term::Buffer;
using term::Rect;
using term::Size;
using term::Terminal;

constexpr const char* kHide = "\x1b[?25l";
// A frame that writes cells: one synchronized update holding the cursor hide and the cells.
std::string update(const std::string& cells) { return "\x1b[?2026h" + std::string(kHide) + cells + "\x1b[?2026l"; }

// A pipe standing in for the terminal, with an adjustable size.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pipe_.ok()); }

  // The callback captures the fixture, not a copy of the size, so a later change to size_ or
  // size_fails_ reaches the terminal already made.
  Terminal make() {
    auto terminal = Terminal::create(write_fd_, [this]() -> Result<Size> {
      if (size_fails_) return fail("size unknown");
      return size_;
    });
    EXPECT_TRUE(terminal.has_value());
    return std::move(*terminal);
  }

  // Everything written since the last call.
  std::string output() { return pipe_.take(); }

  tickerloom::test::OutputPipe pipe_;
  // Has to stay declared after pipe_: members are initialised in declaration order, and this one
  // asks the pipe for its descriptor.
  const int write_fd_ = pipe_.write_fd();
  Size size_{4, 2};
  bool size_fails_ = false;
};

TEST_F(TerminalTest, CreateReportsTheSystemErrorWhenTheSizeCannotBeRead) {
  auto terminal = Terminal::create(write_fd_);  // a pipe is no terminal
  ASSERT_FALSE(terminal.has_value());
  EXPECT_EQ(terminal.error().message, std::system_category().message(ENOTTY));
  EXPECT_EQ(term::terminal_size(write_fd_).error().message, std::system_category().message(ENOTTY));

  size_fails_ = true;
  auto injected = Terminal::create(write_fd_, [this]() -> Result<Size> {
    if (size_fails_) return fail("size unknown");
    return size_;
  });
  ASSERT_FALSE(injected.has_value());
  EXPECT_EQ(injected.error().message, "size unknown");
}

TEST_F(TerminalTest, CreateWritesNothing) {
  {
    Terminal terminal = make();
    EXPECT_EQ(terminal.area(), (Rect{0, 0, 4, 2}));
  }
  // Read after the terminal is gone, so this covers its destruction as well as its creation.
  EXPECT_EQ(output(), "");
}

TEST_F(TerminalTest, FramesWriteHiddenCursorAndOnlyChangedCells) {
  Terminal terminal = make();
  Rect seen;
  ASSERT_TRUE(terminal.draw([&](Buffer& buf) {
    seen = buf.area();
    buf.set_string(0, 0, "ab");
  }));
  EXPECT_EQ(seen, (Rect{0, 0, 4, 2}));
  EXPECT_EQ(output(), update("\x1b[1;1Hab"));

  ASSERT_TRUE(terminal.draw([](Buffer& buf) { buf.set_string(0, 0, "ab"); }));
  EXPECT_EQ(output(), kHide) << "an unchanged frame only hides the cursor";

  // Buffer positions count from 0 and cursor moves from 1, so (1, 1) becomes row 2, column 2. The
  // old "ab" is not in this frame and is overwritten with two blanks.
  ASSERT_TRUE(terminal.draw([](Buffer& buf) { buf.set_string(1, 1, "z"); }));
  EXPECT_EQ(output(), update("\x1b[1;1H  \x1b[2;2Hz")) << "every frame starts from blank cells";
}

TEST_F(TerminalTest, ResizeClearsAndWritesEveryCell) {
  Terminal terminal = make();
  ASSERT_TRUE(terminal.draw([](Buffer& buf) { buf.set_string(0, 0, "ab"); }));
  output();

  // The new size is picked up by the next draw. The frame then covers all three cells, so the
  // blank after "ab" is written too.
  size_ = Size{3, 1};
  Rect seen;
  ASSERT_TRUE(terminal.draw([&](Buffer& buf) {
    seen = buf.area();
    buf.set_string(0, 0, "ab");
  }));
  EXPECT_EQ(seen, (Rect{0, 0, 3, 1}));
  EXPECT_EQ(terminal.area(), (Rect{0, 0, 3, 1}));
  EXPECT_EQ(output(), update("\x1b[2J\x1b[1;1Hab "));

  ASSERT_TRUE(terminal.draw([](Buffer& buf) { buf.set_string(0, 0, "ab"); }));
  EXPECT_EQ(output(), kHide);
}

// After invalidate (a repaint asked for, a return from suspension) the same frame is written
// whole over a cleared screen, since something else may have drawn there; once only.
TEST_F(TerminalTest, InvalidateRewritesTheSameFrameWhole) {
  Terminal terminal = make();
  ASSERT_TRUE(terminal.draw([](Buffer& buf) { buf.set_string(0, 0, "ab"); }));
  output();

  terminal.invalidate();
  auto must_draw_all = terminal.start_frame();
  ASSERT_TRUE(must_draw_all.has_value());
  EXPECT_TRUE(*must_draw_all);
  // With every row to be drawn, both rows are requested though only the first gets text; the
  // second is written as four blanks.
  terminal.redraw_rows(0, 2).set_string(0, 0, "ab");
  ASSERT_TRUE(terminal.finish_frame());
  EXPECT_EQ(output(), update("\x1b[2J\x1b[1;1Hab  \x1b[2;1H    "));

  ASSERT_TRUE(terminal.draw([](Buffer& buf) { buf.set_string(0, 0, "ab"); }));
  EXPECT_EQ(output(), kHide);
}

TEST_F(TerminalTest, SizeFailureFailsTheFrameWithoutWriting) {
  Terminal terminal = make();
  size_fails_ = true;
  bool rendered = false;
  auto drawn = terminal.draw([&](Buffer&) { rendered = true; });
  ASSERT_FALSE(drawn.has_value());
  EXPECT_EQ(drawn.error().message, "size unknown");
  // The size is read before the render callback runs, so a failed query means no frame is built.
  EXPECT_FALSE(rendered);
  EXPECT_EQ(output(), "");
}

// A frame whose write failed leaves the screen unknown: the next one starts over.
TEST_F(TerminalTest, FailedWriteForcesAFullRedraw) {
  // Opened for reading only, so a write to it fails with EBADF while the descriptor itself stays
  // valid.
  const int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  {
    auto created = Terminal::create(fd, [this]() -> Result<Size> { return size_; });
    ASSERT_TRUE(created.has_value());
    Terminal terminal = std::move(*created);

    auto drawn = terminal.draw([](Buffer& buf) { buf.set_string(0, 0, "ab"); });
    ASSERT_FALSE(drawn.has_value());
    EXPECT_EQ(drawn.error().message, std::system_category().message(EBADF));

    // Puts the pipe behind the same descriptor number, so the existing terminal can write without
    // being made again.
    ASSERT_EQ(::dup2(write_fd_, fd), fd);  // the descriptor works again
    // The same content as in the failed frame: had that one counted as shown, nothing but the
    // cursor hide would come out here.
    ASSERT_TRUE(terminal.draw([](Buffer& buf) { buf.set_string(0, 0, "ab"); }));
    EXPECT_EQ(output(), update("\x1b[2J\x1b[1;1Hab  \x1b[2;1H    "));
  }
  ::close(fd);
}

}  // namespace
