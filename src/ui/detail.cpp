#include "ui/detail.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/local_time.hpp"
#include "state/app_watch.hpp"
#include "state/views.hpp"
#include "term/block.hpp"
#include "term/sparkline.hpp"
#include "ui/feed_status.hpp"
#include "ui/number_format.hpp"
#include "ui/overlay.hpp"
#include "ui/scanner_table.hpp"
#include "ui/styles.hpp"
#include "ui/theme.hpp"

namespace tickerloom::ui {
namespace {

// Cells of a figure's label and of its value; figures stand three to a line, two cells apart.
constexpr std::size_t kLabel = 8;
constexpr std::size_t kValue = 8;

// Cells of the text of the table's column for sort column: its width less the blank that leads
// each cell.
constexpr std::size_t table_text(SortColumn column) {
  for (const Column& c : kSymbolColumns) {
    if (c.sort == column) return c.width - 1u;
  }
  return 0;
}

// A figure is the text of the table's cell for that kind of number, so it reads the same in
// both places, a larger unit included; the figures without a column of their own take the
// column of their kind (Trades and Float the volume's, Mkt cap the dollar volume's).
constexpr std::size_t kPriceText = table_text(SortColumn::Last);
constexpr std::size_t kPercentText = table_text(SortColumn::Chg);
constexpr std::size_t kVolumeText = table_text(SortColumn::Vol);
constexpr std::size_t kRvolText = table_text(SortColumn::RVol);
constexpr std::size_t kCountText = table_text(SortColumn::Hodc);
constexpr std::size_t kDollarText = table_text(SortColumn::Dvol);
constexpr std::size_t kVpmText = table_text(SortColumn::Vpm);
static_assert(table_text(SortColumn::Gap) == kPercentText && table_text(SortColumn::Hod) == kPriceText);
static_assert(kPriceText <= kValue && kPercentText <= kValue && kVolumeText <= kValue && kRvolText <= kValue &&
              kCountText <= kValue && kDollarText <= kValue && kVpmText <= kValue);

constexpr std::string_view kFigureGap = "  ";
// A const object like the rows' names, so the choice in detail_lines yields a reference and copies
// no string.
const std::optional<std::string> kNoName;  // the name of a symbol with no row at all

// One figure: its label and its value as the table shows it.
struct Figure {
  std::string_view label;
  std::string text;
  term::Style style;
};

Figure absent(std::string_view label) { return {label, "-", styles::kMuted}; }

// Right-aligned here, so that the plain theme's mark can take its leading blank.
Figure percent(std::string_view label, const std::optional<double>& value, Theme theme) {
  if (!value) return absent(label);
  return {label, change_marked(right_to(fit_percent(*value, kPercentText), kValue), *value, theme),
          styles::change_style(*value)};
}

// Three figures take 3 × (8 + 8) + 2 × 2 = 52 cells, within the 56 of kDetailText. The gap goes
// before each figure but the first, so the line ends without one.
term::Line figures(std::initializer_list<Figure> list) {
  std::vector<term::Span> spans;
  for (const Figure& f : list) {
    if (!spans.empty()) spans.emplace_back(std::string(kFigureGap));
    spans.emplace_back(pad_to(f.label, kLabel), styles::kMuted);
    spans.emplace_back(right_to(f.text, kValue), f.style);
  }
  return term::Line(std::move(spans));
}

// The twelve figures of row in four lines; every one "-" without a row.
std::vector<term::Line> figure_lines(const SymbolRow* row, Theme theme) {
  if (row == nullptr) {
    return {figures({absent("Last"), absent("Chg%"), absent("Gap%")}),
            figures({absent("HOD"), absent("HOD#"), absent("Vol")}),
            figures({absent("RVol"), absent("$Vol"), absent("VPM")}),
            figures({absent("Trades"), absent("Float"), absent("Mkt cap")})};
  }
  const SymbolRow& r = *row;
  const Figure rvol = r.rvol ? Figure{"RVol", fit_rvol(*r.rvol, kRvolText), *r.rvol >= 2.0 ? styles::kCyan : styles::kWhite}
                             : absent("RVol");
  const Figure float_shares =
      r.float_shares ? Figure{"Float", fit_volume(*r.float_shares, kVolumeText), {}} : absent("Float");
  const Figure mcap = r.mcap ? Figure{"Mkt cap", fit_dollars(*r.mcap, kDollarText), {}} : absent("Mkt cap");
  return {
      figures({{"Last", fit_price(r.last, kPriceText), {}}, percent("Chg%", r.chg, theme),
               percent("Gap%", r.gap, theme)}),
      figures({{"HOD", fit_price(r.hod, kPriceText), {}},
               {"HOD#", fit_count(r.hodc, kCountText), r.hodc != 0 ? styles::kYellow : styles::kMuted},
               {"Vol", fit_volume(r.vol, kVolumeText), {}}}),
      figures({rvol, {"$Vol", fit_dollars(r.dvol, kDollarText), {}}, {"VPM", fit_volume(r.vpm, kVpmText), {}}}),
      figures({{"Trades", fit_volume(r.tc, kVolumeText), {}}, float_shares, mcap}),
  };
}

// The figures the after-hours list gives; the others are absent.
std::vector<term::Line> figure_lines(const AhRow& r, Theme theme) {
  return {figures({{"Last", fit_price(r.last, kPriceText), {}}, percent("Chg%", r.chg, theme), absent("Gap%")}),
          figures({absent("HOD"), absent("HOD#"), {"Vol", fit_volume(r.vol, kVolumeText), {}}}),
          figures({absent("RVol"), {"$Vol", fit_dollars(r.dvol, kDollarText), {}}, absent("VPM")}),
          figures({absent("Trades"), absent("Float"), absent("Mkt cap")})};
}

// "Volume #3 · Gainers #12 · Losers - · …" over as many lines of width cells as it takes.
std::vector<term::Line> place_lines(const App& app, std::string_view sym, std::size_t width) {
  std::vector<term::Line> lines(1);
  std::size_t used = 0;
  for (std::size_t tab = 0; tab < VIEWS.size(); ++tab) {
    const std::string_view label = VIEWS[tab].label.substr(VIEWS[tab].label.find(':') + 1);
    const std::optional<std::size_t> place = view_place(app, app.pane(), tab, sym);
    const std::string value = place ? "#" + std::to_string(*place + 1) : "-";
    const std::size_t cells = label.size() + 1 + value.size();
    if (used > 0 && used + 3 + cells > width) {
      lines.emplace_back();
      used = 0;
    }
    std::vector<term::Span>& spans = lines.back().spans;
    if (used > 0) {
      spans.emplace_back(" · ", styles::kMuted);
      used += 3;
    }
    spans.emplace_back(std::string(label) + " ", styles::kMuted);
    spans.emplace_back(value, place ? styles::kWhite : styles::kMuted);
    used += cells;
  }
  return lines;
}

// The price line across width cells and, below it, its low, high and span; one line saying
// so when no price was seen.
std::vector<term::Line> price_lines(const std::vector<PricePoint>& prices, std::size_t width) {
  // front, back and the dereferenced minimum below need at least one price.
  if (prices.empty()) return {term::Line::from("No prices seen yet.", styles::kMuted)};
  std::vector<double> values;
  values.reserve(prices.size());
  for (const PricePoint& p : prices) values.push_back(p.price);
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  const double first = values.front();
  const double last = values.back();
  std::vector<term::Span> info{{"low ", styles::kMuted}, fmt_price(*lo), {"  high ", styles::kMuted}, fmt_price(*hi)};
  info.emplace_back("  " + std::to_string(prices.size()) + (prices.size() == 1 ? " price" : " prices"),
                    styles::kMuted);
  // One price has no span. The span runs from the first stored price to the last, and age_text
  // reads a negative one as 0.0s.
  if (prices.size() > 1) {
    info.emplace_back(" over ", styles::kMuted);
    info.emplace_back(age_text(prices.back().at - prices.front().at));
  }
  // The colour compares the two ends only, whatever lies between; a single price is its own first
  // and last, hence white.
  return {term::Line::from(term::sparkline(values, width),
                           last > first ? styles::kGreen : last < first ? styles::kRed : styles::kWhite),
          term::Line(std::move(info))};
}

term::Line highs_line(const std::vector<WallTime>& highs) {
  std::vector<term::Span> spans{{"HOD breaks", styles::kMuted}};
  for (const WallTime& at : highs) spans.emplace_back("  " + local_time_text(at), styles::kYellow);
  if (highs.empty()) spans.emplace_back("  none seen", styles::kMuted);
  return term::Line(std::move(spans));
}

term::Block detail_box(const App& app, const std::string& sym) {
  term::Block box;
  box.top_titles.push_back(term::Line({{" " + sym + " ", styles::kSymbolCell}}));
  if (app.watch.contains(sym)) {
    box.top_titles.push_back(term::Line({{" watched ", styles::kYellow}}, term::Style(), term::Alignment::Right));
  }
  box.bottom_titles.push_back(term::Line({{" ↑↓ k j: move  w: watch  Enter, Esc or q: close ", styles::kMuted}},
                                         term::Style(), term::Alignment::Right));
  return box;
}

}  // namespace

std::vector<term::Line> detail_lines(const App& app, std::size_t width) {
  if (!app.detail) return {};
  const std::string& sym = *app.detail;
  const std::optional<SymbolRow> tracked = tracked_row(app, sym);
  const SymbolRow* row = tracked ? &*tracked : nullptr;
  const AhRow* after_hours = row == nullptr ? after_hours_only_row(app, sym) : nullptr;
  const std::optional<std::string>& name = row != nullptr ? row->name : after_hours != nullptr ? after_hours->name : kNoName;
  std::vector<term::Line> lines;
  // The first line spans the whole width, so the box keeps its size whatever the texts.
  if (name) {
    lines.push_back(term::Line::from(pad_to(cut_to(*name, width), width), styles::kWhite.bold()));
  } else {
    lines.push_back(term::Line::from(pad_to("-", width), styles::kMuted));
  }
  lines.push_back(term::Line::from(cut_to(row != nullptr && row->sector ? *row->sector : "-", width), styles::kMuted));
  if (after_hours != nullptr) {
    lines.push_back(term::Line::from("only in the after-hours list", styles::kMuted));
  } else if (!in_feed(app, sym)) {
    lines.push_back(term::Line::from(row != nullptr ? "no longer in the feed" : "not in the feed", styles::kRed));
  }
  lines.emplace_back();
  for (term::Line& line :
       after_hours != nullptr ? figure_lines(*after_hours, app.look.theme) : figure_lines(row, app.look.theme)) {
    lines.push_back(std::move(line));
  }
  lines.emplace_back();
  for (term::Line& line : place_lines(app, sym, width)) lines.push_back(std::move(line));
  lines.emplace_back();
  const std::optional<SymbolId> id = app.symbols.id_of(sym);
  const std::optional<SymbolHistory> history = id ? app.history.find(*id) : std::nullopt;
  for (term::Line& line : price_lines(history ? history->prices : std::vector<PricePoint>{}, width)) {
    lines.push_back(std::move(line));
  }
  lines.push_back(highs_line(history ? history->highs : std::vector<WallTime>{}));
  return lines;
}

void render_detail(const App& app, term::Rect panel, term::Buffer& buf) {
  if (!app.detail) return;
  panel = panel.intersection(buf.area());
  // A blank column and the border on each side of the text.
  const std::size_t width = std::min<std::size_t>(kDetailText, panel.width > 4 ? panel.width - 4 : 0);
  const std::vector<term::Line> lines = detail_lines(app, width);
  render_overlay(detail_box(app, *app.detail), lines, overlay_area(panel, lines), buf);
}

}  // namespace tickerloom::ui
