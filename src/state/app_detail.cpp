/*
 * Changes which symbol the detail shows, then drops the kept rows that nothing tracks any more.
 * The drop has to follow the change, because it compares each kept row with app.detail.
 */
#include "state/app_detail.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "state/app_watch.hpp"
#include "state/views.hpp"

namespace tickerloom {

void open_detail(App& app, std::string sym) {
  app.detail = std::move(sym);
  drop_untracked_rows(app);  // the last row kept for the symbol shown before
}

void close_detail(App& app) {
  app.detail.reset();
  drop_untracked_rows(app);
}

void move_detail(App& app, int step) {
  if (!app.detail) return;
  const std::vector<std::string> syms = view_symbols(app, app.pane());
  const auto it = std::find(syms.begin(), syms.end(), *app.detail);
  if (it == syms.end()) return;
  // No wrapping: with three rows and the last one shown, step 1 gives 3 and the detail stays.
  const auto at = (it - syms.begin()) + step;
  if (at < 0 || at >= static_cast<std::ptrdiff_t>(syms.size())) return;
  open_detail(app, syms[static_cast<std::size_t>(at)]);
}

}  // namespace tickerloom
