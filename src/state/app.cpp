#include "state/app.hpp"

#include <span>
#include <utility>

#include "state/parse.hpp"

namespace tickerloom {
namespace {

// Parsing storage for callers without their own reader, one per thread.
MessageReader& thread_reader() {
  thread_local MessageReader reader;
  return reader;
}

}  // namespace

std::shared_ptr<Shared> make_shared_state(std::size_t row_cap) {
  return std::make_shared<Shared>(row_cap);
}

void apply_message(App& app, WsMessage& message) {
  if (auto* snapshot = std::get_if<Snapshot>(&message)) {
    app.symbols.assign_rows(snapshot->symbols);
  } else if (auto* update = std::get_if<Update>(&message)) {
    app.symbols.update_rows(update->symbols);
  } else if (auto* after_hours = std::get_if<AfterHoursGainers>(&message)) {
    app.ah_rows.swap(after_hours->symbols);
  }
}

void apply_message(App& app, MessageBuffer& message) {
  switch (message.kind) {
    case MessageKind::Snapshot:
      app.symbols.assign_rows(message.symbol_rows, message.symbol_count);
      message.symbol_count = 0;  // the records went to the map; the buffer holds spares
      break;
    case MessageKind::Update:
      app.symbols.update_rows(std::span(message.symbol_rows.data(), message.symbol_count));
      break;
    case MessageKind::AfterHours:
      // The list takes the message's records; the old ones become the buffer's spares.
      app.ah_rows.resize(message.ah_count);
      for (std::size_t i = 0; i < message.ah_count; ++i) std::swap(app.ah_rows[i], message.ah_rows[i]);
      break;
    case MessageKind::Ping:
      break;
  }
}

void apply_ws_message(Shared& shared, std::string_view text) {
  apply_ws_message(shared, text, thread_reader());
}

void apply_ws_message(Shared& shared, std::string_view text, MessageReader& reader) {
  MessageBuffer& buffer = reader.buffer();
  if (!reader.read(text) || buffer.kind == MessageKind::Ping) return;
  {
    std::lock_guard lock(shared.m);
    apply_message(shared.app, buffer);
    shared.app.last_message_at = std::chrono::steady_clock::now();
  }
  shared.updates.notify();
}

void note_retry_at(Shared& shared, SteadyTime at) {
  std::lock_guard lock(shared.m);
  shared.app.retry_at = at;
}

}  // namespace tickerloom
