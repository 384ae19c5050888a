// The watch list in the state: the watch view's rows (watch order, search, no cap, no price
// test), the last rows of tracked symbols a snapshot drops, and what unwatching the last one does.

#include "state/app_watch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/app_detail.hpp"
#include "state/views.hpp"

namespace tickerloom {
namespace watch_test {

using Syms = std::vector<std::string>;

SymbolRow row(const std::string& sym, double last, std::int64_t vol = 1, const char* name = nullptr) {
  SymbolRow r;
  r.sym = sym;
  r.last = last;
  r.vol = vol;
  if (name != nullptr) r.name = name;
  return r;
}

void apply(App& app, MessageKind kind, const std::vector<SymbolRow>& rows) {
  WsMessage m;
  m.kind = kind;
  m.symbol_rows = rows;
  m.symbol_count = rows.size();
  apply_message(app, m);
}

Syms syms_of(const std::vector<SymbolRow>& rows) {
  Syms out;
  for (const SymbolRow& r : rows) out.push_back(r.sym);
  return out;
}

TEST(WatchList, TogglesInTheOrderWatched) {
  WatchList w;
  EXPECT_TRUE(w.empty());
  EXPECT_TRUE(w.toggle("B"));
  EXPECT_TRUE(w.toggle("A"));
  EXPECT_TRUE(w.toggle("C"));
  EXPECT_FALSE(w.toggle("A"));
  EXPECT_TRUE(w.toggle("A"));  // watched again: last
  EXPECT_EQ(w.symbols(), (Syms{"B", "C", "A"}));
  EXPECT_TRUE(w.contains("C"));
  EXPECT_FALSE(w.contains("D"));
}

TEST(WatchView, WatchOrderWithTheSearchNoCapAndNoPriceTest) {
  App app(1);  // a row cap of 1 applies to views 1-8 only
  apply(app, MessageKind::Snapshot,
        {row("ZED", 5.0, 10, "Zed Mining"), row("ABC", 0.0, 99), row("MID", 2.0, 50, "Middle Corp")});
  for (const char* sym : {"ZED", "ABC", "MID", "NEVER"}) toggle_watch(app, sym);
  app.pane().tab = kWatchTab;

  struct Case {
    const char* search;
    Syms rows;
  };
  const Case cases[] = {
      {"", {"ZED", "ABC", "MID", "NEVER"}},  // NEVER: watched before any row came
      {"e", {"ZED", "MID", "NEVER"}},         // by symbol (upper-cased search) or by name
      {"corp", {"MID"}},
      {"x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    app.pane().search = c.search;
    EXPECT_EQ(syms_of(get_watch_rows(app, app.pane())), c.rows);
    EXPECT_EQ(total_rows(app, app.pane()), c.rows.size());
    EXPECT_EQ(view_symbols(app, app.pane()), c.rows);
  }
  app.pane().search.clear();
  const std::vector<SymbolRow> rows = get_watch_rows(app, app.pane());
  EXPECT_EQ(rows[0], app.symbols.find("ZED"));
  SymbolRow bare;
  bare.sym = "NEVER";
  EXPECT_EQ(rows[3], bare);
  EXPECT_FALSE(in_feed(app, "NEVER"));
}

TEST(WatchView, ASnapshotWithoutATrackedSymbolKeepsItsLastRowUntilItComesBackOrIsUntracked) {
  App app(50);
  apply(app, MessageKind::Snapshot, {row("AAA", 1.0), row("BBB", 2.0), row("CCC", 3.0), row("DDD", 4.0)});
  toggle_watch(app, "AAA");
  toggle_watch(app, "BBB");
  open_detail(app, "CCC");
  apply(app, MessageKind::Update, {row("AAA", 1.5, 7)});  // the last values before it leaves

  apply(app, MessageKind::Snapshot, {row("EEE", 5.0)});
  for (const char* sym : {"AAA", "BBB", "CCC"}) {
    SCOPED_TRACE(sym);
    EXPECT_FALSE(in_feed(app, sym));
    ASSERT_TRUE(tracked_row(app, sym));
  }
  EXPECT_EQ(*tracked_row(app, "AAA"), row("AAA", 1.5, 7));
  EXPECT_FALSE(tracked_row(app, "DDD"));  // neither watched nor shown: gone
  app.pane().tab = kWatchTab;
  EXPECT_EQ(syms_of(get_watch_rows(app, app.pane())), (Syms{"AAA", "BBB"}));

  // Back through an update: the state's row counts; the next snapshot with it drops the copy.
  apply(app, MessageKind::Update, {row("AAA", 9.0)});
  EXPECT_TRUE(in_feed(app, "AAA"));
  EXPECT_EQ(tracked_row(app, "AAA")->last, 9.0);
  apply(app, MessageKind::Snapshot, {row("AAA", 9.5)});
  EXPECT_EQ(app.kept_rows.size(), 2u);  // BBB and CCC
  EXPECT_EQ(tracked_row(app, "AAA")->last, 9.5);

  // Untracking drops the copy: unwatched, detail closed.
  toggle_watch(app, "BBB");
  EXPECT_FALSE(tracked_row(app, "BBB"));
  close_detail(app);
  EXPECT_FALSE(tracked_row(app, "CCC"));
  EXPECT_TRUE(app.kept_rows.empty());
}

TEST(WatchView, UnwatchingTheLastSymbolLeavesTheWatchViewForTheFirst) {
  App app(50);
  toggle_watch(app, "AAA");
  toggle_watch(app, "BBB");
  app.pane().tab = kWatchTab;
  app.pane().scroll = 1;
  toggle_watch(app, "AAA");
  EXPECT_EQ(app.pane().tab, kWatchTab);
  EXPECT_EQ(app.pane().scroll, 1u);
  toggle_watch(app, "BBB");
  EXPECT_EQ(app.pane().tab, 0u);
  EXPECT_EQ(app.pane().scroll, 0u);

  // Elsewhere the view stays.
  toggle_watch(app, "AAA");
  app.pane().tab = 3;
  app.pane().scroll = 2;
  toggle_watch(app, "AAA");
  EXPECT_EQ(app.pane().tab, 3u);
  EXPECT_EQ(app.pane().scroll, 2u);
}

}  // namespace
}  // namespace tickerloom
