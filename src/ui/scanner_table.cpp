/*
 * Turns a pane's view into a drawn table: the rows come from the state, only those inside the
 * scroll window become styled cells, and the box, tab bar and footer are drawn around them. Cell
 * texts are fitted to their column, then padded behind one leading blank, which the watch dot or a
 * change mark may replace. The column sets fix the order in which a row's cells must be pushed.
 * Colours of single values sit on the cells, while stripe and alert highlight sit on the row.
 */
#include "ui/scanner_table.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/utf8.hpp"
#include "state/app_alerts.hpp"
#include "state/app_watch.hpp"
#include "state/freeze.hpp"
#include "state/views.hpp"
#include "term/block.hpp"
#include "term/layout.hpp"
#include "term/line.hpp"
#include "ui/footer.hpp"
#include "ui/number_format.hpp"
#include "ui/styles.hpp"
#include "ui/tab_bar.hpp"
#include "ui/theme.hpp"

namespace tickerloom::ui {
namespace {

template <std::size_t N>
constexpr bool headers_fit(const std::array<Column, N>& columns) {
  // Compares bytes with cells, which agree only while the header texts are plain ASCII.
  for (const Column& c : columns) {
    if (c.header.size() != c.width) return false;
  }
  return true;
}
// A width changed without its header text, or the reverse, stops the build here.
static_assert(headers_fit(kSymbolColumns) && headers_fit(kAfterHoursColumns));

// A sortable column's header ends in a blank, where the sort mark goes.
template <std::size_t N>
constexpr bool room_for_mark(const std::array<Column, N>& columns) {
  for (const Column& c : columns) {
    if (c.sort != SortColumn::None && c.header.back() != ' ') return false;
  }
  return true;
}
// Without the trailing blank, header_text would add its mark to a full header and return a text
// one cell wider than the column.
static_assert(room_for_mark(kSymbolColumns) && room_for_mark(kAfterHoursColumns));

// " " + text, then blanks up to width characters after the leading blank.
std::string left_aligned(std::string_view text, std::size_t width) {
  std::string out = " ";
  out += text;
  // Counts characters, not bytes, so multibyte text still lines up. Text longer than width is
  // neither cut nor padded; callers pass one that fits. "AAPL" at width 6 gives one blank, the
  // text and two blanks, 7 cells in all.
  const std::size_t n = utf8::char_count(text);
  if (n < width) out.append(width - n, ' ');
  return out;
}

// " ", then blanks so that text ends width characters after the leading blank.
std::string right_aligned(std::string_view text, std::size_t width) {
  std::string out = " ";
  const std::size_t n = utf8::char_count(text);
  if (n < width) out.append(width - n, ' ');
  out += text;
  return out;
}

term::Line cell(std::string text, const term::Style& style = {}) { return term::Line::from(std::move(text), style); }

// A signed-percent cell: the colour (and the plain theme's mark) follows the unrounded value;
// absent shows a gray "-".
term::Line percent_cell(const std::optional<double>& value, Theme theme) {
  if (!value) return cell(right_aligned("-", 7), styles::kMuted);
  // Fit and padding both use 7, the column's 8 cells less the leading blank. The mark is applied
  // after padding because it takes that blank's place.
  return cell(change_marked(right_aligned(fit_percent(*value, 7), 7), *value, theme), styles::change_style(*value));
}

template <std::size_t N>
term::Row header_row(const std::array<Column, N>& columns, const term::Style& style, ColumnSort sort) {
  std::vector<term::Line> cells;
  cells.reserve(N);
  for (const Column& c : columns) cells.push_back(cell(header_text(c, sort)));
  return term::Row(std::move(cells), style);
}

template <std::size_t N>
std::vector<std::uint16_t> widths_of(const std::array<Column, N>& columns) {
  std::vector<std::uint16_t> widths;
  widths.reserve(N);
  for (const Column& c : columns) widths.push_back(c.width);
  return widths;
}

// The table of one view: header (marking the sorted column), the formatted window rows, fixed
// widths, one-cell gaps; rows of symbols highlighted by an alert in reverse video.
template <class R, std::size_t N, class Format, class Highlighted>
term::Table window_table(const std::vector<R>& rows, std::size_t scroll, std::uint16_t height,
                         const std::array<Column, N>& columns, const term::Style& header_style, ColumnSort sort,
                         Format format, Highlighted highlighted) {
  term::Table table;
  table.widths = widths_of(columns);
  table.column_spacing = 1;
  table.header = header_row(columns, header_style, sort);
  // The scroll is clamped here, not in the view, so a list that shrank still shows its last row.
  // With 100 rows, scroll 95 and height 10, rows 95 to 99 are formatted.
  const std::size_t start = window_start(scroll, rows.size());
  const std::size_t end = std::min(start + height, rows.size());
  table.rows.reserve(end - start);
  for (std::size_t i = start; i < end; ++i) {
    // Stripes count from the top of the window, so the first row shown has the even stripe at any
    // scroll position.
    const term::Style& stripe = stripe_style(i - start);
    table.rows.push_back(format(rows[i], highlighted(rows[i].sym) ? stripe.reversed() : stripe));
  }
  return table;
}

// Every cell of a row whose symbol left the feed in dark gray.
void dim(std::vector<term::Line>& cells) {
  // Overwrites the foreground of each span, so it must run after the last cell is pushed; a cell
  // added later would keep its own colour. The row's stripe is not touched.
  for (term::Line& c : cells) {
    for (term::Span& span : c.spans) span.style = span.style.fg(term::colors::dark_gray);
  }
}

// The symbol's cell; a watched symbol's blank before it becomes a yellow dot.
term::Line symbol_cell(const std::string& sym, RowMark mark) {
  if (mark == RowMark::Watched) {
    // substr(1) drops the leading blank, which is one byte, and the dot fills that cell. Two spans
    // are needed because the dot and the symbol have different colours.
    return term::Line({{"•", styles::kYellow}, {left_aligned(sym, 6).substr(1), styles::kSymbolCell}});
  }
  return cell(left_aligned(sym, 6), styles::kSymbolCell);
}

}  // namespace

// Cells go in the order of kSymbolColumns, since header and widths are matched to them by position
// alone. Each fit width is the column's width less one for the leading blank: 7 for an 8-cell
// column, 6 for a 7-cell one. A change to a column has to be made in both places.
term::Row format_symbol_row(const SymbolRow& row, const term::Style& stripe, RowMark mark, Theme theme) {
  std::vector<term::Line> cells;
  cells.reserve(kSymbolColumns.size());
  cells.push_back(symbol_cell(row.sym, mark));
  cells.push_back(cell(right_aligned(fit_price(row.last, 7), 7)));
  cells.push_back(percent_cell(row.chg, theme));
  cells.push_back(cell(right_aligned(fit_volume(row.vol, 7), 7)));
  if (row.rvol) {
    // The colour follows the unrounded ratio: 1.96 reads "2.0x" but stays white.
    cells.push_back(cell(right_aligned(fit_rvol(*row.rvol, 6), 6), *row.rvol >= 2.0 ? styles::kCyan : styles::kWhite));
  } else {
    cells.push_back(cell(right_aligned("-", 6), styles::kMuted));
  }
  cells.push_back(percent_cell(row.gap, theme));
  cells.push_back(cell(right_aligned(fit_price(row.hod, 7), 7)));
  cells.push_back(cell(right_aligned(fit_count(row.hodc, 6), 6), row.hodc != 0 ? styles::kYellow : styles::kMuted));
  cells.push_back(cell(right_aligned(fit_dollars(row.dvol, 7), 7)));
  cells.push_back(cell(right_aligned(fit_volume(row.vpm, 6), 6)));
  if (mark == RowMark::Gone) dim(cells);
  return term::Row(std::move(cells), stripe);
}

term::Row format_ah_row(const AhRow& row, const term::Style& stripe, RowMark mark, Theme theme) {
  std::vector<term::Line> cells;
  cells.reserve(kAfterHoursColumns.size());
  cells.push_back(symbol_cell(row.sym, mark));
  cells.push_back(cell(right_aligned(fit_price(row.last, 7), 7)));
  // The change is a plain number here, with no absent case, so percent_cell and its gray "-" are
  // not needed.
  cells.push_back(cell(change_marked(right_aligned(fit_percent(row.chg, 7), 7), row.chg, theme),
                       styles::change_style(row.chg)));
  cells.push_back(cell(right_aligned(fit_price(row.prev, 7), 7), styles::kMuted));
  cells.push_back(cell(right_aligned(fit_volume(row.vol, 7), 7)));
  cells.push_back(cell(right_aligned(fit_dollars(row.dvol, 7), 7)));
  if (mark == RowMark::Gone) dim(cells);
  return term::Row(std::move(cells), stripe);
}

std::string header_text(const Column& column, ColumnSort sort) {
  // The test for None comes first so that the symbol column stays unmarked even when the view's
  // own sort column is None.
  if (column.sort == SortColumn::None || column.sort != sort.column) return std::string(column.header);
  // Trailing blanks are cut before the mark is added, then restored as far as they fit. " Last   "
  // becomes " Last" (5), gains the mark (6) and gets 2 blanks to reach 8.
  std::string text(column.header.substr(0, column.header.find_last_not_of(' ') + 1));
  text += sort.ascending ? "▲" : "▼";
  // The mark is three bytes but one character, so size() would pad two cells too few.
  const std::size_t n = utf8::char_count(text);
  if (n < column.width) text.append(column.width - n, ' ');
  return text;
}

const term::Style& stripe_style(std::size_t index) { return index % 2 == 0 ? styles::kEvenRow : styles::kOddRow; }

// The zero case is tested first because count - 1 would wrap round for an unsigned count of 0.
// With 120 rows, a scroll of 500 gives 119.
std::size_t window_start(std::size_t scroll, std::size_t count) { return count == 0 ? 0 : std::min(scroll, count - 1); }

std::optional<TablePanelLayout> table_panel_layout(term::Rect area) {
  const term::Rect inner = term::Block().inner(area);
  // Bar, spacer and legend take one line each, so 4 is the least that leaves the table a line. At
  // exactly 4 that line is the header and no symbol shows.
  if (inner.height < 4) return std::nullopt;
  const auto [bar, spacer, table_area, legend] =
      term::split_vertical(inner, {term::Constraint::length(1), term::Constraint::length(1), term::Constraint::fill(),
                                   term::Constraint::length(1)});
  return TablePanelLayout{bar, table_area, legend};
}

void render_table(const App& app, std::size_t pane, term::Rect area, term::Buffer& buf, SteadyTime now,
                  const term::Style& border, std::vector<ShownTop>* shown) {
  const TableView& view = app.panes[pane];
  // Clipped before anything is laid out, so the parts computed below stay inside the buffer.
  area = area.intersection(buf.area());
  term::Block box;
  box.border_style = border;
  term::render_block(box, area, buf);
  const auto layout = table_panel_layout(area);
  // Leaves before shown is touched: a pane too small for a table reports no top rows.
  if (!layout) return;
  const auto& [bar, table_area, legend] = *layout;
  render_tab_bar(app, view, bar, buf);
  // The look's note is the screen's: on the focused pane's bar alone.
  if (pane == app.focus) render_look_note(app, view, bar, buf, now);

  const auto highlighted = [&app, now](const std::string& sym) {
    return row_highlighted(app, sym, now);
  };
  const ColumnSort sort = view.sorts[view.tab];
  // Counts the whole view, not the window, because the footer is given the scroll position and the
  // total.
  std::size_t count = 0;
  if (view.tab == kAfterHoursTab) {
    const std::vector<AhRow> rows = get_ah_rows(app, view);
    count = rows.size();
    // The symbols a frozen list still shows after they left it.
    std::vector<std::string_view> gone;
    // The collected string views point into the held rows, so those rows must stay in place until
    // the table is drawn.
    for (const HeldRow<AhRow>* held : held_ah_rows(view)) {
      if (held->gone) gone.push_back(held->row.sym);
    }
    const auto format = [&app, &gone](const AhRow& row, const term::Style& stripe) {
      const bool left = std::find(gone.begin(), gone.end(), row.sym) != gone.end();
      // Gone is tested before Watched, so a watched symbol that left the list is dimmed and loses
      // its dot.
      const RowMark mark = left ? RowMark::Gone : app.watch.contains(row.sym) ? RowMark::Watched : RowMark::None;
      return format_ah_row(row, stripe, mark, app.look.theme);
    };
    term::render_table(window_table(rows, view.scroll, table_area.height, kAfterHoursColumns, styles::kAhHeader, sort,
                                    format, highlighted),
                       table_area, buf);
  } else if (view.tab == kWatchTab) {
    const std::vector<SymbolRow> rows = watch_view_rows(app, view);
    count = rows.size();
    const auto format = [&app](const SymbolRow& row, const term::Style& stripe) {
      // A symbol trading only after hours still counts as present here. Watched is not used, since
      // it would put a dot on each row of this view.
      const bool shown_by_feed = in_feed(app, row.sym) || after_hours_only_row(app, row.sym) != nullptr;
      return format_symbol_row(row, stripe, shown_by_feed ? RowMark::None : RowMark::Gone, app.look.theme);
    };
    term::render_table(
        window_table(rows, view.scroll, table_area.height, kSymbolColumns, styles::kHeader, sort, format, highlighted),
        table_area, buf);
  } else {
    const std::vector<SymbolRow> rows = table_rows(app, view);
    count = rows.size();
    // A frozen table's row whose symbol left shows dimmed, whether watched or not.
    const bool frozen = frozen_table(view) != nullptr;
    const auto format = [&app, frozen](const SymbolRow& row, const term::Style& stripe) {
      // The feed is asked only for frozen tables; a live table's rows are taken as present.
      const RowMark mark = frozen && !in_feed(app, row.sym) ? RowMark::Gone
                           : app.watch.contains(row.sym)    ? RowMark::Watched
                                                            : RowMark::None;
      return format_symbol_row(row, stripe, mark, app.look.theme);
    };
    term::render_table(
        window_table(rows, view.scroll, table_area.height, kSymbolColumns, styles::kHeader, sort, format, highlighted),
        table_area, buf);
    // Only this branch fills shown; the watch and after-hours views add no entry.
    if (shown != nullptr && app.alerts_on) {
      ShownTop& top = shown->emplace_back(ShownTop{view.tab, view.search, app.symbols.version(), {}, pane});
      // Starts at row 0 whatever the scroll, so the entry holds the top of the sorted view even
      // when the user has scrolled past it. Fewer than kTopRows rows give a shorter list.
      for (std::size_t i = 0; i < rows.size() && i < kTopRows; ++i) top.syms.push_back(rows[i].sym);
    }
  }
  render_footer(view.scroll, count, legend, buf);
}

}  // namespace tickerloom::ui
