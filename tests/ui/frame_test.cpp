// Frames that redraw only what changed: the screen they leave must be the screen a whole
// redraw would give, after any sequence of changes, and an idle or ticking screen must cost
// no more than its change.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/app.hpp"
#include "state/app_alerts.hpp"
#include "state/app_detail.hpp"
#include "state/app_watch.hpp"
#include "state/panes.hpp"
#include "state/view_actions.hpp"
#include "state/views.hpp"
#include "support/app_rows.hpp"
#include "support/output_pipe.hpp"
#include "term/diff.hpp"
#include "term/terminal.hpp"
#include "ui/frame.hpp"
#include "ui/screen.hpp"

namespace tickerloom {
namespace frame_test {

using namespace std::chrono_literals;

constexpr std::string_view kHide = "\x1b[?25l";

// A terminal as far as our frames use it: cursor moves, clears, colours, text. Each cell keeps
// its text and the SGR sequence it was written with.
class ScreenModel {
 public:
  ScreenModel(int columns, int rows) : columns_(columns), rows_(rows) { clear(); }

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\x1b') {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
        ASSERT_LT(end, bytes.size());
        const std::string params(bytes.substr(i + 2, end - i - 2));
        switch (bytes[end]) {
          case 'H': {
            const auto semi = params.find(';');
            y_ = std::atoi(params.substr(0, semi).c_str()) - 1;
            x_ = std::atoi(params.substr(semi + 1).c_str()) - 1;
            break;
          }
          case 'J':
            EXPECT_EQ(params, "2");
            clear();
            break;
          case 'm':
            pen_ = params;
            break;
          default:
            EXPECT_TRUE((params == "?25" || params == "?2026") && (bytes[end] == 'l' || bytes[end] == 'h'))
                << params << bytes[end];
        }
        i = end + 1;
        continue;
      }
      // One code point of text; everything the tests draw is one cell wide.
      std::size_t n = 1;
      while (i + n < bytes.size() && (static_cast<unsigned char>(bytes[i + n]) & 0xC0) == 0x80) ++n;
      ASSERT_TRUE(x_ >= 0 && x_ < columns_ && y_ >= 0 && y_ < rows_) << "text outside the screen";
      cells_[y_ * columns_ + x_] = std::string(bytes.substr(i, n)) + "|" + (pen_.empty() ? "0" : pen_);
      ++x_;
      i += n;
    }
  }

  // Same cells: text and style; where the cursor was left does not matter.
  bool operator==(const ScreenModel& other) const { return cells_ == other.cells_; }

  // The first row that differs from other's, as both show it; empty when none does.
  std::string first_difference(const ScreenModel& other) const {
    for (int y = 0; y < rows_; ++y) {
      for (int x = 0; x < columns_; ++x) {
        if (cells_[y * columns_ + x] != other.cells_[y * columns_ + x]) {
          return "row " + std::to_string(y) + ", column " + std::to_string(x) + ":\n" + row(y) + "\n" + other.row(y);
        }
      }
    }
    return "";
  }

  std::string row(int y) const {
    std::string out;
    for (int x = 0; x < columns_; ++x) out += cells_[y * columns_ + x].substr(0, cells_[y * columns_ + x].find('|'));
    return out;
  }

 private:
  void clear() { cells_.assign(static_cast<std::size_t>(columns_ * rows_), " |0"); }

  int columns_;
  int rows_;
  std::vector<std::string> cells_;
  int x_ = 0;
  int y_ = 0;
  std::string pen_ = "0";
};

