#include "state/app_alerts.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "state/freeze.hpp"
#include "state/scan.hpp"

namespace tickerloom {
namespace {

// The log lists the newest first, so each alert raised moves every other one a line down. While
// the log is open away from its top, its window moves down with them and the alerts on screen
// stay put (those the log drops at its end aside); at its top it shows the newest as they come.
void keep_log_window(App& app, std::uint64_t raised_before) {
  const std::uint64_t added = app.alerts.raised() - raised_before;
  if (!app.alert_log_open || app.alert_log_scroll == 0 || added == 0) return;
  app.alert_log_scroll = static_cast<std::size_t>(
      std::min<std::uint64_t>(app.alert_log_scroll + added, app.alerts.log().size() - 1));
}

}  // namespace

void set_alerts(App& app, bool on) {
  app.alerts_on = on;
  app.alerts.reset_top();
  if (!on) app.alerts.clear_marks();
}

void apply_message(App& app, WsMessage& message, const AlertTime& now) {
  if (!app.alerts_on || message.kind != MessageKind::Update) {
    apply_message(app, message);
    return;
  }
  const std::uint64_t raised_before = app.alerts.raised();
  const Scan* scan = app.scan ? &*app.scan : nullptr;
  // Compared before the rows are stored; a symbol new to the map has no high to break. A
  // symbol enters the scan when its new row passes and its old one did not (a symbol new to the
  // map had none), so one that already passed never enters, whatever the baseline.
  SymbolRow old;  // one record for every row, so its strings are made once
  std::vector<std::size_t> entering;  // positions in the message of rows that enter the scan
  const std::span<const SymbolRow> rows = message.symbols();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SymbolRow& row = rows[i];
    if (scan != nullptr && !scan_passes(*scan, row)) continue;
    if (const std::optional<std::size_t> slot = app.symbols.slot_of(row.sym)) {
      app.symbols.row_into(*slot, old);
      app.alerts.check_new_high(app.symbols.id(*slot), old, row, now);
      if (scan != nullptr && !scan_passes(*scan, old)) entering.push_back(i);
    } else if (scan != nullptr) {
      entering.push_back(i);
    }
  }
  apply_message(app, message);
  // After the rows are stored, so a symbol new to the map has its id; the message keeps its
  // records (swapped out only by a snapshot or an after-hours list).
  for (std::size_t i : entering) {
    const SymbolRow& row = message.symbols()[i];
    if (const std::optional<SymbolId> id = app.symbols.id_of(row.sym)) app.alerts.enter_scan(*id, row, now);
  }
  keep_log_window(app, raised_before);
}

void set_scan(App& app, std::optional<Scan> scan) {
  if (scan && scan->conditions.empty()) scan.reset();
  app.scan = std::move(scan);
  app.scroll = 0;
  app.alerts.reset_top();  // rows that come to the top by the scan are no alert
  if (frozen_table(app) != nullptr) narrow_frozen(app);
}

bool check_shown_top(App& app, const ShownTop& shown, const AlertTime& now) {
  if (!app.alerts_on || shown.rows_version != app.symbols.version() || shown.tab != app.tab ||
      shown.search != app.search) {
    return false;
  }
  const std::uint64_t raised_before = app.alerts.raised();
  const bool raised = app.alerts.check_top(shown, app.symbols, now);
  keep_log_window(app, raised_before);
  return raised;
}

bool row_highlighted(const App& app, std::string_view sym, SteadyTime now) {
  if (!app.alerts_on) return false;
  const std::optional<SymbolId> id = app.symbols.id_of(sym);
  return id && app.alerts.highlighted(*id, now);
}

AlertDisplay alert_display(const App& app, SteadyTime now) {
  return app.alerts_on ? app.alerts.display(now) : AlertDisplay{};
}

}  // namespace tickerloom
