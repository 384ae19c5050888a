#include "shell/keys.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/utf8.hpp"
#include "state/app_alerts.hpp"
#include "state/app_detail.hpp"
#include "state/app_watch.hpp"
#include "state/scan.hpp"
#include "state/view_actions.hpp"
#include "state/views.hpp"
#include "ui/alert_log.hpp"
#include "ui/help.hpp"
#include "ui/scanner_table.hpp"
#include "ui/screen.hpp"

namespace tickerloom {
namespace {

using term::KeyCode;

// Down and Page Down stop where the last page is full.
std::size_t row_limit(const App& app, std::size_t page_size) {
  const std::size_t total = total_rows(app);
  return total > page_size ? total - page_size : 0;
}

void handle_search_key(const term::KeyEvent& key, App& app) {
  switch (key.code) {
    case KeyCode::Backspace:
      if (!app.search.empty()) app.search.erase(utf8::char_start(app.search, app.search.size() - 1));
      app.scroll = 0;
      break;
    case KeyCode::Enter:
      app.search_mode = false;
      break;
    case KeyCode::Esc:
      app.search_mode = false;
      app.search.clear();
      app.scroll = 0;
      break;
    case KeyCode::Char:
      utf8::append(app.search, key.ch);
      app.scroll = 0;
      break;
    default:
      break;
  }
}

// While a scan is typed: every character is part of it; Enter tries it, Esc leaves the scan in
// force, Up and Down bring back the scans applied before, newest first.
void handle_scan_key(const term::KeyEvent& key, App& app) {
  switch (key.code) {
    case KeyCode::Char:
      if ((key.mods & term::kControl) != 0) return;  // Ctrl-C and the like are no part of a scan
      utf8::append(app.scan_text, key.ch);
      break;
    case KeyCode::Backspace:
      if (!app.scan_text.empty()) app.scan_text.erase(utf8::char_start(app.scan_text, app.scan_text.size() - 1));
      break;
    case KeyCode::Up:
      if (app.scan_history.empty()) return;
      app.scan_recalled = app.scan_recalled ? std::min(*app.scan_recalled + 1, app.scan_history.size() - 1) : 0;
      app.scan_text = app.scan_history[*app.scan_recalled];
      app.scan_error.reset();
      return;
    case KeyCode::Down:
      if (!app.scan_recalled) return;
      // Past the newest the prompt is empty again.
      if (*app.scan_recalled == 0) {
        app.scan_recalled.reset();
        app.scan_text.clear();
      } else {
        app.scan_text = app.scan_history[--*app.scan_recalled];
      }
      app.scan_error.reset();
      return;
    case KeyCode::Esc:
      app.scan_mode = false;
      app.scan_error.reset();
      return;
    case KeyCode::Enter: {
      Result<Scan> scan = parse_scan(app.scan_text);
      if (!scan) {
        app.scan_error = std::move(scan.error().message);
        return;
      }
      if (!scan->conditions.empty()) {
        std::erase(app.scan_history, scan->text);
        app.scan_history.insert(app.scan_history.begin(), scan->text);
      }
      set_scan(app, std::move(*scan));  // one without conditions clears the scan
      app.scan_mode = false;
      app.scan_error.reset();
      app.scan_recalled.reset();
      return;
    }
    default:
      return;
  }
  // An edit: the text is new, so is what may be wrong with it.
  app.scan_error.reset();
  app.scan_recalled.reset();
}

bool handle_normal_key(const term::KeyEvent& key, App& app, std::size_t page_size, SteadyTime now) {
  const bool is_char = key.code == KeyCode::Char;
  if (key.code == KeyCode::Up || (is_char && key.ch == U'k')) {
    app.scroll = scroll_up(app, 1);
  } else if (key.code == KeyCode::Down || (is_char && key.ch == U'j')) {
    app.scroll = scroll_down(app, 1, page_size);
  } else if (key.code == KeyCode::PageUp) {
    app.scroll = scroll_up(app, page_size);
  } else if (key.code == KeyCode::PageDown) {
    app.scroll = scroll_down(app, page_size, page_size);
  } else if (key.code == KeyCode::Esc) {
    app.search.clear();
    app.scroll = 0;
  } else if (key.code == KeyCode::Enter) {
    // The detail of the first row on screen.
    const std::vector<std::string> syms = view_symbols(app);
    if (!syms.empty()) open_detail(app, syms[ui::window_start(app.scroll, syms.size())]);
  } else if (is_char) {
    if (key.ch >= U'1' && key.ch <= U'9') {
      select_view(app, static_cast<std::size_t>(key.ch - U'1'));
    } else if (key.ch == U'0') {
      if (!app.watch.empty()) select_view(app, kWatchTab);
    } else if (key.ch == U' ') {
      toggle_freeze(app);
    } else if (key.ch == U's') {
      sort_next_column(app);
    } else if (key.ch == U'S') {
      reverse_sort(app);
    } else if (key.ch == U'f') {
      app.scan_mode = true;
      app.scan_text.clear();
      app.scan_error.reset();
      app.scan_recalled.reset();
    } else if (key.ch == U'/') {
      app.search_mode = true;
      app.search.clear();
      app.scroll = 0;
    } else if (key.ch == U'?') {
      app.help_open = true;
      app.help_scroll = 0;
    } else if (key.ch == U'a') {
      set_alerts(app, !app.alerts_on);
    } else if (key.ch == U'!') {
      app.alert_log_open = true;
      app.alert_log_scroll = 0;
    } else if (key.ch == U'i') {
      app.feed_open = true;
    } else if (key.ch == U't') {
      cycle_theme(app.look, now);
    } else if (key.ch == U'T') {
      toggle_stripe_form(app.look, now);
    } else if (key.ch == U'q') {
      return true;
    } else if (key.ch == U'c' && (key.mods & term::kControl) != 0) {
      return true;
    }
  }
  return false;
}

// While the detail is open: move along the view, watch or unwatch, close.
void handle_detail_key(const term::KeyEvent& key, App& app) {
  const bool is_char = key.code == KeyCode::Char;
  if (key.code == KeyCode::Up || (is_char && key.ch == U'k')) {
    move_detail(app, -1);
  } else if (key.code == KeyCode::Down || (is_char && key.ch == U'j')) {
    move_detail(app, 1);
  } else if (is_char && key.ch == U'w') {
    toggle_watch(app, *app.detail);
  } else if (key.code == KeyCode::Enter || key.code == KeyCode::Esc || (is_char && key.ch == U'q')) {
    close_detail(app);
  }
}

// Whether key closes an overlay opened by the character opener: the opener, Esc or q.
bool closes_overlay(const term::KeyEvent& key, char32_t opener) {
  return key.code == KeyCode::Esc || (key.code == KeyCode::Char && (key.ch == opener || key.ch == U'q'));
}

// The height of the screen whose table shows page_size lines: handle_key sees the screen only
// through page_size, and the layout spends the same lines around the table at every height that
// has one, so the screen's height follows from it. A screen too low for a table counts as
// too_low lines, the fewest that show an overlay's border and one line to scroll, so that every
// line stays reachable; the overlays clamp to the real screen as well.
std::size_t screen_rows_for(std::size_t page_size, std::size_t too_low) {
  constexpr std::uint16_t kTall = 200;
  const std::size_t around = kTall - ui::table_page_size(term::Rect{0, 0, 80, kTall});
  return page_size > 0 ? page_size + around : too_low;
}

// Where a scroll key moves an overlay's first line from scroll, page lines showing at once and
// limit the largest first line; none for any other key. Steps start from the first line on
// screen, so a value kept from a lower screen moves at once.
std::optional<std::size_t> overlay_scroll(const term::KeyEvent& key, std::size_t scroll, std::size_t page,
                                          std::size_t limit) {
  const std::size_t from = std::min(scroll, limit);
  const bool is_char = key.code == KeyCode::Char;
  if (key.code == KeyCode::Up || (is_char && key.ch == U'k')) return from > 0 ? from - 1 : 0;
  if (key.code == KeyCode::Down || (is_char && key.ch == U'j')) return std::min(from + 1, limit);
  if (key.code == KeyCode::PageUp) return from > page ? from - page : 0;
  if (key.code == KeyCode::PageDown) return std::min(from + page, limit);
  return std::nullopt;
}

// While the help is open: scroll it or close it.
void handle_help_key(const term::KeyEvent& key, App& app, std::size_t page_size) {
  if (closes_overlay(key, U'?')) {
    app.help_open = false;
    return;
  }
  // The border and one help line.
  const ui::HelpWindow window = ui::help_window(screen_rows_for(page_size, 3));
  if (const auto to = overlay_scroll(key, app.help_scroll, window.page, window.limit)) app.help_scroll = *to;
}

// While the alert log is open: scroll it or close it.
void handle_alert_log_key(const term::KeyEvent& key, App& app, std::size_t page_size) {
  if (closes_overlay(key, U'!')) {
    app.alert_log_open = false;
    return;
  }
  // The border, the header and one alert.
  const ui::AlertLogWindow window = ui::alert_log_window(app, screen_rows_for(page_size, 4));
  if (const auto to = overlay_scroll(key, app.alert_log_scroll, window.page, window.limit)) {
    app.alert_log_scroll = *to;
  }
}

}  // namespace

std::size_t scroll_down(const App& app, std::size_t lines, std::size_t page_size) {
  return std::min(app.scroll + lines, row_limit(app, page_size));
}

std::size_t scroll_up(const App& app, std::size_t lines) { return app.scroll > lines ? app.scroll - lines : 0; }

bool handle_key(const term::KeyEvent& key, App& app, std::size_t page_size, SteadyTime now) {
  if (app.help_open) {
    handle_help_key(key, app, page_size);
    return false;
  }
  if (app.alert_log_open) {
    handle_alert_log_key(key, app, page_size);
    return false;
  }
  if (app.feed_open) {
    if (closes_overlay(key, U'i')) app.feed_open = false;
    return false;
  }
  if (app.detail) {
    handle_detail_key(key, app);
    return false;
  }
  if (app.search_mode) {
    handle_search_key(key, app);
    return false;
  }
  if (app.scan_mode) {
    handle_scan_key(key, app);
    return false;
  }
  return handle_normal_key(key, app, page_size, now);
}

}  // namespace tickerloom
