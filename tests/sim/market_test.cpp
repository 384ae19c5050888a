// The simulated market against the figures of a normal US session, measured on a seeded run
// of a whole day in-process at the simulator's default pace (5 updates of 25 rows a second).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "market.hpp"
#include "session_clock.hpp"

namespace tickerloom::sim {
namespace market_test {

// A seed fixes the whole day, so the limits below are met or missed the same way on each run, and
// another seed may need other limits.
constexpr std::uint64_t kSeed = 16;
// The expected number of runners, three, depends on this count.
constexpr std::size_t kSymbols = 600;
constexpr std::size_t kBatch = 25;
constexpr double kStep = 0.2;  // market seconds per update at --rate 5 --speed 1

// Takes a copy because it sorts. With an even count it returns the upper of the two middle values,
// so 1, 2, 3, 4 gives 3; an empty list gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The result is a fraction from 0 to 1, not a percentage. The list must not be empty, or the
// division is 0 by 0 and yields NaN.
double share(const std::vector<double>& v, const std::function<bool(double)>& pred) {
  return static_cast<double>(std::count_if(v.begin(), v.end(), pred)) / static_cast<double>(v.size());
}

// Figures sampled once per market minute while the market runs.
struct MinuteFigures {
  double clock = 0;
  double median_abs_chg = 0;
  double beyond_10 = 0;   // share of symbols beyond +-10 %
  double new_highs = 0;   // share of symbols whose HOD count rose in this minute
  double volume = 0;      // shares traded in this minute, all symbols
};

// One seeded session from --clock 09:45 to the close, sampled every market minute.
struct Session {
  Market market{kSymbols, kSeed};
  std::vector<MinuteFigures> minutes;
  // Filled for each symbol that a step returns, runner or not. Entries start at 0, so a symbol
  // that only fell shows a peak of 0.
  std::map<std::string, double> peak_chg;  // the highest change each runner showed
  std::vector<SymbolRow> open_rows;        // the first snapshot

