#include "state/app_alerts.hpp"

namespace tickerloom {

void set_alerts(App& app, bool on) {
  app.alerts_on = on;
  app.alerts.reset_top();
  if (!on) app.alerts.clear_marks();
}

void apply_message(App& app, WsMessage& message, const AlertTime& now) {
  if (app.alerts_on && message.kind == MessageKind::Update) {
    // Compared before the rows are stored; a symbol new to the map has no high to break.
    SymbolRow old;  // one record for every row, so its strings are made once
    for (const SymbolRow& row : message.symbols()) {
      if (const std::optional<std::size_t> slot = app.symbols.slot_of(row.sym)) {
        app.symbols.row_into(*slot, old);
        app.alerts.check_new_high(app.symbols.id(*slot), old, row, now);
      }
    }
  }
  apply_message(app, message);
}

bool check_shown_top(App& app, const ShownTop& shown, const AlertTime& now) {
  if (!app.alerts_on || shown.rows_version != app.symbols.version() || shown.tab != app.tab ||
      shown.search != app.search) {
    return false;
  }
  return app.alerts.check_top(shown, app.symbols, now);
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
