// What alerts look like on screen: the text on the summary panel's bottom border, the
// reversed rows, the top rows a frame hands to the top-rows check, and the alert log overlay.
// With alerts off, the screen is the one without them.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/version.hpp"
#include "state/app_alerts.hpp"
#include "state/views.hpp"
#include "support/buffer_assert.hpp"
#include "ui/alert_log.hpp"
#include "ui/scanner_table.hpp"
#include "ui/screen.hpp"
#include "ui/screen_test_support.hpp"
#include "ui/styles.hpp"
#include "ui/summary.hpp"

namespace tickerloom::ui {
namespace alerts_screen_test {

using namespace std::chrono_literals;
using term::Attr;
using term::Buffer;
using term::Rect;
using test::add;
using test::row_text;
using test::RowFields;

// A fixed moment that the tests pass in as the time, so ages such as 29999 ms are exact and
// nothing waits on a clock.
const SteadyTime t0 = SteadyTime{} + 1000s;

// Two digits for 1 to 99. The padding matters to the search test: "S1" is found in S10 to S12 but
// not in S01.
std::string sym_of(int i) { return (i < 10 ? "S0" : "S") + std::to_string(i); }

// Twelve priced rows, S01 the largest volume; the "1:Volume" view lists them S01..S12.
void add_twelve_rows(App& app) {
  // Volumes fall from 999 to 988 while prices rise from 11 to 22, so S03 costs 13.00 and S11 costs
  // 21.00 in the texts expected below. Each row starts with a hodc of 1.
  for (int i = 1; i <= 12; ++i) {
    add(app, RowFields{.sym = sym_of(i), .last = 10.0 + i, .chg = 1.0, .vol = 1000 - i, .rvol = 2.5, .hod = 30.0,
                       .hodc = 1});
  }
}

// Raises a new-high alert for sym at when, as an update of its row would.
void raise_new_high(App& app, const std::string& sym, SteadyTime when, const std::string& clock = "14:32:05") {
  // The symbol must already have a row. The alert comes from comparing that row with a copy whose
  // hodc is one higher; the stored row is not changed, so the table's order and figures stay as
  // they were. A failed ASSERT here ends this helper but not the test calling it.
  const std::size_t slot = app.symbols.slot_of(sym).value();
  SymbolRow higher = app.symbols.row(slot);
  ++higher.hodc;
  ASSERT_TRUE(app.alerts.check_new_high(app.symbols.id(slot), app.symbols.row(slot), higher, AlertTime{when, clock}));
}

Buffer summary(const App& app, std::uint16_t width, SteadyTime now) {
  Buffer buf = Buffer::empty(Rect{0, 0, width, 6});
  render_summary(app, buf.area(), buf, now);
  return buf;
}

std::string bottom_border(const App& app, std::uint16_t width, SteadyTime now) {
  return row_text(summary(app, width, now), 5);
}

TEST(AlertsBorder, NewestAlertOnTheLeftForThirtySecondsThenAlertsOnAndTheVersionStays) {
  App app(50);
  add_twelve_rows(app);
  const std::string version = " v" + version_text() + " ┘";
  // Taken before alerts are first turned on, to be compared with the border after they are turned
  // off again.
  const std::string off = bottom_border(app, 100, t0);

  set_alerts(app, true);
  EXPECT_TRUE(bottom_border(app, 100, t0).starts_with("└ alerts on ─")) << bottom_border(app, 100, t0);
  raise_new_high(app, "S03", t0);
  const Buffer with_alert = summary(app, 100, t0 + 1s);
  const std::string line = row_text(with_alert, 5);
  EXPECT_TRUE(line.starts_with("└ S03 new high 13.00 14:32:05 ─")) << line;
  EXPECT_TRUE(line.ends_with("─" + version)) << line;
  // Cell 0 is the corner and cell 1 a blank, so cell 2 is the "S" of the symbol and cell 6 the "n"
  // of "new". Bold is checked on the symbol alone.
  EXPECT_EQ(with_alert.cell(2, 5).fg, term::colors::yellow);
  EXPECT_TRUE(term::has(with_alert.cell(2, 5).attrs, Attr::Bold));
  EXPECT_EQ(with_alert.cell(6, 5).fg, term::colors::yellow);
  // The limit is exclusive: one millisecond short of 30 s the alert still shows, at 30 s it is
  // gone.
  EXPECT_TRUE(bottom_border(app, 100, t0 + 29999ms).starts_with("└ S03 new high"));
  EXPECT_TRUE(bottom_border(app, 100, t0 + 30s).starts_with("└ alerts on ─"));

  // Narrow: the alert is cut before the version title, which stays whole.
  const std::uint16_t narrow = static_cast<std::uint16_t>(term::display_width(version) + 12);
  // Twelve cells remain beside the version: the corner, ten cells of alert text, blank included,
  // and one border dash.
  const std::string cut = bottom_border(app, narrow, t0 + 1s);
  EXPECT_TRUE(cut.starts_with("└ S03 new h─" + version)) << cut;

  // Off again: exactly the border without alerts, though the log holds one.
  set_alerts(app, false);
  EXPECT_EQ(bottom_border(app, 100, t0 + 1s), off);
}

TEST(AlertsTable, AlertedRowsShowReversedThreeSecondsInEveryViewShowingThem) {
  App app(50);
  add_twelve_rows(app);
  // S03 is in this list as well as in the table, so one alert can be checked in both views. XX has
  // no alert and must stay plain.
  app.ah_rows = {AhRow{"S03", std::nullopt, 2.0, 1.0, 100.0, 10, 20.0}, AhRow{"XX", std::nullopt, 2.0, 1.0, 1.0, 1, 2.0}};
  set_alerts(app, true);
  raise_new_high(app, "S03", t0);

  // Returns the Sym cell of each line reversed across all 88 inner cells. Any other line must have
  // no reversed cell at all, so a partly reversed row fails the test instead of being skipped.
  const auto reversed_lines = [&](SteadyTime now) {
    Buffer buf = Buffer::empty(Rect{0, 0, 90, 20});
    render_table(app, 0, buf.area(), buf, now);
    std::vector<std::string> out;
    for (std::uint16_t y = 0; y < 20; ++y) {
      bool whole = true;  // the whole line inside the box, gaps included
      for (std::uint16_t x = 1; x < 89; ++x) whole = whole && term::has(buf.cell(x, y).attrs, Attr::Reversed);
      // The border character takes several bytes in UTF-8, so its byte length is skipped, not one
      // position.
      if (whole) out.push_back(row_text(buf, y).substr(std::string("│").size(), 7));  // the Sym cell
      if (!whole) {
        for (std::uint16_t x = 0; x < 90; ++x) EXPECT_FALSE(term::has(buf.cell(x, y).attrs, Attr::Reversed)) << y;
      }
    }
    return out;
  };
  using Lines = std::vector<std::string>;
  EXPECT_EQ(reversed_lines(t0 + 2999ms), (Lines{" S03   "}));
  EXPECT_EQ(reversed_lines(t0 + 3s), Lines{});
  app.pane().tab = kAfterHoursTab;
  EXPECT_EQ(reversed_lines(t0 + 1s), (Lines{" S03   "}));
  app.pane().tab = 0;
  set_alerts(app, false);
  EXPECT_EQ(reversed_lines(t0 + 1s), Lines{});
}

TEST(AlertsTable, AFrameHandsOnTheFirstTenRowsOfATableViewWhileAlertsAreOn) {
  App app(50);
  add_twelve_rows(app);
  // Gives the top rows one render hands over, or nullopt when it hands over none; more than one
  // entry for a single pane fails.
  const auto shown_by = [&](const App& a) {
    Buffer buf = Buffer::empty(Rect{0, 0, 90, 12});  // 6 table rows fit: the top is more than what shows
    std::vector<ShownTop> shown;
    render_table(a, 0, buf.area(), buf, t0, {}, &shown);
    EXPECT_LE(shown.size(), 1u);
    return shown.empty() ? std::nullopt : std::optional<ShownTop>(shown.front());
  };
  EXPECT_FALSE(shown_by(app)) << "alerts off";
  set_alerts(app, true);
  const std::optional<ShownTop> top = shown_by(app);
  ASSERT_TRUE(top);
  EXPECT_EQ(*top, (ShownTop{0, "", app.symbols.version(),
                            {"S01", "S02", "S03", "S04", "S05", "S06", "S07", "S08", "S09", "S10"}}));

  app.pane().tab = 5;  // 6:HOD, ordered by hodc: S01..S12 all have 1
  app.pane().search = "S1";
  // Scrolling must not move the top: the expected list still begins with S10, the first match, not
  // with S12.
  app.pane().scroll = 2;
  EXPECT_EQ(*shown_by(app), (ShownTop{5, "S1", app.symbols.version(), {"S10", "S11", "S12"}}));
  app.pane().tab = kAfterHoursTab;
  EXPECT_FALSE(shown_by(app));
}

TEST(AlertLog, ListsTheAlertsNewestFirstWithTheirFigures) {
  App app(50);
  add_twelve_rows(app);
  // With nothing logged yet there are already two lines, as many as the header and one alert would
  // take.
  EXPECT_EQ(alert_log_lines(app).size(), 2u);
  set_alerts(app, true);
  raise_new_high(app, "S03", t0, "14:32:05");
  raise_new_high(app, "S11", t0 + 1s, "14:32:06");
  std::vector<std::string> texts;
  for (const term::Line& line : alert_log_lines(app)) {
    std::string text;
    for (const term::Span& span : line.spans) text += span.content;
    texts.push_back(text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Time      Sym     Event        Last    Chg%   RVol",
                       "14:32:06  S11     new high    21.00   +1.0%   2.5x",
                       "14:32:05  S03     new high    13.00   +1.0%   2.5x",
                   }));
}

TEST(AlertLog, RenderScreenDrawsItOnlyWhileOpenCutToTheNewestThatFit) {
  auto shared = make_shared_state(50);
  App& app = shared->app;
  add_twelve_rows(app);
  set_alerts(app, true);
  // The alerts come one second apart in symbol order, which makes S12 the newest and S01 the
  // oldest.
  for (int i = 1; i <= 12; ++i) raise_new_high(app, sym_of(i), t0 + std::chrono::seconds(i));
  const auto screen = [&](std::uint16_t height) {
    Buffer buf = Buffer::empty(Rect{0, 0, 100, height});
    // The last alert was raised at 12 s, so at 60 s it is 48 s old: past both the 3 s of reversed
    // rows and the 30 s on the summary border.
    render_screen(*shared, buf, t0 + 60s);
    std::string text;
    for (std::uint16_t y = 0; y < height; ++y) text += row_text(buf, y) + "\n";
    return text;
  };
  EXPECT_EQ(screen(30).find("┌ Alerts "), std::string::npos);
  app.alert_log_open = true;
  const std::string open = screen(30);
  EXPECT_NE(open.find("┌ Alerts "), std::string::npos) << open;
  EXPECT_NE(open.find(" !, Esc or q: close ┘"), std::string::npos) << open;
  EXPECT_NE(open.find("S01     new high"), std::string::npos) << open;
  // Ten lines tall: the header and the seven newest alerts fit.
  const std::string small = screen(10);
  // Ten lines less two borders and the header leave seven, which hold S12 down to S06; S05 is the
  // first one cut.
  EXPECT_NE(small.find("S12     new high"), std::string::npos) << small;
  EXPECT_NE(small.find("S06     new high"), std::string::npos) << small;
  EXPECT_EQ(small.find("S05     new high"), std::string::npos) << small;
}

}  // namespace
}  // namespace tickerloom::ui
