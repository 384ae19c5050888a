#pragma once
// The one scanner state, its shared holder, and how feed messages change it.

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/alerts.hpp"
#include "state/feed_status.hpp"
#include "state/look.hpp"
#include "state/panes.hpp"
#include "state/parse.hpp"
#include "state/price_history.hpp"
#include "state/records.hpp"
#include "state/symbol_map.hpp"
#include "state/table_view.hpp"
#include "state/update_signal.hpp"
#include "state/watch_list.hpp"

namespace tickerloom {

// A moment on the monotonic clock; the feed's timestamps are of this kind.
using SteadyTime = std::chrono::steady_clock::time_point;

// What the user chose to see. Frames compare it whole with the one they last drew, so a field
// added here shows on screen as soon as it changes.
struct ViewState {
  std::vector<TableView> panes = std::vector<TableView>(1);  // the table panel's panes, in layout order
  PaneLayout layout = PaneLayout::One;  // how the panes share the table panel; pane_count(layout) of them
  std::size_t focus = 0;       // the pane the keys act on, an index into panes
  bool help_open = false;      // true while the help overlay covers the screen
  std::size_t help_scroll = 0; // the first help line shown, once the help is taller than the screen
  bool feed_open = false;      // true while the feed overlay covers the screen
  bool alerts_on = false;      // whether alerts are checked and shown
  bool alert_log_open = false; // true while the alert log covers the screen
  std::size_t alert_log_scroll = 0;  // the first alert shown, once the log is taller than the screen
  std::optional<std::string> detail;  // the symbol whose detail covers the focused pane, while open
  WatchList watch;             // the watched symbols, in the order watched
  std::vector<std::string> scan_history;  // the texts of the scans applied in this run, newest first
  Look look;                           // the theme, stripe and line characters the screen is drawn with

  // The focused pane's view: the one the keys act on.
  TableView& pane() { return panes[focus]; }
  const TableView& pane() const { return panes[focus]; }

  bool operator==(const ViewState&) const = default;
};

// Everything the program knows: feed rows, connection status and the user's view selection.
struct App : ViewState {
  // The initial state with the row cap of views 0..7.
  explicit App(std::size_t row_cap) : max_rows(row_cap) {}

  SymbolMap symbols;           // one row per symbol, keyed by its sym; every symbol's id
  std::vector<AhRow> ah_rows;  // the last after-hours list, in message order
  bool connected = false;      // whether the feed is connected
  std::optional<SteadyTime> last_message_at;  // when the feed last changed the rows; none yet
  std::optional<SteadyTime> retry_at;         // when the next connection attempt starts
  FeedStatus feed;             // the connection's address, history, last failure and counts
  const std::size_t max_rows;  // cap on the rows of views 0..7; fixed at creation
  Alerts alerts;               // raised alerts and their marks; checked only while alerts_on
  PriceHistory history;        // the prices and new highs seen per symbol, by id in symbols
  std::vector<SymbolRow> kept_rows;  // the last rows of watched symbols and of the detail's that left the feed
};

// The App behind its one mutex; every access to app holds m, but for the feed task counting
// its traffic (app.feed.traffic, atomics made for that).
struct Shared {
  // Builds the initial App with the given row cap.
  explicit Shared(std::size_t row_cap) : app(row_cap) {}

  std::mutex m;          // guards app
  App app;               // the state
  UpdateSignal updates;  // raised after each message that changed app; needs no lock
};

// The reference-counted holder the user-interface loop and the feed task share.
std::shared_ptr<Shared> make_shared_state(std::size_t row_cap);

// Parses text with the connection's reader and, under the lock, applies it, then raises
// shared.updates; pings and texts that do not parse are dropped without taking the lock.
void apply_ws_message(Shared& shared, std::string_view text, MessageReader& reader);

// Sets, under the lock, whether the feed is connected; only the feed task calls it. Turning
// true starts a connection: its counts begin at zero and the attempts are cleared.
void set_connected(Shared& shared, bool connected);

// Parses and applies, like apply_ws_message, a WebSocket control frame's payload (a ping's,
// a close frame's reason); it is not counted as a message received.
void apply_control_payload(Shared& shared, std::string_view text, MessageReader& reader);

// Records, under the lock, which feed the task connects to: "WebSocket" or "QUIC" and the
// address to show (without the key). The feed counts as disconnected since now.
void note_feed_target(Shared& shared, std::string transport, std::string address);

// Records, under the lock, that a connection attempt starts: connected is false.
void note_attempt_started(Shared& shared);

// Records, under the lock, that an attempt ended with why (the user's words) and that the next
// one is due at retry_at: connected is false.
void note_attempt_ended(Shared& shared, std::string why, SteadyTime retry_at);

// Records, under the lock, the QUIC figures of the running attempt.
void note_quic_stats(Shared& shared, const QuicFeedStats& stats);

// Records the prices and new highs of a snapshot or an update in app.history, dated at; the
// caller holds the lock and has just applied the message (its rows' ids come from that change).
void record_prices(App& app, const WsMessage& message, WallTime at);

// Applies a parsed message to the state; the caller holds the lock. The rows are swapped in,
// so the message gets back records whose strings the next parse reuses (and holds
// no message afterwards).
void apply_message(App& app, WsMessage& message);

}  // namespace tickerloom