  Session() {
    open_rows = market.rows();
    std::vector<std::uint32_t> hodc;
    std::int64_t volume = 0;
    // Besides reading the market, each call moves the baselines in hodc and volume forward, so its
    // figures cover the time since the previous call. It must therefore run exactly once a minute.
    // A total going from 4,800,000 to 5,000,000 shares gives a volume of 200,000.
    const auto sample = [&] {
      MinuteFigures f;
      f.clock = market.clock();
      std::vector<double> abs_chg;
      std::size_t rose = 0;
      std::int64_t total = 0;
      for (std::size_t i = 0; i < market.rows().size(); ++i) {
        const SymbolRow& r = market.rows()[i];
        abs_chg.push_back(std::abs(r.chg.value_or(0)));
        // Symbols are matched by index, which relies on the rows keeping their order between
        // samples. The size test covers the first call, when there are no earlier counts. A symbol
        // counts once, however many highs it made.
        if (i < hodc.size() && r.hodc > hodc[i]) ++rose;
        total += r.vol;
      }
      f.median_abs_chg = median(abs_chg);
      f.beyond_10 = share(abs_chg, [](double c) { return c > 10; });
      f.new_highs = static_cast<double>(rose) / static_cast<double>(market.rows().size());
      f.volume = static_cast<double>(total - volume);
      volume = total;
      hodc.clear();
      for (const SymbolRow& r : market.rows()) hodc.push_back(r.hodc);
      return f;
    };
    // Sets the baselines and drops the result, whose volume would be everything traded before the
    // run began instead of one minute's worth.
    sample();
    int steps = 0;
    // Adding 0.2 over and over gathers rounding error. The margin of half a step keeps a clock
    // that lands just short of the close from causing one more step.
    while (market.clock() < kClose - kStep / 2) {
      for (const SymbolRow& r : market.step(kBatch, kStep)) {
        double& peak = peak_chg[r.sym];
        peak = std::max(peak, r.chg.value_or(0));
      }
      // 60 / 0.2 makes 300 updates a minute. The step has to be counted in every pass, so the
      // increment sits in the condition.
      if (++steps % static_cast<int>(60 / kStep) == 0) minutes.push_back(sample());
    }
  }
};

// Built on the first call and then shared, so tests that never ask for the session do not pay for
// simulating a day.
const Session& session() {
  static const Session s;
  return s;
}


bool is_runner(const Market& m, std::size_t i) {
  // The binary search needs the runner indexes in ascending order.
  return std::binary_search(m.runners().begin(), m.runners().end(), i);
}

void check_changes_stay_moderate() {
  const auto& minutes = session().minutes;
  // From 09:45 to a 16:00 close there are 375 minutes, so 370 leaves a little room. A failed
  // assertion here leaves only this helper, and the checks after it still run.
  ASSERT_GE(minutes.size(), 370u);
  double lo = 100, hi = 0, worst_beyond = 0;
  for (const auto& f : minutes) {
    SCOPED_TRACE(clock_text(f.clock));
    EXPECT_GE(f.median_abs_chg, 0.5);
    EXPECT_LE(f.median_abs_chg, 2.5);
    // Of 600 symbols, 3 % is 18.
    EXPECT_LE(f.beyond_10, 0.03);
    lo = std::min(lo, f.median_abs_chg);
    hi = std::max(hi, f.median_abs_chg);
    worst_beyond = std::max(worst_beyond, f.beyond_10);
  }
  std::printf("median |chg%%| %.2f..%.2f, beyond 10%%: at most %.1f%%\n", lo, hi, 100 * worst_beyond);
}

void check_few_new_highs_per_minute() {
  double worst = 0;
  for (const auto& f : session().minutes) {
    SCOPED_TRACE(clock_text(f.clock));
    EXPECT_LE(f.new_highs, 0.05);
    worst = std::max(worst, f.new_highs);
  }
  std::printf("new highs per minute: at most %.1f%% of symbols\n", 100 * worst);
}

void check_hod_counts_and_runners() {
  const Market& m = session().market;
  const auto& rows = m.rows();
  ASSERT_EQ(m.runners().size(), 3u);  // about one in two hundred
  std::vector<double> counts;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Runners are left out because they are expected to set many highs, at least 20 each, and
    // would blur the figure for ordinary symbols.
    if (!is_runner(m, i)) counts.push_back(rows[i].hodc);
  }
  const double low_counts = share(counts, [](double c) { return c <= 5; });
  EXPECT_GE(low_counts, 0.75);
  std::printf("HOD counts 0..5: %.1f%% of the other symbols, median %.0f\n", 100 * low_counts,
              median(counts));
  for (const std::size_t i : m.runners()) {
    const SymbolRow& r = rows[i];
    SCOPED_TRACE(r.sym);
    // Looking up with at() throws if the runner never traded during the session, so a missing peak
    // cannot pass as 0.
    const double peak = session().peak_chg.at(r.sym);
    std::printf("runner %s: chg %.2f%% (peak %.2f%%), hodc %u, rvol %.1f\n", r.sym.c_str(),
                *r.chg, peak, r.hodc, *r.rvol);
    EXPECT_GE(*r.chg, 15);
    EXPECT_LE(*r.chg, 60);
    EXPECT_GE(r.hodc, 20u);
    EXPECT_GE(*r.rvol, 10);
  }
}

void check_volumes_gaps_and_prices() {
  const auto& rows = session().market.rows();
  std::vector<double> rvol, gap, price, dvol;
  for (const SymbolRow& r : rows) {
    SCOPED_TRACE(r.sym);
    rvol.push_back(*r.rvol);
    gap.push_back(std::abs(*r.gap));
    price.push_back(r.last);
    dvol.push_back(r.dvol);
    // Dollar volume is volume times the prices traded at: its average price lies under the
    // high of the day and near the last price.
    ASSERT_GT(r.vol, 0);
    const double vwap = r.dvol / static_cast<double>(r.vol);
    EXPECT_LE(vwap, r.hod * 1.001);
    EXPECT_GE(vwap, r.last * 0.5);
  }
  const double rvol_median = median(rvol);
  EXPECT_GE(rvol_median, 0.7);
  EXPECT_LE(rvol_median, 1.4);
  EXPECT_LT(median(gap), 1.0);
  const double in_range = share(price, [](double p) { return p >= 1 && p <= 500; });
  const double above_1000 = share(price, [](double p) { return p > 1000; });
  EXPECT_GE(in_range, 0.9);
  // Multiplying the share by the number of prices turns it back into a count: at least two symbols
  // above $1,000, and by the next check at most 3 %, or 18 of 600.
  EXPECT_GE(above_1000 * static_cast<double>(price.size()), 2);
  EXPECT_LE(above_1000, 0.03);
  EXPECT_GE(*std::min_element(price.begin(), price.end()), 0.5);
  const double top_dvol = *std::max_element(dvol.begin(), dvol.end());
  EXPECT_GE(top_dvol, 1e9);
  std::printf("rvol median %.2f, max %.1f; |gap%%| median %.2f; prices %.0f%% in $1-$500, %zu "
              "above $1,000, lowest $%.2f, highest $%.0f; top $vol %.2e\n",
              rvol_median, *std::max_element(rvol.begin(), rvol.end()), median(gap),
              100 * in_range, static_cast<std::size_t>(above_1000 * 600),
              *std::min_element(price.begin(), price.end()),
              *std::max_element(price.begin(), price.end()), top_dvol);
}

// Compares averages per minute, since the windows differ in length. With a 09:30 open, midday runs
// from 12:00 to 13:30 and the last window starts at 15:30. The session begins at 09:45, so the
// first hour is represented only by its later part. The comma joins sum and count under one
// condition.
void check_volume_follows_the_time_of_day() {
  double open = 0, midday = 0, close = 0;
  int n_open = 0, n_mid = 0, n_close = 0;
  for (const auto& f : session().minutes) {
    const double m = (f.clock - kOpen) / 60;
    if (m < 60) open += f.volume, ++n_open;
    if (m >= 150 && m < 240) midday += f.volume, ++n_mid;
    if (m >= 360) close += f.volume, ++n_close;
  }
  open /= n_open, midday /= n_mid, close /= n_close;
  EXPECT_GT(open, 1.3 * midday);
  EXPECT_GT(close, 1.3 * midday);
  std::printf("shares a minute: first hour %.3g, midday %.3g, last half hour %.3g\n", open,
              midday, close);
}

void check_most_runners_pull_back() {
  const Market& m = session().market;
  int pulled_back = 0;
  for (const std::size_t i : m.runners()) {
    const SymbolRow& r = m.rows()[i];
    // A runner has pulled back when it ends at least 2 percentage points below its peak, such as a
    // peak of 30 % and an end at 28 %.
    if (session().peak_chg.at(r.sym) >= *r.chg + 2) ++pulled_back;
  }
  // A strict majority in whole numbers: with 3 runners the right side is 4, so 2 must have pulled
  // back; with 4 it is 5, so 3 must.
  EXPECT_GE(2 * pulled_back, static_cast<int>(m.runners().size()) + 1);
}

// One whole day, checked figure by figure (each test runs in its own process, so the day is
// simulated once for all of them).
TEST(MarketSession, ASeededDayLooksLikeANormalSession) {
  {
    SCOPED_TRACE("changes");
    check_changes_stay_moderate();
  }
  {
    SCOPED_TRACE("new highs per minute");
    check_few_new_highs_per_minute();
  }
  {
    SCOPED_TRACE("HOD counts and runners");
    check_hod_counts_and_runners();
  }
  {
    SCOPED_TRACE("runners pull back");
    check_most_runners_pull_back();
  }
  {
    SCOPED_TRACE("volumes, gaps, prices");
    check_volumes_gaps_and_prices();
  }
  {
    SCOPED_TRACE("volume by time of day");
    check_volume_follows_the_time_of_day();
  }
}

// Rows changed per update, shares traded and after-hours lists over market_seconds from clock.
struct Stretch {
  double rows_per_update = 0;
  double shares = 0;
  std::vector<AhRow> first_list, last_list;
};

double total_volume(const Market& m) {
  double total = 0;
  for (const SymbolRow& r : m.rows()) total += static_cast<double>(r.vol);
  return total;
}

// Starts a fresh market at the given clock with the common seed, so stretches differ only by their
// time of day. The volume already present at the start is subtracted, leaving what was traded
// meanwhile. The duration must be positive, or there are no updates to divide by.
Stretch run_stretch(double clock, double market_seconds) {
  Market m(kSymbols, kSeed, clock);
  Stretch s;
  s.first_list = m.after_hours();
  const double volume = total_volume(m);
  std::size_t rows = 0, updates = 0;
  for (double t = 0; t < market_seconds; t += kStep, ++updates) rows += m.step(kBatch, kStep).size();
  s.rows_per_update = static_cast<double>(rows) / static_cast<double>(updates);
  s.shares = total_volume(m) - volume;
  s.last_list = m.after_hours();
  return s;
}

TEST(MarketClock, QuietOutsideTheSessionWhereTheAfterHoursListMoves) {
  struct Case {
    const char* name;
    const char* clock;
    bool session;  // regular hours: full updates, a fixed after-hours list
  };
  const Case cases[] = {
      {"pre-market", "08:00", false},
      {"morning", "09:45", true},
      {"midday", "12:30", true},
      {"after the close", "16:30", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Stretch s = run_stretch(*parse_clock(c.clock), 10 * 60);
    for (const auto* list : {&s.first_list, &s.last_list}) {
      EXPECT_GE(list->size(), 20u);
      EXPECT_LE(list->size(), 50u);
      // Largest change first; equal neighbours are allowed, as the strict comparison does not
      // object to them.
      EXPECT_TRUE(std::is_sorted(list->begin(), list->end(),
                                 [](const AhRow& a, const AhRow& b) { return a.chg > b.chg; }));
    }
    if (c.session) {
      // As long as no update exceeds the batch, the average can equal 25 only if every single
      // update was full.
      EXPECT_EQ(s.rows_per_update, kBatch);
      EXPECT_EQ(s.first_list, s.last_list);
    } else {
      EXPECT_LT(s.rows_per_update, 1);
      EXPECT_NE(s.first_list, s.last_list);
    }
  }
}

TEST(MarketClock, StartingLaterShowsTheVolumeOfThatTimeOfDay) {
  const double open = run_stretch(*parse_clock("09:30"), 20 * 60).shares;
  const double midday = run_stretch(*parse_clock("12:30"), 20 * 60).shares;
  // Twenty minutes from 15:35 end at 15:55, so the whole stretch lies before the close.
  const double close = run_stretch(*parse_clock("15:35"), 20 * 60).shares;
  const double evening = run_stretch(*parse_clock("17:00"), 20 * 60).shares;
  EXPECT_GT(open, 1.5 * midday);
  EXPECT_GT(close, 1.3 * midday);
  EXPECT_LT(evening, 0.2 * midday);
}

// Five billion does not fit in 32 bits, so this also shows that volumes are carried in 64. The
// test ends at the first trade of ZZTOP, and reaching the end of the loop is a failure, because
// nothing would have been checked.
TEST(MarketClock, ASetVolumeIsTheDaysVolumeAndLaterTradesAddToIt) {
  Market m(50, 9);
  const SymbolRow set = m.set_price("ZZTOP", 2.5, 5'000'000'000);
  EXPECT_EQ(set.vol, 5'000'000'000);
  ASSERT_TRUE(set.rvol);
  EXPECT_GT(*set.rvol, 100);  // far above any name's usual volume
  EXPECT_EQ(m.set_price("ZZTOP", 2.6).vol, 5'000'000'000);  // a price alone keeps it
  for (int i = 0; i < 2000; ++i) {
    for (const SymbolRow& r : m.step(kBatch, kStep)) {
      if (r.sym == "ZZTOP") {
        EXPECT_GE(r.vol, 5'000'000'000);
        return;
      }
    }
  }
  ADD_FAILURE() << "ZZTOP never traded";
}

// Runs once for a name the market has to add and once for one it already lists. The final check on
// traded keeps the test from passing when the symbol never came up in 2000 updates.
TEST(MarketClock, ASetPriceIsWhereLaterTradesGoOnFrom) {
  Market m(50, 9);
  // Copies: adding ZZZZZZ may move the market's rows.
  for (const std::string& name : {std::string("ZZZZZZ"), m.rows()[0].sym}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(m.set_price(name, 1.23).last, 1.23);
    // Trade until the symbol has traded again: it stays near the set price.
    bool traded = false;
    for (int i = 0; i < 2000 && !traded; ++i) {
      for (const SymbolRow& r : m.step(kBatch, kStep)) {
        if (r.sym == name) {
          EXPECT_NEAR(r.last, 1.23, 0.1);
          traded = true;
        }
      }
    }
    EXPECT_TRUE(traded);
  }
}

TEST(MarketClock, TheSameSeedGivesTheSameDay) {
  Market a(200, 5, *parse_clock("10:00"));
  Market b(200, 5, *parse_clock("10:00"));
  Market other(200, 6, *parse_clock("10:00"));
  EXPECT_EQ(a.rows(), b.rows());
  EXPECT_NE(a.rows(), other.rows());
  // The two markets advance in lockstep, so the first differing update is the one reported; going
  // on after it would only repeat the mismatch.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(a.step(kBatch, 1.0), b.step(kBatch, 1.0));
  EXPECT_EQ(a.after_hours(), b.after_hours());
}

}  // namespace
}  // namespace tickerloom::sim
