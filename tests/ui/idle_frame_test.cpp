// Frames of an unchanged state: the terminal gets only the cursor-hide sequence, and any
// change shows in the next frame.

#include <string>

#include <gtest/gtest.h>

#include "state/app.hpp"
#include "state/views.hpp"
#include "support/app_rows.hpp"
#include "support/output_pipe.hpp"
#include "term/terminal.hpp"
#include "ui/screen.hpp"

namespace tickerloom {
namespace idle_frame_test {

class IdleFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(output_.ok());
    for (int i = 0; i < 300; ++i) {
      SymbolRow row;
      row.sym = "S" + std::to_string(i);
      row.last = 1.0 + i;
      row.vol = i * 7 % 101;
      test::add_row(shared_.app.symbols, row);
    }
  }
  // Draws one frame as the loop does and returns the bytes written for it.
  std::string frame(term::Terminal& terminal) {
    EXPECT_TRUE(terminal.draw([&](term::Buffer& buf) { ui::render_screen(shared_, buf, SteadyTime{}); }));
    return output_.take();
  }

  Shared shared_{50};
  MessageReader reader_;
  test::OutputPipe output_;
};

TEST_F(IdleFrame, UnchangedStateWritesOnlyTheCursorHideAndChangesStillShow) {
  auto terminal = term::Terminal::create(output_.write_fd(), [] { return Result<term::Size>(term::Size{100, 40}); });
  ASSERT_TRUE(terminal);
  EXPECT_GT(frame(*terminal).size(), 1000u);
  EXPECT_EQ(frame(*terminal), "\x1b[?25l");
  EXPECT_EQ(frame(*terminal), "\x1b[?25l");

  // A message that changes the view's leader must show although the last frames reused rows.
  const std::string update =
      R"({"type":"update","symbols":[{"sym":"TOPVOL","last":5,"vol":1000000,"hod":5,"hodc":0,"dvol":1,"tc":1,"vpm":1}]})";
  apply_ws_message(shared_, update, reader_);
  EXPECT_NE(frame(*terminal).find("TOPVOL"), std::string::npos);
  EXPECT_EQ(frame(*terminal), "\x1b[?25l");
}

}  // namespace
}  // namespace tickerloom
