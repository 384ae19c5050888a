#include "state/app.hpp"

#include <utility>

#include "state/parse.hpp"

namespace tickerloom {
namespace {

void insert_rows(App& app, std::vector<SymbolRow>& rows) {
  for (SymbolRow& row : rows) {
    std::string key = row.sym;
    app.symbols.insert_or_assign(std::move(key), std::move(row));
  }
}

}  // namespace

std::shared_ptr<Shared> make_shared_state(std::size_t row_cap) {
  return std::make_shared<Shared>(row_cap);
}

void apply_message(App& app, WsMessage& message) {
  if (auto* snapshot = std::get_if<Snapshot>(&message)) {
    app.symbols.clear();  // keeps the bucket array for the next snapshot of similar size
    insert_rows(app, snapshot->symbols);
  } else if (auto* update = std::get_if<Update>(&message)) {
    insert_rows(app, update->symbols);
  } else if (auto* after_hours = std::get_if<AfterHoursGainers>(&message)) {
    app.ah_rows.swap(after_hours->symbols);
  }
}

void apply_ws_message(Shared& shared, std::string_view text) {
  Result<WsMessage> parsed = parse_ws_message(text);
  if (!parsed || std::holds_alternative<Ping>(*parsed)) return;
  std::lock_guard lock(shared.m);
  apply_message(shared.app, *parsed);
  shared.app.last_message_at = std::chrono::steady_clock::now();
}

void note_retry_at(Shared& shared, SteadyTime at) {
  std::lock_guard lock(shared.m);
  shared.app.retry_at = at;
}

}  // namespace tickerloom
