#pragma once
// How alerts meet the state: turning them on and off, the new-high check on the way in of an
// update, the top-rows check of what a frame showed, and what the screen shows of them.

#include <optional>
#include <string_view>
#include <vector>

#include "state/alerts.hpp"
#include "state/app.hpp"
#include "state/parse.hpp"

namespace tickerloom {

// Turns alerts on or off. Either way the next top rows only set a baseline; turning them off
// also ends the highlights, the border text and a bell not yet rung.
void set_alerts(App& app, bool on);

// Applies message as apply_message(App&, WsMessage&) does; while alerts are on, an update
// first raises a new-high alert, dated now, for each of its rows that is higher than the row
// it replaces, and while every pane has a scan only for rows that pass one of them, and a
// scan-entry alert for each row that passes a pane's scan where the row it replaces did not
// (once, whatever the number of such scans). Costs one lookup per row of an update while alerts
// are on (with scans in every pane, for the rows that pass one), nothing more while they are
// off. While the alert log is open and scrolled from its top, the alerts raised move its
// scroll down with them, so the alerts it shows stay in place.
void apply_message(App& app, WsMessage& message, const AlertTime& now);

// Puts scan in force over views 0..7 of the focused pane, or clears it there when there is none
// or it has no conditions. The pane's table shows its first row, its top rows start afresh and
// its frozen table is narrowed once.
// Symbols that pass the new scan never alert for entering it: only an update that makes a row
// pass where it did not does.
void set_scan(App& app, std::optional<Scan> scan);

// Checks the top rows a frame showed in its panes (one ShownTop each) while alerts are on.
// Rows drawn from other data than the state now holds (a message landed since the frame, or
// the pane's view or search changed) are passed over: the next frame shows the new rows.
// Returns whether an alert was raised. Moves a scrolled alert log as apply_message does.
bool check_shown_top(App& app, const std::vector<ShownTop>& shown, const AlertTime& now);

// Whether the row of sym is to show in reverse video at now: alerts are on and one of them
// highlights it.
bool row_highlighted(const App& app, std::string_view sym, SteadyTime now);

// What the screen shows of the alerts at now; a constant while they are off.
AlertDisplay alert_display(const App& app, SteadyTime now);

}  // namespace tickerloom
