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

// The cells of segments.
std::size_t width_of(const std::vector<Segment>& segments) {
  std::size_t width = 0;
  for (const Segment& segment : segments) width += term::display_width(segment.span.content);
  return width;
}

// Makes the tab labels give way until the bar built so far (the labels, then a prompt) fits in
// width, so that what the user types is seen whole: first the labels but the selected one
// shrink to their digit ("[2]"), the last first; then they go, the last first; then the
// selected one, and with it the blanks before the prompt. The labels lead the bar, with a blank
// between them and two after the last.
void make_room_for_prompt(std::vector<Segment>& segments, std::size_t width, std::size_t selected) {
  std::size_t labels_end = 0;  // one past the last label
  while (labels_end < segments.size() && (segments[labels_end].tab || segments[labels_end].span.content == " ")) {
    ++labels_end;
  }
  const auto unselected = [selected](const Segment& segment) { return segment.tab && *segment.tab != selected; };
  for (std::size_t i = labels_end; i-- > 0 && width_of(segments) > width;) {
    if (unselected(segments[i])) segments[i].span.content = "[" + std::to_string((*segments[i].tab + 1) % 10) + "]";
  }
  // The last label, the selected one only when no other is left.
  const auto last_label = [&]() -> std::optional<std::size_t> {
    std::optional<std::size_t> any;
    for (std::size_t i = labels_end; i-- > 0;) {
      if (unselected(segments[i])) return i;
      if (segments[i].tab && !any) any = i;
    }
    return any;
  };
  while (width_of(segments) > width) {
    const std::optional<std::size_t> label = last_label();
    if (!label) break;
    // The label and the blank that joins it to the others: the one before it, or after the first.
    std::size_t from = *label;
    std::size_t to = *label + 1;
    if (from > 0) {
      --from;
    } else if (to < labels_end) {
      ++to;
    }
    segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(from), segments.begin() + static_cast<std::ptrdiff_t>(to));
    labels_end -= to - from;
    if (labels_end == 0 && !segments.empty() && segments.front().span.content == "  ") segments.erase(segments.begin());
  }
}

// The bar's pieces in order; both the drawing and the click positions come from here.
std::vector<Segment> tab_bar_segments(const App& app, const TableView& view, std::size_t width) {
  std::vector<Segment> segments;
  segments.reserve(2 * VIEWS.size() + 8);
  for (std::size_t i = 0; i < VIEWS.size(); ++i) {
    if (i > 0) segments.push_back({" ", std::nullopt});
    segments.push_back(
        {{"[" + std::string(VIEWS[i].label) + "]", view.tab == i ? styles::kSelectedTab : styles::kMuted}, i});
  }
  segments.push_back({" ", std::nullopt});
  segments.push_back(
      {{"[9:AH]", view.tab == kAfterHoursTab ? styles::kSelectedAhTab : styles::kMuted}, kAfterHoursTab});
  if (!app.watch.empty()) {
    segments.push_back({" ", std::nullopt});
    segments.push_back({{"[0:Watch]", view.tab == kWatchTab ? styles::kSelectedTab : styles::kMuted}, kWatchTab});
  }
  // "Frozen" comes before the filter note, but after the prompt while a search is typed, so
  // that a bar cut at a narrow screen's edge loses the note rather than the prompt.
  const bool frozen = frozen_table(view) != nullptr;
  const auto frozen_note = [&segments] {
    segments.push_back({"  ", std::nullopt});
    segments.push_back({{"Frozen", styles::kFrozenNote}, std::nullopt});
  };
  // The scan's note leads the notes, before "Frozen"; it too comes after a prompt.
  const auto scan_note = [&segments, &view] {
    if (!view.scan) return;
    segments.push_back({"  ", std::nullopt});
    segments.push_back({{"Scan: " + view.scan->text, styles::kCyan}, std::nullopt});
  };
  if (view.scan_mode) {
    segments.push_back({"  ", std::nullopt});
    segments.push_back({{"Scan: " + view.scan_text + "_", styles::kYellow}, std::nullopt});
    if (view.scan_error) {
      segments.push_back({"  ", std::nullopt});
      segments.push_back({{*view.scan_error, styles::kRed}, std::nullopt});
    }
    // Only the prompt makes the labels give way; the notes after it are cut at the edge.
    make_room_for_prompt(segments, width, view.tab);
    if (frozen) frozen_note();
    if (!view.search.empty()) {
      segments.push_back({"  ", std::nullopt});
      segments.push_back({{"Filter: " + view.search, styles::kCyan}, std::nullopt});
    }
  } else if (view.search_mode) {
    segments.push_back({"  ", std::nullopt});
    segments.push_back({{"Search: " + view.search + "_", styles::kYellow}, std::nullopt});
    make_room_for_prompt(segments, width, view.tab);
    scan_note();
    if (frozen) frozen_note();
  } else {
    scan_note();
    if (frozen) frozen_note();
    if (!view.search.empty()) {
      segments.push_back({"  ", std::nullopt});
      segments.push_back({{"Filter: " + view.search, styles::kCyan}, std::nullopt});
    }
  }
  return segments;
}

}  // namespace

term::Line tab_bar_line(const App& app, const TableView& view, std::size_t width) {
  std::vector<term::Span> spans;
  for (Segment& segment : tab_bar_segments(app, view, width)) spans.push_back(std::move(segment.span));
  return term::Line(std::move(spans));
}

std::vector<TabLabel> tab_labels(const App& app, const TableView& view, std::size_t width) {
  std::vector<TabLabel> labels;
  std::size_t x = 0;
  for (const Segment& segment : tab_bar_segments(app, view, width)) {
    const std::size_t width = term::display_width(segment.span.content);
    if (segment.tab) labels.push_back(TabLabel{*segment.tab, x, x + width});
    x += width;
  }
  return labels;
}

void render_tab_bar(const App& app, const TableView& view, term::Rect area, term::Buffer& buf) {
  term::render_line(tab_bar_line(app, view, area.width), area, buf);
}

}  // namespace tickerloom::ui
