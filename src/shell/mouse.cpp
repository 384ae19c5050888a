/*
 * Turns one mouse event into changes of the view state by testing the pointer against the layout
 * that the ui functions work out from app and screen. The pane is settled first; then the wheel
 * scrolls it, or a left press focuses it and goes on to its tabs and rows.
 */
#include "shell/mouse.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/keys.hpp"
#include "state/app_detail.hpp"
#include "state/panes.hpp"
#include "state/view_actions.hpp"
#include "state/views.hpp"
#include "ui/screen.hpp"

namespace tickerloom {

void handle_mouse(const term::MouseEvent& mouse, App& app, term::Rect screen) {
  if (app.help_open || app.alert_log_open || app.feed_open || app.detail) return;
  const std::optional<std::size_t> under = ui::pane_at(app, screen, mouse.column, mouse.row);
  const std::size_t pane = under.value_or(app.focus);
  // This may be an unfocused pane: the wheel scrolls it without moving the focus.
  TableView& view = app.panes[pane];
  switch (mouse.kind) {
    case term::MouseKind::ScrollUp:
      view.scroll = scroll_up(view, kWheelLines);
      break;
    case term::MouseKind::ScrollDown:
      view.scroll = scroll_down(app, view, kWheelLines, ui::table_page_size(app, screen, pane));
      break;
    case term::MouseKind::Down:
      // Tests under, not pane, because pane falls back to the focused one and a press outside the
      // panes must do nothing.
      if (mouse.button != term::MouseButton::Left || !under) break;
      focus_pane(app, pane);
      if (const auto tab = ui::tab_at(app, screen, mouse.column, mouse.row)) {
        select_view(app, *tab);
        break;
      }
      // The row index is looked up in this same list, whose size is passed to row_at.
      if (std::vector<std::string> syms = view_symbols(app, view); !syms.empty()) {
        if (const auto at = ui::row_at(app, screen, syms.size(), mouse.column, mouse.row)) {
          open_detail(app, std::move(syms[*at]));
        }
      }
      break;
    default:
      break;
  }
}

}  // namespace tickerloom
