#include "shell/keys.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/utf8.hpp"
#include "state/app_alerts.hpp"
#include "state/app_detail.hpp"
#include "state/app_watch.hpp"
#include "state/panes.hpp"
#include "state/scan.hpp"
#include "state/view_actions.hpp"
#include "state/views.hpp"
#include "ui/alert_log.hpp"
#include "ui/help.hpp"
#include "ui/pane_layout.hpp"
#include "ui/scanner_table.hpp"
#include "ui/screen.hpp"

namespace tickerloom {
namespace {

using term::KeyCode;

// Down and Page Down stop where the last page is full.
std::size_t row_limit(const App& app, const TableView& view, std::size_t page_size) {
  const std::size_t total = total_rows(app, view);
  return total > page_size ? total - page_size : 0;
}

void handle_search_key(const term::KeyEvent& key, TableView& view) {
  switch (key.code) {
    case KeyCode::Backspace:
      if (!view.search.empty()) view.search.erase(utf8::char_start(view.search, view.search.size() - 1));
      view.scroll = 0;
      break;
    case KeyCode::Enter:
      view.search_mode = false;
      break;
    case KeyCode::Esc:
      view.search_mode = false;
      view.search.clear();
      view.scroll = 0;
      break;
    case KeyCode::Char:
      utf8::append(view.search, key.ch);
      view.scroll = 0;
      break;
    default:
      break;
  }
}

// While a scan is typed: every character is part of it; Enter tries it, Esc leaves the scan in
// force, Up and Down bring back the scans applied before, newest first.
void handle_scan_key(const term::KeyEvent& key, App& app) {
  TableView& view = app.pane();
  switch (key.code) {
    case KeyCode::Char:
      if ((key.mods & term::kControl) != 0) return;  // Ctrl-C and the like are no part of a scan
      utf8::append(view.scan_text, key.ch);
      break;
    case KeyCode::Backspace:
      if (!view.scan_text.empty()) view.scan_text.erase(utf8::char_start(view.scan_text, view.scan_text.size() - 1));
      break;
    case KeyCode::Up:
      if (app.scan_history.empty()) return;
      view.scan_recalled = view.scan_recalled ? std::min(*view.scan_recalled + 1, app.scan_history.size() - 1) : 0;
      view.scan_text = app.scan_history[*view.scan_recalled];
      view.scan_error.reset();
      return;
    case KeyCode::Down:
      if (!view.scan_recalled) return;
      // Past the newest the prompt is empty again.
      if (*view.scan_recalled == 0) {
        view.scan_recalled.reset();
        view.scan_text.clear();
      } else {
        view.scan_text = app.scan_history[--*view.scan_recalled];
      }
      view.scan_error.reset();
      return;
    case KeyCode::Esc:
      view.scan_mode = false;
      view.scan_error.reset();
      return;
    case KeyCode::Enter: {
      Result<Scan> scan = parse_scan(view.scan_text);
      if (!scan) {
        view.scan_error = std::move(scan.error().message);
        return;
      }
      if (!scan->conditions.empty()) {
        std::erase(app.scan_history, scan->text);
        app.scan_history.insert(app.scan_history.begin(), scan->text);
      }
      set_scan(app, std::move(*scan));  // one without conditions clears the scan
      view.scan_mode = false;
      view.scan_error.reset();
      view.scan_recalled.reset();
      return;
    }
    default:
      return;
  }
  // An edit: the text is new, so is what may be wrong with it.
  view.scan_error.reset();
  view.scan_recalled.reset();
}

bool handle_normal_key(const term::KeyEvent& key, App& app, term::Rect screen, SteadyTime now) {
  TableView& view = app.pane();
  const std::size_t page_size = ui::table_page_size(app, screen, app.focus);
  const bool is_char = key.code == KeyCode::Char;
  if (key.code == KeyCode::Up || (is_char && key.ch == U'k')) {
    view.scroll = scroll_up(view, 1);
  } else if (key.code == KeyCode::Down || (is_char && key.ch == U'j')) {
    view.scroll = scroll_down(app, view, 1, page_size);
  } else if (key.code == KeyCode::PageUp) {
    view.scroll = scroll_up(view, page_size);
  } else if (key.code == KeyCode::PageDown) {
    view.scroll = scroll_down(app, view, page_size, page_size);
  } else if (key.code == KeyCode::Esc) {
    view.search.clear();
    view.scroll = 0;
  } else if (key.code == KeyCode::Enter) {
    // The detail of the first row on screen.
    const std::vector<std::string> syms = view_symbols(app, view);
    if (!syms.empty()) open_detail(app, syms[ui::window_start(view.scroll, syms.size())]);
  } else if (key.code == KeyCode::Tab) {
    focus_next_pane(app);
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
      view.scan_mode = true;
      view.scan_text.clear();
      view.scan_error.reset();
      view.scan_recalled.reset();
    } else if (key.ch == U'/') {
      view.search_mode = true;
      view.search.clear();
      view.scroll = 0;
    } else if (key.ch == U'p') {
      set_layout(app, ui::next_layout(app.layout, screen));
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
    // handle_key calls this handler only while app.detail is set, which the dereference relies on.
    toggle_watch(app, *app.detail);
  } else if (key.code == KeyCode::Enter || key.code == KeyCode::Esc || (is_char && key.ch == U'q')) {
    close_detail(app);
  }
}

// Whether key closes an overlay opened by the character opener: the opener, Esc or q.
bool closes_overlay(const term::KeyEvent& key, char32_t opener) {
  return key.code == KeyCode::Esc || (key.code == KeyCode::Char && (key.ch == opener || key.ch == U'q'));
}

// The lines of a screen an overlay scrolls within: its own, but at least too_low, the fewest that
// show the overlay's border and one line to scroll, so that every line stays reachable; the
// overlays clamp to the real screen as well.
std::size_t overlay_rows(term::Rect screen, std::size_t too_low) {
  return std::max<std::size_t>(screen.height, too_low);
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

// While the help is open: scroll it within the screen, as render_help draws it, or close it.
void handle_help_key(const term::KeyEvent& key, App& app, term::Rect screen) {
  if (closes_overlay(key, U'?')) {
    app.help_open = false;
    return;
  }
  // The border and one help line.
  const ui::HelpWindow window = ui::help_window(overlay_rows(screen, 3));
  if (const auto to = overlay_scroll(key, app.help_scroll, window.page, window.limit)) app.help_scroll = *to;
}

// While the alert log is open: scroll it within the screen, as render_alert_log draws it, or
// close it.
void handle_alert_log_key(const term::KeyEvent& key, App& app, term::Rect screen) {
  if (closes_overlay(key, U'!')) {
    app.alert_log_open = false;
    return;
  }
  // The border, the header and one alert.
  const ui::AlertLogWindow window = ui::alert_log_window(app, overlay_rows(screen, 4));
  if (const auto to = overlay_scroll(key, app.alert_log_scroll, window.page, window.limit)) {
    app.alert_log_scroll = *to;
  }
}

}  // namespace

std::size_t scroll_down(const App& app, const TableView& view, std::size_t lines, std::size_t page_size) {
  return std::min(view.scroll + lines, row_limit(app, view, page_size));
}

std::size_t scroll_up(const TableView& view, std::size_t lines) {
  return view.scroll > lines ? view.scroll - lines : 0;
}

bool handle_key(const term::KeyEvent& key, App& app, term::Rect screen, SteadyTime now) {
  if (app.help_open) {
    handle_help_key(key, app, screen);
    return false;
  }
  if (app.alert_log_open) {
    handle_alert_log_key(key, app, screen);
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
  if (app.pane().search_mode) {
    handle_search_key(key, app.pane());
    return false;
  }
  if (app.pane().scan_mode) {
    handle_scan_key(key, app);
    return false;
  }
  return handle_normal_key(key, app, screen, now);
}

}  // namespace tickerloom