// The rows of every CUP sequence in bytes, 1-based.
std::vector<int> rows_moved_to(std::string_view bytes) {
  std::vector<int> rows;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 2)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
    if (end < bytes.size() && bytes[end] == 'H') rows.push_back(std::atoi(std::string(bytes.substr(at + 2)).c_str()));
  }
  return rows;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(output_.ok());
    App& app = shared_.app;
    app.connected = true;
    for (int i = 0; i < 120; ++i) {
      SymbolRow row;
      row.sym = "S" + std::to_string(i);
      row.name = "Name " + std::to_string(i);
      row.last = 1.0 + i;
      row.chg = (i % 7) - 3.0;
      row.vol = i * 7 % 101;
      row.sector = i % 2 ? "Energy" : "Utilities";
      test::add_row(app.symbols, row);
    }
    app.last_message_at = t0_;
  }
  void TearDown() override { terminal_.reset(); }

  // The terminal the frames are drawn on, writing into output_ at size_.
  void open_terminal() {
    auto created = term::Terminal::create(output_.write_fd(), [this] { return Result<term::Size>(size_); });
    ASSERT_TRUE(created);
    terminal_.emplace(std::move(*created));
  }

  // A change to the state, and what it is.
  struct Change {
    const char* what;
    std::function<void()> change;
  };

  // After a first frame, each change redraws at once to what a whole redraw draws, and the frame
  // after it writes nothing.
  void expect_each_redraws_once(const std::vector<Change>& changes) {
    EXPECT_GT(frame(t0_ + 300ms).size(), 1000u);
    for (const Change& step : changes) {
      SCOPED_TRACE(step.what);
      step.change();
      EXPECT_NE(frame(t0_ + 300ms), kHide);
      const ScreenModel expected = whole(t0_ + 300ms);
      EXPECT_TRUE(screen_ == expected) << screen_.first_difference(expected);
      EXPECT_EQ(frame(t0_ + 300ms), kHide);
    }
  }

  // Draws one frame as the program's loop does, feeds its bytes to the model and returns them.
  std::string frame(SteadyTime now) {
    EXPECT_TRUE(ui::draw_frame(*terminal_, shared_, memo_, now));
    const std::string out = output_.take();
    screen_.feed(out);
    return out;
  }

  // The screen a whole redraw of the same state would leave.
  ScreenModel whole(SteadyTime now) {
    term::Buffer buf = term::Buffer::empty(term::Rect{0, 0, size_.columns, size_.rows});
    ui::render_screen(shared_, buf, now);
    std::string bytes = "\x1b[2J";
    term::append_full(buf, bytes);
    ScreenModel model(size_.columns, size_.rows);
    model.feed(bytes);
    return model;
  }

  void resize(term::Size size) {
    size_ = size;
    screen_ = ScreenModel(size.columns, size.rows);
    screen_.feed("\x1b[2J");
  }

  SteadyTime t0_ = SteadyTime{} + 1000s;
  Shared shared_{50};
  MessageReader reader_;
  term::Size size_{90, 30};
  ScreenModel screen_{90, 30};
  ui::FrameMemo memo_;
  test::OutputPipe output_;
  std::optional<term::Terminal> terminal_;
};

TEST_F(FrameTest, ScreenEqualsAWholeRedrawAfterEveryKindOfChange) {
  ASSERT_NO_FATAL_FAILURE(open_terminal());
  App& app = shared_.app;

  struct Step {
    const char* what;
    std::function<void()> change;
    SteadyTime now;
  };
  const std::string update =
      R"({"type":"update","symbols":[{"sym":"TOPVOL","last":5,"vol":1000000,"hod":5,"hodc":0,"dvol":1,"tc":1,"vpm":1}]})";
  const std::vector<Step> steps = {
      {"first frame", [] {}, t0_ + 300ms},
      {"age ticks", [] {}, t0_ + 400ms},
      {"a row arrives", [&] { apply_ws_message(shared_, update, reader_); app.last_message_at = t0_ + 450ms; }, t0_ + 500ms},
      {"age ticks after it", [] {}, t0_ + 550ms},  // the summary of the new rows, not the first tick's
      {"scroll", [&] { app.pane().scroll = 3; }, t0_ + 500ms},
      {"help opens", [&] { app.help_open = true; }, t0_ + 600ms},
      {"age ticks under the help", [] {}, t0_ + 700ms},
      {"help closes", [&] { app.help_open = false; }, t0_ + 700ms},
      {"search typed", [&] { app.pane().search_mode = true; app.pane().search = "S1"; }, t0_ + 800ms},
      {"view changes", [&] { app.pane().search_mode = false; app.pane().search.clear(); app.pane().tab = 2; }, t0_ + 900ms},
      {"after-hours list", [&] { app.ah_rows = {AhRow{"AHX", std::nullopt, 2.0, 1.0, 100.0, 10, 20.0}}; app.pane().tab = 8; },
       t0_ + 1000ms},
      {"disconnected, countdown", [&] { app.connected = false; app.retry_at = t0_ + 6s; }, t0_ + 1100ms},
      {"countdown ticks", [] {}, t0_ + 2100ms},
      {"resized", [&] { resize({70, 24}); }, t0_ + 2200ms},
      {"minutes later", [] {}, t0_ + 200s},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    frame(step.now);
    const ScreenModel expected = whole(step.now);
    EXPECT_TRUE(screen_ == expected) << screen_.first_difference(expected);
  }
}

