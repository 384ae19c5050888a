#pragma once
// A log of many alerts for the tests of the alert log: symbols S01, S02, … each with a new high.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "state/app.hpp"
#include "state/app_alerts.hpp"
#include "support/app_rows.hpp"

namespace tickerloom::test {

// "01", "02", …, "99".
inline std::string two_digits(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

// "S01", "S02", …
inline std::string alert_sym(int i) { return "S" + two_digits(i); }

// Turns alerts on, adds the rows S01..Sn (S<i> last 10 + i, chg 1, rvol 2.5) and raises a new
// high for each in that order, at i seconds and the clock text 10:00:<i>: the log lists Sn
// first. The symbols must be new to app.
inline void raise_new_highs(App& app, int n) {
  set_alerts(app, true);
  for (int i = 1; i <= n; ++i) {
    const std::string sym = alert_sym(i);
    add_row(app.symbols, RowFields{.sym = sym, .last = 10.0 + i, .chg = 1.0, .rvol = 2.5, .hod = 30.0});
    const std::size_t slot = app.symbols.slot_of(sym).value();
    SymbolRow higher = app.symbols.row(slot);
    ++higher.hodc;
    ASSERT_TRUE(app.alerts.check_new_high(app.symbols.id(slot), app.symbols.row(slot), higher,
                                          AlertTime{SteadyTime{} + std::chrono::seconds(i), "10:00:" + two_digits(i)}));
  }
}

}  // namespace tickerloom::test
