#pragma once
// The summary panel at the top of the screen: title, version, connection status and four
// lines of market summary computed from every row in each frame.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "state/app.hpp"
#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// How many sectors, leaders and breakers the panel names.
inline constexpr std::size_t kSummaryTop = 3;

// Longest sector text shown, in bytes.
inline constexpr std::size_t kSectorBytes = 12;

// A sector and the mean change of its rows.
struct SectorMean {
  std::string_view sector;  // points into the App
  double mean = 0.0;
};

// A symbol and the value it is ranked by.
template <class V>
struct Ranked {
  std::string_view sym;  // points into the App
  V value{};
};

// The aggregates of one frame. Views point into the App: valid while its lock is held.
struct Summary {
  std::size_t priced = 0;                       // rows with last > 0
  std::size_t up = 0;                           // rows with chg > 0
  std::size_t down = 0;                         // rows with chg < 0
  std::size_t unchanged = 0;                    // priced - (up + down), never below 0
  std::vector<SectorMean> sectors;              // the first kSummaryTop by |mean|, largest first
  std::vector<Ranked<double>> leaders;          // priced rows, the first kSummaryTop by dvol
  std::vector<Ranked<std::uint32_t>> breakers;  // rows with hodc > 0, the first kSummaryTop by hodc
  std::size_t breaker_count = 0;                // all rows with hodc > 0
};

// Computes the aggregates in one walk over the symbol map. Each ranking is the head of a
// stable sort over the walk (sectors in order of first appearance); a value that is not a
// number ranks as 0 so the ordering stays consistent.
Summary summarize(const App& app);

// The four summary lines: status and breadth, sectors, dollar-volume leaders, high-of-day breaks.
std::vector<term::Line> summary_lines(const App& app, const Summary& summary);

// Draws the summary panel into area: the titled box and the four lines inside it, with the
// feed's freshness as of now right-aligned on the top border and, while alerts are on, the
// newest recent alert (or "alerts on") left on the bottom border.
void render_summary(const App& app, term::Rect area, term::Buffer& buf, SteadyTime now);
// The same with the four lines given, as summary_lines gave them for the same rows.
void render_summary(const App& app, term::Rect area, term::Buffer& buf, SteadyTime now,
                    const std::vector<term::Line>& lines);

}  // namespace tickerloom::ui
