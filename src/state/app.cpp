#include "state/app.hpp"

#include <span>
#include <utility>

#include "common/local_time.hpp"
#include "state/app_alerts.hpp"
#include "state/app_watch.hpp"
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
  if (app.frozen && (app.frozen->tab == kAfterHoursTab) == (message.kind == MessageKind::AfterHours)) {
    refresh_frozen(app);
  }
}

void record_prices(App& app, const WsMessage& message, WallTime at) {
  if (message.kind == MessageKind::Snapshot || message.kind == MessageKind::Update) {
    // A snapshot brings highs made while the client was not looking: they set the count only.
    app.history.record(message.symbols(), at, message.kind == MessageKind::Update);
  }
}

void apply_ws_message(Shared& shared, std::string_view text, MessageReader& reader) {
  WsMessage& message = reader.message();
  if (!reader.read(text) || message.kind == MessageKind::Ping) return;
  {
    std::lock_guard lock(shared.m);
    record_prices(shared.app, message, std::chrono::system_clock::now());
    if (shared.app.alerts_on) {
      apply_message(shared.app, message,
                    AlertTime{std::chrono::steady_clock::now(), local_time_text(std::chrono::system_clock::now())});
    } else {
      apply_message(shared.app, message);
    }
    shared.app.last_message_at = std::chrono::steady_clock::now();
  }
  shared.updates.notify();
}

void set_connected(Shared& shared, bool connected) {
  std::lock_guard lock(shared.m);
  shared.app.connected = connected;
}

void note_retry_at(Shared& shared, SteadyTime at) {
  std::lock_guard lock(shared.m);
  shared.app.retry_at = at;
}

}  // namespace tickerloom
