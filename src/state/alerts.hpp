#pragma once
// Alerts: a symbol making a new high of the day, or entering the first rows of the view on
// screen. Kept here with their noise control (a cooldown per symbol and event, one bell for
// alerts that come together) and what the screen shows of them for how long. Time is passed
// in, so nothing here reads a clock.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.hpp"
#include "state/symbol_table.hpp"

namespace tickerloom {

class SymbolMap;

// A moment on the monotonic clock; the feed's timestamps are of this kind.
using SteadyTime = std::chrono::steady_clock::time_point;

// What an alert is about.
enum class AlertEvent : std::uint8_t {
  NewHigh,  // an update raised the symbol's hodc or hod
  TopRows,  // the symbol entered the first kTopRows rows of the view on screen
  ScanEntry,  // an update made the symbol pass the scan in force
};

// How an event reads on screen: "new high", "top 10", "enters scan".
std::string_view event_text(AlertEvent event);

// Rows at the top of a view that the top-rows event watches.
inline constexpr std::size_t kTopRows = 10;
// Alerts the log keeps, newest first.
inline constexpr std::size_t kAlertLogSize = 100;
// A symbol alerts at most once in this time per event.
inline constexpr std::chrono::seconds kAlertCooldown{60};
// At most one bell in this time.
inline constexpr std::chrono::seconds kBellInterval{2};
// How long an alerted symbol's row shows in reverse video.
inline constexpr std::chrono::seconds kRowHighlight{3};
// How long the newest alert shows on the summary panel's border.
inline constexpr std::chrono::seconds kBorderTime{30};

// When something happened: the monotonic moment that times cooldowns and expiry, and the
// local wall-clock time shown with the alert.
struct AlertTime {
  SteadyTime at;
  std::string clock;  // "HH:MM:SS", local time
};

// One alert as raised, with the symbol's figures at that moment.
struct Alert {
  std::string sym;
  AlertEvent event = AlertEvent::NewHigh;
  double last = 0.0;            // last price
  std::optional<double> chg;    // change in percent
  std::optional<double> rvol;   // relative volume
  SteadyTime at;                // when it was raised
  std::string clock;            // the same moment as local time, "HH:MM:SS"

  bool operator==(const Alert&) const = default;
};

// The first rows of a table view as one frame drew them in one pane.
struct ShownTop {
  std::size_t tab = 0;              // the view
  std::string search;               // its search text
  std::uint64_t rows_version = 0;   // SymbolMap::version() of the rows drawn
  std::vector<std::string> syms;    // the first kTopRows symbols, in view order
  std::size_t pane = 0;             // the pane that drew them

  bool operator==(const ShownTop&) const = default;
};

// What the screen shows of the alerts at one moment; two frames that show the same compare
// equal, so a frame is redrawn when an alert is raised and when its marks expire.
struct AlertDisplay {
  std::uint64_t version = 0;    // Alerts::version()
  std::size_t highlighted = 0;  // highlights not yet expired
  bool on_border = false;       // the newest alert still shows on the border

  bool operator==(const AlertDisplay&) const = default;
};

// The alerts of one session: the log, the cooldowns, the pending bell, the highlighted rows,
// and the last top rows seen in each pane. Whether alerts are on is the caller's business (App keeps it);
// the checks here run whenever they are called.
class Alerts {
 public:
  // No alerts, no marks, no baseline.
  Alerts() = default;
  // Nothing copies the alerts of a session.
  Alerts(const Alerts&) = delete;
  Alerts& operator=(const Alerts&) = delete;

  // Raises a new-high alert for row, the update of old, of the symbol numbered id, when it has a
  // higher hodc, or a higher hod where old had one above 0. Returns whether an alert was raised.
  bool check_new_high(SymbolId id, const SymbolRow& old, const SymbolRow& row, const AlertTime& now);

  // Raises a scan-entry alert for row, of the symbol numbered id, which passes the scan in force
  // where its previous row did not. Returns whether an alert was raised.
  bool enter_scan(SymbolId id, const SymbolRow& row, const AlertTime& now);

  // Compares the top rows a frame showed in each of its panes with the last ones seen in that
  // pane: when both are of the same view and search, each symbol of the pane's not among the
  // last raises a top-rows alert with its row in rows (a symbol without one is skipped), once
  // however many panes it entered. Either way each pane's become the last seen there. Returns
  // whether an alert was raised.
  bool check_top(const std::vector<ShownTop>& shown, const SymbolMap& rows, const AlertTime& now);

  // Forgets the last top rows seen in every pane, so the next ones only set a baseline (after a
  // snapshot, when alerts are turned on or off, and when the panes are split or joined).
  void reset_top();

  // The same for one pane (when the user re-orders, freezes or changes its view).
  void reset_top(std::size_t pane);

  // Ends every highlight, the border text and a pending bell (alerts turned off); the log
  // and the cooldowns stay.
  void clear_marks();

  // Whether the bell is to ring now: an alert was raised since the last bell, and the last
  // bell is at least kBellInterval ago. A bell held back by the interval rings later.
  bool take_bell(SteadyTime now);

  // Whether the row of the symbol numbered id is still to show in reverse video at now.
  bool highlighted(SymbolId id, SteadyTime now) const;

  // The newest alert while it is to show on the border at now; otherwise null.
  const Alert* on_border(SteadyTime now) const;

  // The last kAlertLogSize alerts, newest first.
  const std::deque<Alert>& log() const { return log_; }

  // What the screen shows of the alerts at now.
  AlertDisplay display(SteadyTime now) const;

  // Changes with every alert raised and every clear_marks.
  std::uint64_t version() const { return version_; }

  // The alerts raised in this session, those that have left the log included.
  std::uint64_t raised() const { return raised_; }

 private:
  // Raises event for row, of the symbol numbered id, at now unless the symbol's cooldown for it
  // is still running.
  bool raise(SymbolId id, const SymbolRow& row, AlertEvent event, const AlertTime& now);
  // Drops the highlights that ended by now.
  void drop_ended_highlights(SteadyTime now);

  // A symbol's row highlighted until a moment.
  struct Highlight {
    SteadyTime until;
    SymbolId id;
  };

  std::deque<Alert> log_;  // newest first
  // By id, grown to the highest id that alerted: when each event last alerted (the cooldowns).
  std::vector<std::array<std::optional<SteadyTime>, 3>> last_raised_;
  // By id, grown to the highest id highlighted: when its highlight ends, if it has one.
  std::vector<std::optional<SteadyTime>> highlight_until_;
  std::deque<Highlight> highlights_;        // the highlights in the order raised, oldest first
  std::optional<SteadyTime> border_until_;  // when the newest alert leaves the border
  std::vector<std::optional<ShownTop>> tops_;  // by pane: the last top rows seen there
  bool bell_due_ = false;                   // an alert is waiting for its bell
  std::optional<SteadyTime> last_bell_;
  std::uint64_t version_ = 0;
  std::uint64_t raised_ = 0;
};

}  // namespace tickerloom
