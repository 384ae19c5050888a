#include "shell/ui_loop.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include <unistd.h>

#include "common/local_time.hpp"
#include "shell/feed_task.hpp"
#include "shell/keys.hpp"
#include "shell/mouse.hpp"
#include "shell/redraw_wait.hpp"
#include "shell/terminal_answers.hpp"
#include "state/app.hpp"
#include "state/app_alerts.hpp"
#include "state/panes.hpp"
#include "term/input_reader.hpp"
#include "term/screen_mode.hpp"
#include "term/startup_queries.hpp"
#include "term/terminal.hpp"
#include "term/write_all.hpp"
#include "ui/frame.hpp"
#include "ui/pane_layout.hpp"

namespace tickerloom {

namespace {

// What the alerts ask of the loop after a frame.
struct AlertsAfterFrame {
  bool bell = false;    // ring the bell now
  bool raised = false;  // a new alert is not on screen yet: draw again at once
};

// After a frame, under one lock: a screen that no longer fits the panes' layout, as the frame
// found it, takes them back to one pane (the frame drew the focused pane alone already, and they
// never split again by themselves); then the top rows the frame showed (of the table views it
// drew afresh with alerts on) are checked and whether the bell is due. The bell of an alert
// raised here waits for the frame that shows it.
AlertsAfterFrame after_frame(Shared& shared, term::Rect screen, const std::vector<ShownTop>& shown, SteadyTime now) {
  std::lock_guard lock(shared.m);
  App& app = shared.app;
  if (!ui::layout_fits(app.layout, screen)) set_layout(app, PaneLayout::One);
  if (!app.alerts_on) return {};
  AlertsAfterFrame out;
  if (!shown.empty()) {
    out.raised = check_shown_top(app, shown, AlertTime{now, local_time_text(std::chrono::system_clock::now())});
  }
  if (!out.raised) out.bell = app.alerts.take_bell(now);
  return out;
}

// The keys that act on the terminal itself, whatever the screen shows.
enum class TerminalKey { None, Repaint, Suspend };

TerminalKey terminal_key(const term::KeyEvent& key) {
  if (key.code != term::KeyCode::Char || (key.mods & term::kControl) == 0) return TerminalKey::None;
  if (key.ch == U'l') return TerminalKey::Repaint;
  if (key.ch == U'z') return TerminalKey::Suspend;
  return TerminalKey::None;
}

}  // namespace

Result<void> run_ui(const Args& args, const boost::asio::any_io_executor& runtime) {
  // Checked before anything is written: the set-up would fail with a text about ioctl.
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) {
    return fail("tickerloom needs a terminal (standard input and output must be a terminal)");
  }
  term::ScreenMode screen_mode(STDIN_FILENO, STDOUT_FILENO);
  if (auto r = screen_mode.enter(); !r) return r;

  auto terminal = term::Terminal::create(STDOUT_FILENO);
  if (!terminal) return tl::unexpected(terminal.error());
  // Asked once, before the first frame, which does not wait for the answers. That frame
  // clears the screen: the queries wrote on it, and a terminal without an alternate screen
  // still shows the shell's lines.
  const term::Rect area = terminal->area();
  const term::StartupQueries queries = term::startup_queries(term::Size{area.width, area.height});
  if (auto r = term::write_all(STDOUT_FILENO, queries.bytes); !r) return r;
  terminal->invalidate();
  TerminalAnswers answers(queries.line_width);

  auto shared = make_shared_state(args.max_rows);
  start_feed(runtime, choose_feed(args), shared);

  auto created = term::InputReader::create(STDIN_FILENO, STDOUT_FILENO);
  if (!created) return tl::unexpected(created.error());
  term::InputReader& input = **created;
  // New feed data wakes the loop at once instead of at the next idle redraw.
  if (shared->updates.fd() >= 0) input.add_wake_fd(shared->updates.fd());
  ui::FrameMemo frame_memo;  // what the screen shows, so an unchanged frame is not built again
  RedrawPacer pacer;

  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    shared->updates.take();  // taken before the state is read: later news wakes the loop again
    std::vector<ShownTop> shown;
    if (auto r = ui::draw_frame(*terminal, *shared, frame_memo, now, &shown); !r) return r;
    pacer.drawn(now);
    // Paging and clicks go by the screen as this frame drew it, sized by the frame's one query.
    const term::Rect screen = terminal->area();
    const AlertsAfterFrame alerts = after_frame(*shared, screen, shown, now);
    if (alerts.bell) {
      if (auto r = terminal->bell(); !r) return r;
    }
    if (alerts.raised) continue;

    auto event = wait_for_redraw(input, shared->updates, pacer);
    if (!event) return tl::unexpected(event.error());
    if (!*event) continue;
    if (is_terminal_answer(**event)) {
      bool repaint = false;
      {
        std::lock_guard lock(shared->m);
        repaint = answers.apply(**event, shared->app.look);
      }
      if (repaint) terminal->invalidate();
      continue;
    }
    if (const auto* mouse = std::get_if<term::MouseEvent>(&**event)) {
      std::lock_guard lock(shared->m);
      handle_mouse(*mouse, shared->app, screen);
      continue;
    }
    const auto* key = std::get_if<term::KeyEvent>(&**event);
    if (key == nullptr) continue;  // focus, paste, resize: only the redraw
    switch (terminal_key(*key)) {
      case TerminalKey::Repaint:
        terminal->invalidate();  // another program may have written over the screen
        continue;
      case TerminalKey::Suspend:
        if (auto r = screen_mode.suspend(); !r) return r;
        terminal->invalidate();  // the shell had the screen meanwhile
        continue;
      case TerminalKey::None:
        break;
    }

    bool quit = false;
    {
      std::lock_guard lock(shared->m);
      quit = handle_key(*key, shared->app, screen);
    }
    if (quit) break;
  }

  return screen_mode.leave();
}

}  // namespace tickerloom
