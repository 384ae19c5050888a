#include "ui/tab_bar.hpp"

#include <string>
#include <vector>

#include "state/views.hpp"
#include "ui/styles.hpp"

namespace tickerloom::ui {

term::Line tab_bar_line(const App& app) {
  std::vector<term::Span> spans;
  spans.reserve(2 * VIEWS.size() + 4);
  for (std::size_t i = 0; i < VIEWS.size(); ++i) {
    if (i > 0) spans.emplace_back(" ");
    spans.emplace_back("[" + std::string(VIEWS[i].label) + "]", app.tab == i ? styles::kSelectedTab : styles::kMuted);
  }
  spans.emplace_back(" ");
  spans.emplace_back("[9:AH]", app.tab == kAfterHoursTab ? styles::kSelectedAhTab : styles::kMuted);
  if (app.search_mode) {
    spans.emplace_back("  ");
    spans.emplace_back("Search: " + app.search + "_", styles::kYellow);
  } else if (!app.search.empty()) {
    spans.emplace_back("  ");
    spans.emplace_back("Filter: " + app.search, styles::kCyan);
  }
  return term::Line(std::move(spans));
}

void render_tab_bar(const App& app, term::Rect area, term::Buffer& buf) {
  term::render_line(tab_bar_line(app), area, buf);
}

}  // namespace tickerloom::ui