TEST_F(FrameTest, SortsAndFreezesRedrawOnceThenIdle) {
  ASSERT_NO_FATAL_FAILURE(open_terminal());
  resize({120, 30});  // wide enough for "Frozen" on the tab bar
  App& app = shared_.app;
  const auto feed = [&](const std::string& text) {
    apply_ws_message(shared_, text, reader_);
    app.last_message_at = t0_;
  };
  const std::string row = R"({"sym":"S13","last":77,"vol":5,"hod":5,"hodc":0,"dvol":1,"tc":1,"vpm":1})";
  const std::vector<Change> steps = {
      {"sorted by a column", [&] { sort_next_column(app); }},
      {"the sort reversed", [&] { reverse_sort(app); }},
      {"frozen", [&] { toggle_freeze(app); }},
      {"a held row changes", [&] { feed(R"({"type":"update","symbols":[)" + row + "]}"); }},
      {"held symbols leave", [&] { feed(R"({"type":"snapshot","symbols":[)" + row + "]}"); }},
      {"let go", [&] { toggle_freeze(app); }},
      {"the view's own order", [&] { app.pane().sorts[0] = ColumnSort{}; }},
  };
  expect_each_redraws_once(steps);
}

// The memo compares every pane's view: a change to a pane without the focus redraws as a change
// to the focused one does, and the frame after it writes nothing.
TEST_F(FrameTest, AChangeInAnyPaneRedrawsOnceThenIdle) {
  ASSERT_NO_FATAL_FAILURE(open_terminal());
  resize({180, 30});
  App& app = shared_.app;
  const std::vector<Change> steps = {
      {"split", [&] { set_layout(app, PaneLayout::TwoSideBySide); }},
      {"the other pane scrolls", [&] { app.panes[1].scroll = 4; }},
      {"the other pane's search", [&] { app.panes[1].search = "S1"; }},
      {"the other pane's sort", [&] { app.panes[1].sorts[1] = ColumnSort{SortColumn::Last, true}; }},
      {"the focus moves", [&] { focus_pane(app, 1); }},
      {"the detail over the focused pane", [&] { open_detail(app, "S3"); }},
      {"joined", [&] { close_detail(app); set_layout(app, PaneLayout::One); }},
  };
  expect_each_redraws_once(steps);
}

TEST_F(FrameTest, IdleFramesWriteOnlyTheCursorHideAndATickingAgeOnlyItsRow) {
  ASSERT_NO_FATAL_FAILURE(open_terminal());

  EXPECT_GT(frame(t0_ + 300ms).size(), 1000u);
  EXPECT_EQ(frame(t0_ + 350ms), kHide);  // still "0.3s"
  EXPECT_EQ(frame(t0_ + 399ms), kHide);

  const std::string tick = frame(t0_ + 400ms);
  EXPECT_NE(screen_.row(0).find("last msg 0.4s"), std::string::npos);
  EXPECT_LT(tick.size(), 40u + 16u);  // with the 16 bytes that make it one synchronized update
  for (int row : rows_moved_to(tick)) EXPECT_EQ(row, 1) << tick;
  EXPECT_TRUE(screen_ == whole(t0_ + 400ms));

  // Past a minute the age reads whole seconds: nine frames in ten write nothing.
  frame(t0_ + 75s);
  EXPECT_EQ(frame(t0_ + 75s + 100ms), kHide);
  EXPECT_EQ(frame(t0_ + 75s + 900ms), kHide);
  EXPECT_NE(frame(t0_ + 76s), kHide);
  EXPECT_NE(screen_.row(0).find("last msg 1m 16s"), std::string::npos);
}

