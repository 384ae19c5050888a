#include "state/app.hpp"

#include <span>
#include <utility>

#include "common/local_time.hpp"
#include "state/app_alerts.hpp"
#include "state/app_watch.hpp"
#include "state/freeze.hpp"
#include "state/parse.hpp"
#include "state/views.hpp"

namespace tickerloom {
std::shared_ptr<Shared> make_shared_state(std::size_t row_cap) {
  return std::make_shared<Shared>(row_cap);
}

void apply_message(App& app, WsMessage& message) {
  switch (message.kind) {
    case MessageKind::Snapshot:
      app.alerts.reset_top();  // a snapshot never alerts: the rows it brings are the new baseline
      keep_tracked_rows(app);
      app.symbols.assign_rows(message.symbols());
      drop_kept_rows_in_feed(app);
      break;
    case MessageKind::Update:
      app.symbols.update_rows(message.symbols());
      break;
    case MessageKind::AfterHours:
      // The list takes the message's records; the old ones become the message's spares.
      app.ah_rows.resize(message.ah_count);
      for (std::size_t i = 0; i < message.ah_count; ++i) std::swap(app.ah_rows[i], message.ah_rows[i]);
      break;
    case MessageKind::Ping:
      return;
  }
  // A frozen table follows the values of its rows, of the kind of rows it holds.
  refresh_frozen(app, message.kind == MessageKind::AfterHours);
}

void record_prices(App& app, const WsMessage& message, WallTime at) {
  if (message.kind == MessageKind::Snapshot || message.kind == MessageKind::Update) {
    // A snapshot brings highs made while the client was not looking: they set the count only.
    app.history.record(message.symbols(), app.symbols.row_ids(), at, message.kind == MessageKind::Update);
  }
}

namespace {

// Parses text and applies it under the lock; counted texts are messages received, counted
// whether or not they parse, without the lock.
void apply_text(Shared& shared, std::string_view text, MessageReader& reader, bool counted) {
  if (counted) shared.app.feed.traffic.received(text.size(), std::chrono::steady_clock::now());
  WsMessage& message = reader.message();
  if (!reader.read(text) || message.kind == MessageKind::Ping) return;
  {
    std::lock_guard lock(shared.m);
    if (shared.app.alerts_on) {
      apply_message(shared.app, message,
                    AlertTime{std::chrono::steady_clock::now(), local_time_text(std::chrono::system_clock::now())});
    } else {
      apply_message(shared.app, message);
    }
    record_prices(shared.app, message, std::chrono::system_clock::now());
    shared.app.last_message_at = std::chrono::steady_clock::now();
  }
  shared.updates.notify();
}

// connected as given; a change dates the feed's since.
void change_connected(App& app, bool connected) {
  if (app.connected != connected) app.feed.since = std::chrono::system_clock::now();
  app.connected = connected;
}

}  // namespace

void apply_ws_message(Shared& shared, std::string_view text, MessageReader& reader) {
  apply_text(shared, text, reader, true);
}

void apply_control_payload(Shared& shared, std::string_view text, MessageReader& reader) {
  apply_text(shared, text, reader, false);
}

void set_connected(Shared& shared, bool connected) {
  std::lock_guard lock(shared.m);
  App& app = shared.app;
  if (connected && !app.connected) {
    app.feed.attempts = 0;
    app.feed.at_connect = app.feed.traffic.total();
    app.feed.connected_at = std::chrono::steady_clock::now();
  }
  change_connected(app, connected);
}

void note_feed_target(Shared& shared, std::string transport, std::string address) {
  std::lock_guard lock(shared.m);
  shared.app.feed.transport = std::move(transport);
  shared.app.feed.address = std::move(address);
  shared.app.feed.since = std::chrono::system_clock::now();
}

void note_attempt_started(Shared& shared) {
  std::lock_guard lock(shared.m);
  change_connected(shared.app, false);
  ++shared.app.feed.attempts;
  shared.app.feed.quic.reset();
}

void note_attempt_ended(Shared& shared, std::string why, SteadyTime retry_at) {
  std::lock_guard lock(shared.m);
  change_connected(shared.app, false);
  shared.app.feed.last_failure = std::move(why);
  shared.app.feed.last_failure_at = std::chrono::system_clock::now();
  shared.app.retry_at = retry_at;
}

void note_quic_stats(Shared& shared, const QuicFeedStats& stats) {
  std::lock_guard lock(shared.m);
  shared.app.feed.quic = stats;
}


}  // namespace tickerloom
