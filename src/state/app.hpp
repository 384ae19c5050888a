#pragma once
// The one scanner state, its shared holder, and how feed messages change it.

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/alerts.hpp"
#include "state/column_sort.hpp"
#include "state/freeze.hpp"
#include "state/parse.hpp"
#include "state/price_history.hpp"
#include "state/records.hpp"
#include "state/symbol_map.hpp"
#include "state/update_signal.hpp"
#include "state/watch_list.hpp"

namespace tickerloom {

// A moment on the monotonic clock; the feed's timestamps are of this kind.
using SteadyTime = std::chrono::steady_clock::time_point;

// What the user chose to see. Frames compare it whole with the one they last drew, so a field
// added here shows on screen as soon as it changes.
struct ViewState {
  std::size_t tab = 0;         // selected view: 0..7 table views, 8 after-hours
  std::size_t scroll = 0;      // index of the first row shown
  std::string search;          // the search text as typed
  bool search_mode = false;    // true while the user types the search text
  bool help_open = false;      // true while the help overlay covers the screen
  bool alerts_on = false;      // whether alerts are checked and shown
  bool alert_log_open = false; // true while the alert log covers the screen
  std::optional<std::string> detail;  // the symbol whose detail covers the table panel, while open
  WatchList watch;             // the watched symbols, in the order watched
  std::array<ColumnSort, 10> sorts{};  // each view's column sort, by tab (0..9)
  std::optional<FrozenTable> frozen;   // the held rows of view tab while its table is frozen

  bool operator==(const ViewState&) const = default;
};

// Everything the program knows: feed rows, connection status and the user's view selection.
struct App : ViewState {
  // The initial state with the row cap of views 0..7.
  explicit App(std::size_t row_cap) : max_rows(row_cap) {}

  SymbolMap symbols;           // one row per symbol, keyed by its sym
  std::vector<AhRow> ah_rows;  // the last after-hours list, in message order
  bool connected = false;      // whether the feed is connected
  std::optional<SteadyTime> last_message_at;  // when the feed last changed the rows; none yet
  std::optional<SteadyTime> retry_at;         // when the next connection attempt starts
  const std::size_t max_rows;  // cap on the rows of views 0..7; fixed at creation
  Alerts alerts;               // raised alerts and their marks; checked only while alerts_on
  PriceHistory history;        // the prices and new highs seen per symbol
  std::vector<SymbolRow> kept_rows;  // the last rows of watched symbols and of the detail's that left the feed
};

// The App behind its one mutex; every access to app holds m.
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

// Sets, under the lock, whether the feed is connected; only the feed task calls it.
void set_connected(Shared& shared, bool connected);

// Records, under the lock, when the feed's next connection attempt is due; the transports
// call it as they start waiting after a failed or lost connection.
void note_retry_at(Shared& shared, SteadyTime at);

// Records the prices and new highs of a snapshot or an update in app.history, dated at; the
// caller holds the lock and applies the message after.
void record_prices(App& app, const WsMessage& message, WallTime at);

// Applies a parsed message to the state; the caller holds the lock. The rows are swapped in,
// so the message gets back records whose strings the next parse reuses (and holds
// no message afterwards).
void apply_message(App& app, WsMessage& message);

}  // namespace tickerloom
