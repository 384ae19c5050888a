#include "ui/tab_bar.hpp"

#include <optional>
#include <string>
#include <vector>

#include "state/freeze.hpp"
#include "state/views.hpp"
#include "term/text.hpp"
#include "ui/styles.hpp"

namespace tickerloom::ui {
namespace {

// One piece of the bar and, for a tab label, the view it stands for.
struct Segment {
  term::Span span;
  std::optional<std::size_t> tab;
};

// The bar's pieces in order; both the drawing and the click positions come from here.
std::vector<Segment> tab_bar_segments(const App& app) {
  std::vector<Segment> segments;
  segments.reserve(2 * VIEWS.size() + 8);
  for (std::size_t i = 0; i < VIEWS.size(); ++i) {
    if (i > 0) segments.push_back({" ", std::nullopt});
    segments.push_back(
        {{"[" + std::string(VIEWS[i].label) + "]", app.tab == i ? styles::kSelectedTab : styles::kMuted}, i});
  }
  segments.push_back({" ", std::nullopt});
  segments.push_back(
      {{"[9:AH]", app.tab == kAfterHoursTab ? styles::kSelectedAhTab : styles::kMuted}, kAfterHoursTab});
  if (!app.watch.empty()) {
    segments.push_back({" ", std::nullopt});
    segments.push_back({{"[0:Watch]", app.tab == kWatchTab ? styles::kSelectedTab : styles::kMuted}, kWatchTab});
  }
  // "Frozen" comes before the filter note, but after the prompt while a search is typed, so
  // that a bar cut at a narrow screen's edge loses the note rather than the prompt.
  const bool frozen = frozen_table(app) != nullptr;
  const auto frozen_note = [&segments] {
    segments.push_back({"  ", std::nullopt});
    segments.push_back({{"Frozen", styles::kFrozenNote}, std::nullopt});
  };
  if (app.search_mode) {
    segments.push_back({"  ", std::nullopt});
    segments.push_back({{"Search: " + app.search + "_", styles::kYellow}, std::nullopt});
    if (frozen) frozen_note();
  } else {
    if (frozen) frozen_note();
    if (!app.search.empty()) {
      segments.push_back({"  ", std::nullopt});
      segments.push_back({{"Filter: " + app.search, styles::kCyan}, std::nullopt});
    }
  }
  return segments;
}

}  // namespace

term::Line tab_bar_line(const App& app) {
  std::vector<term::Span> spans;
  for (Segment& segment : tab_bar_segments(app)) spans.push_back(std::move(segment.span));
  return term::Line(std::move(spans));
}

std::vector<TabLabel> tab_labels(const App& app) {
  std::vector<TabLabel> labels;
  std::size_t x = 0;
  for (const Segment& segment : tab_bar_segments(app)) {
    const std::size_t width = term::display_width(segment.span.content);
    if (segment.tab) labels.push_back(TabLabel{*segment.tab, x, x + width});
    x += width;
  }
  return labels;
}

void render_tab_bar(const App& app, term::Rect area, term::Buffer& buf) {
  term::render_line(tab_bar_line(app), area, buf);
}

}  // namespace tickerloom::ui
