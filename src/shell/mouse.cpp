#include "shell/mouse.hpp"

#include <string>
#include <utility>
#include <vector>

#include "shell/keys.hpp"
#include "state/app_detail.hpp"
#include "state/view_actions.hpp"
#include "state/views.hpp"
#include "ui/screen.hpp"

namespace tickerloom {

void handle_mouse(const term::MouseEvent& mouse, App& app, std::size_t page_size, term::Rect screen) {
  if (app.help_open || app.alert_log_open || app.feed_open || app.detail) return;
  switch (mouse.kind) {
    case term::MouseKind::ScrollUp:
      app.scroll = scroll_up(app, kWheelLines);
      break;
    case term::MouseKind::ScrollDown:
      app.scroll = scroll_down(app, kWheelLines, page_size);
      break;
    case term::MouseKind::Down:
      if (mouse.button != term::MouseButton::Left) break;
      if (const auto tab = ui::tab_at(app, screen, mouse.column, mouse.row)) {
        select_view(app, *tab);
        break;
      }
      if (std::vector<std::string> syms = view_symbols(app); !syms.empty()) {
        if (const auto at = ui::row_at(screen, app.scroll, syms.size(), mouse.column, mouse.row)) {
          open_detail(app, std::move(syms[*at]));
        }
      }
      break;
    default:
      break;
  }
}

}  // namespace tickerloom
