#pragma once
// A table pane below the summary: box, tab bar, the table of the pane's view, legend.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/app.hpp"
#include "state/column_sort.hpp"
#include "state/records.hpp"
#include "term/buffer.hpp"
#include "term/rect.hpp"
#include "term/style.hpp"
#include "term/table.hpp"

namespace tickerloom::ui {

// One column of a column set: its header text (exactly as wide as the column), its width, and
// the sort column it stands for (None for the symbol).
struct Column {
  std::string_view header;
  std::uint16_t width;
  SortColumn sort = SortColumn::None;
};

// The ten columns of the table views (tabs 0..7): 76 cells plus 9 gaps.
inline constexpr std::array<Column, 10> kSymbolColumns{{
    {" Sym   ", 7},
    {" Last   ", 8, SortColumn::Last},
    {" Chg%   ", 8, SortColumn::Chg},
    {" Vol    ", 8, SortColumn::Vol},
    {" RVol  ", 7, SortColumn::RVol},
    {" Gap%   ", 8, SortColumn::Gap},
    {" HOD    ", 8, SortColumn::Hod},
    {" HOD#  ", 7, SortColumn::Hodc},
    {" $Vol   ", 8, SortColumn::Dvol},
    {" VPM   ", 7, SortColumn::Vpm},
}};

// The six columns of the after-hours view (tab 8): 47 cells plus 5 gaps.
inline constexpr std::array<Column, 6> kAfterHoursColumns{{
    {" Sym   ", 7},
    {" Last   ", 8, SortColumn::Last},
    {" Chg%   ", 8, SortColumn::Chg},
    {" Prev   ", 8, SortColumn::Prev},
    {" Vol    ", 8, SortColumn::Vol},
    {" $Vol   ", 8, SortColumn::Dvol},
}};

// The header text of column under sort: its own, or, for the sorted column, its name followed
// by ▼ (largest first) or ▲, as wide as the column.
std::string header_text(const Column& column, ColumnSort sort);

// How a row is marked beyond its figures.
enum class RowMark : std::uint8_t {
  None,
  Watched,  // a watched symbol in a view other than the watch view: a yellow "•" before the symbol
  Gone,     // a symbol no longer in the feed whose last values still show (in the watch view or
            // a frozen table): every cell dark gray
};

// The cells of one symbol row in the table views' columns, under the given stripe style. The
// mark takes the blank before the symbol, so no column moves; under the plain theme ▲ or ▼
// takes the blank before each change.
term::Row format_symbol_row(const SymbolRow& row, const term::Style& stripe, RowMark mark = RowMark::None,
                            Theme theme = Theme::Dark);

// The cells of one after-hours row in the after-hours columns, under the given stripe style,
// mark and theme.
term::Row format_ah_row(const AhRow& row, const term::Style& stripe, RowMark mark = RowMark::None,
                        Theme theme = Theme::Dark);

// The stripe of the row at position index of the window: default background for even
// positions, the dark stripe for odd ones.
const term::Style& stripe_style(std::size_t index);

// Index of the first row shown: scroll clamped to the last row, 0 for no rows.
std::size_t window_start(std::size_t scroll, std::size_t count);

// The lines inside a table pane's box, top to bottom (a blank spacer sits below the bar).
struct TablePanelLayout {
  term::Rect bar;     // the tab bar, one line
  term::Rect table;   // header and rows, at least one line
  term::Rect legend;  // the key legend, one line
};

// Where the parts of a table pane drawn over area go; none when the box's inside is under 4
// lines high and the pane is an empty box.
std::optional<TablePanelLayout> table_panel_layout(term::Rect area);

// Draws the table pane of app.panes[pane] into area: a box, its border in border; inside it
// (when at least 4 lines high) the tab bar, a blank line, the table of the pane's view and the
// key legend. Only the rows of the window are formatted; watched symbols carry their mark. The
// header marks the column the view is sorted by; a frozen table shows its held rows, those whose
// symbol left dimmed. While alerts are on, the rows of symbols highlighted at now show in
// reverse video, and shown (when given) receives the first rows of a table view (1..8) drawn.
void render_table(const App& app, std::size_t pane, term::Rect area, term::Buffer& buf, SteadyTime now,
                  const term::Style& border = {}, std::vector<ShownTop>* shown = nullptr);

}  // namespace tickerloom::ui
