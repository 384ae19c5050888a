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
  // The panes' scans; a pane without one looks at every row.
  std::vector<const Scan*> scans;
  for (const TableView& view : app.panes) {
    if (view.scan) scans.push_back(&*view.scan);
  }
  const bool every_pane_scans = scans.size() == app.panes.size();
  // Compared before the rows are stored; a symbol new to the map has no high to break. A
  // symbol enters a scan when its new row passes and its old one did not (a symbol new to the
  // map had none), so one that already passed never enters, whatever the baseline.
  SymbolRow old;  // one record for every row, so its strings are made once
  std::vector<std::size_t> entering;  // positions in the message of rows that enter a scan
  std::vector<const Scan*> passed;    // the scans the row at hand passes
  const std::span<const SymbolRow> rows = message.symbols();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SymbolRow& row = rows[i];
    passed.clear();
    for (const Scan* scan : scans) {
      if (scan_passes(*scan, row)) passed.push_back(scan);
    }
    if (every_pane_scans && passed.empty()) continue;
    if (const std::optional<std::size_t> slot = app.symbols.slot_of(row.sym)) {
      app.symbols.row_into(*slot, old);
      app.alerts.check_new_high(app.symbols.id(*slot), old, row, now);
      const bool enters = std::any_of(passed.begin(), passed.end(), [&old](const Scan* scan) {
        return !scan_passes(*scan, old);
      });
      if (enters) entering.push_back(i);
    } else if (!passed.empty()) {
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
  TableView& view = app.pane();
  view.scan = std::move(scan);
  view.scroll = 0;
  app.alerts.reset_top(app.focus);  // rows that come to the top by the scan are no alert
  if (frozen_table(view) != nullptr) narrow_frozen(view);
}

bool check_shown_top(App& app, const std::vector<ShownTop>& shown, const AlertTime& now) {
  if (!app.alerts_on) return false;
  std::vector<ShownTop> current;
  current.reserve(shown.size());
  for (const ShownTop& top : shown) {
    if (top.rows_version != app.symbols.version() || top.pane >= app.panes.size()) continue;
    const TableView& view = app.panes[top.pane];
    if (top.tab == view.tab && top.search == view.search) current.push_back(top);
  }
  if (current.empty()) return false;
  const std::uint64_t raised_before = app.alerts.raised();
  const bool raised = app.alerts.check_top(current, app.symbols, now);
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