TEST_F(FrameTest, AFailedWriteMakesTheNextFrameWhole) {
  // The terminal's descriptor first leads to a pipe without reader, so the frame's write
  // fails; then to the test's pipe. The state does not change in between, yet the screen is
  // unknown after the failure and the next frame must repaint all of it.
  int broken[2];
  ASSERT_EQ(::pipe2(broken, O_CLOEXEC), 0);
  ::close(broken[0]);
  const int fd = broken[1];
  const auto old_handler = ::signal(SIGPIPE, SIG_IGN);
  auto created = term::Terminal::create(fd, [this] { return Result<term::Size>(size_); });
  ASSERT_TRUE(created);
  terminal_.emplace(std::move(*created));
  EXPECT_FALSE(ui::draw_frame(*terminal_, shared_, memo_, t0_));
  ::signal(SIGPIPE, old_handler);

  ASSERT_EQ(::dup2(output_.write_fd(), fd), fd);
  const std::string repaint = frame(t0_);
  EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);
  EXPECT_TRUE(screen_ == whole(t0_));
  EXPECT_EQ(frame(t0_), kHide);
  terminal_.reset();
  ::close(fd);
}

// Alerts change the screen without any change of rows or view: a raised alert must redraw,
// and so must the end of its reversed row (3 s) and of its border text (30 s); in between,
// and once they have ended, frames stay idle.
TEST_F(FrameTest, AlertMarksRedrawWhenRaisedAndWhenTheyEndAndIdleOtherwise) {
  ASSERT_NO_FATAL_FAILURE(open_terminal());
  App& app = shared_.app;
  app.last_message_at.reset();  // no ticking age: what redraws here is the alerts alone
  const SteadyTime t1 = t0_ + 10s;
  const std::string top = get_rows(app, app.pane()).front().sym;  // a row on screen
  const std::size_t top_slot = app.symbols.slot_of(top).value();
  SymbolRow higher = app.symbols.row(top_slot);
  ++higher.hodc;

  struct Step {
    const char* what;
    std::function<void()> change;
    SteadyTime now;
    bool idle;  // the frame writes only the cursor hide
  };
  const std::vector<Step> steps = {
      {"first frame", [] {}, t1, false},
      {"alerts on", [&] { set_alerts(app, true); }, t1, false},
      {"idle", [] {}, t1 + 100ms, true},
      {"an alert is raised", [&] {
         app.alerts.check_new_high(app.symbols.id(top_slot), app.symbols.row(top_slot), higher,
                                   AlertTime{t1 + 1s, "09:45:01"});
       },
       t1 + 1s, false},
      {"idle while the row is reversed", [] {}, t1 + 3999ms, true},
      {"the row's reverse video ends", [] {}, t1 + 4s, false},
      {"idle while the border shows it", [] {}, t1 + 30s, true},
      {"the border text ends", [] {}, t1 + 31s, false},
      {"idle with alerts on", [] {}, t1 + 40s, true},
      {"the log opens", [&] { app.alert_log_open = true; }, t1 + 41s, false},
      {"idle under the log", [] {}, t1 + 42s, true},
      {"the log closes, alerts off", [&] { app.alert_log_open = false; set_alerts(app, false); }, t1 + 43s, false},
      {"idle with alerts off", [] {}, t1 + 44s, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const std::string bytes = frame(step.now);
    if (step.idle) {
      EXPECT_EQ(bytes, kHide);
    } else {
      EXPECT_NE(bytes, kHide);
    }
    const ScreenModel expected = whole(step.now);
    EXPECT_TRUE(screen_ == expected) << screen_.first_difference(expected);
  }
}


TEST_F(FrameTest, DetailAndWatchListRedrawWhenTheyChangeAndIdleFramesStayIdle) {
  ASSERT_NO_FATAL_FAILURE(open_terminal());
  App& app = shared_.app;
  const auto message = [](const char* type, const char* sym, double last) {
    return std::string(R"({"type":")") + type + R"(","symbols":[{"sym":")" + sym + R"(","last":)" +
           std::to_string(last) + R"(,"vol":5000,"hod":5,"hodc":1,"dvol":1,"tc":1,"vpm":1}]})";
  };
  const auto feed = [&](const std::string& text) {
    apply_ws_message(shared_, text, reader_);
    app.last_message_at = t0_;  // the age stays as it was
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    bool idle;
  };
  const std::vector<Step> steps = {
      {"first frame", [] {}, false},
      {"the detail opens", [&] { open_detail(app, "S5"); }, false},
      {"idle under the detail", [] {}, true},
      {"an update changes its row", [&] { feed(message("update", "S5", 42.5)); }, false},
      {"idle", [] {}, true},
      {"watched", [&] { toggle_watch(app, "S5"); }, false},
      {"moved on to the next row", [&] { move_detail(app, 1); }, false},
      {"closed, the watch view", [&] { close_detail(app); app.pane().tab = kWatchTab; }, false},
      {"a snapshot drops the watched symbol", [&] { feed(message("snapshot", "S200", 3.0)); }, false},
      {"idle with its row dimmed", [] {}, true},
      {"unwatched", [&] { toggle_watch(app, "S5"); }, false},
      {"idle", [] {}, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const std::string out = frame(t0_ + 300ms);
    if (step.idle) {
      EXPECT_EQ(out, kHide);
    } else {
      EXPECT_NE(out, kHide);
    }
    const ScreenModel expected = whole(t0_ + 300ms);
    EXPECT_TRUE(screen_ == expected) << screen_.first_difference(expected);
  }
}


// The look changes the screen without any change of rows: t and T redraw at once, the note
// they show redraws once more when its 3 s end and not in between, and a frame that redraws
// only the summary panel (the feed's age ticking) draws it in the theme too.
TEST_F(FrameTest, TheThemeNoteRedrawsWhenItEndsAndATickingAgeKeepsTheTheme) {
  ASSERT_NO_FATAL_FAILURE(open_terminal());
  App& app = shared_.app;
  app.last_message_at.reset();  // no ticking age until the last steps
  const SteadyTime t1 = t0_ + 10s;
  struct Step {
    const char* what;
    std::function<void()> change;
    SteadyTime now;
    bool idle;          // the frame writes only the cursor hide
    bool summary_only;  // the frame writes the summary panel's rows alone
  };
  const std::vector<Step> steps = {
      {"first frame", [] {}, t1, false, false},
      {"t: the light theme and its note", [&] { cycle_theme(app.look, t1); }, t1, false, false},
      {"idle while the note shows", [] {}, t1 + 2999ms, true, false},
      {"the note ends", [] {}, t1 + 3s, false, false},
      {"idle after it", [] {}, t1 + 4s, true, false},
      {"T: the stripe from the palette", [&] { toggle_stripe_form(app.look, t1 + 5s); }, t1 + 5s, false, false},
      {"its note ends", [] {}, t1 + 8s, false, false},
      {"a message dates the age", [&] { app.last_message_at = t1 + 8s; }, t1 + 8s + 300ms, false, false},
      {"the age ticks in the light theme", [] {}, t1 + 8s + 400ms, false, true},
      {"plain theme", [&] { app.look.theme = Theme::Plain; }, t1 + 8s + 400ms, false, false},
      {"the age ticks in the plain theme", [] {}, t1 + 8s + 500ms, false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const std::string bytes = frame(step.now);
    if (step.idle) {
      EXPECT_EQ(bytes, kHide);
    } else {
      EXPECT_NE(bytes, kHide);
    }
    if (step.summary_only) {
      for (int row : rows_moved_to(bytes)) EXPECT_LE(row, 6) << bytes;
    }
    const ScreenModel expected = whole(step.now);
    EXPECT_TRUE(screen_ == expected) << screen_.first_difference(expected);
  }
  EXPECT_EQ(screen_.row(7).find("Theme"), std::string::npos) << screen_.row(7);
}

}  // namespace
}  // namespace tickerloom
