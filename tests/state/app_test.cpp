/*
 * Checks how feed texts change the shared state: JSON built by row or ah_row and wrapped by
 * feed_message goes through apply_ws_message, and the tests then read shared.app. A snapshot
 * replaces the symbol map, an update adds or overwrites rows, and an afterhours message replaces a
 * separate list. Pings and malformed texts must leave rows and view state as they were, without
 * waiting for the lock. The last test checks the state that make_shared_state returns.
 */
#include "state/app.hpp"
#include "state/parse.hpp"
#include "support/app_rows.hpp"
#include "support/feed_message.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace tickerloom {
namespace app_test {

using test::feed_message;

// A minimal valid SymbolRow object; extra is spliced in before the closing brace.
std::string row(const std::string& sym, const std::string& extra = "") {
  // extra needs its own leading comma, as it lands right after the last field: ,"chg":1 gives
  // ..."vpm":2,"chg":1}. The base row has no name, chg or gap, so tests can tell an absent field
  // from a stale one.
  return R"({"sym":")" + sym + R"(","last":10,"vol":100,"hod":11,"hodc":1,"dvol":1000,"tc":5,"vpm":2)" +
         extra + "}";
}

std::string ah_row(const std::string& sym) {
  return R"({"sym":")" + sym + R"(","last":1,"prev":1,"chg":0,"vol":1,"dvol":1})";
}

class ApplyWsMessage : public ::testing::Test {
 protected:
  std::vector<std::string> symbols() const {
    std::vector<std::string> out = test::slot_symbols(shared.app.symbols);
    // Sorted so that the checks compare the set of symbols and do not depend on slot order.
    std::sort(out.begin(), out.end());
    return out;
  }
  using Names = std::vector<std::string>;
  // GoogleTest builds a new fixture for each test, so state and reader carry over between messages
  // but not between tests.
  Shared shared{50};
  MessageReader reader;  // one connection's reader, reused message after message
};

TEST_F(ApplyWsMessage, SnapshotReplacesTheMapAndUpdateAddsToIt) {
  apply_ws_message(shared, feed_message("snapshot", {row("A"), row("B")}), reader);
  EXPECT_EQ(symbols(), (Names{"A", "B"}));
  apply_ws_message(shared, feed_message("update", {row("C")}), reader);
  EXPECT_EQ(symbols(), (Names{"A", "B", "C"}));
  // An empty update removes nothing, whereas the empty snapshot below clears the map.
  apply_ws_message(shared, feed_message("update", {}), reader);
  EXPECT_EQ(symbols(), (Names{"A", "B", "C"}));
  apply_ws_message(shared, feed_message("snapshot", {row("D")}), reader);
  EXPECT_EQ(symbols(), (Names{"D"}));
  apply_ws_message(shared, feed_message("snapshot", {}), reader);
  EXPECT_EQ(shared.app.symbols.size(), 0u);
}

// A snapshot's records become the map's rows and the old rows the reader's spares, so a
// reader may hold more records than its next message: only the message's rows may land.
TEST_F(ApplyWsMessage, SnapshotsOfShrinkingSizeThroughOneReader) {
  apply_ws_message(shared, feed_message("snapshot", {row("A"), row("B"), row("C"), row("D"), row("E")}), reader);
  apply_ws_message(shared, feed_message("snapshot", {row("F"), row("G"), row("H")}), reader);
  EXPECT_EQ(symbols(), (Names{"F", "G", "H"}));
  // The name is set here so that the update without one, two messages on, would expose a value
  // left in a reused record.
  apply_ws_message(shared, feed_message("snapshot", {row("I", R"(,"name":"Eye")")}), reader);
  EXPECT_EQ(symbols(), (Names{"I"}));
  EXPECT_EQ(shared.app.symbols.find("I").value().name, "Eye");
  apply_ws_message(shared, feed_message("update", {row("J"), row("I")}), reader);
  EXPECT_EQ(symbols(), (Names{"I", "J"}));
  EXPECT_FALSE(shared.app.symbols.find("I").value().name);  // an update replaces the whole row
  apply_ws_message(shared, feed_message("snapshot", {}), reader);
  EXPECT_EQ(shared.app.symbols.size(), 0u);
}

TEST_F(ApplyWsMessage, LaterRowOfASymbolWinsAndUpdatesReplaceWholeRows) {
  // Both records share one key: chg 1 is stored first, then 2 replaces it, leaving a single row.
  apply_ws_message(shared, feed_message("snapshot", {row("A", R"(,"chg":1)"), row("A", R"(,"chg":2,"name":"x")")}), reader);
  ASSERT_EQ(symbols(), (Names{"A"}));
  EXPECT_EQ(shared.app.symbols.find("A").value().chg, 2.0);
  apply_ws_message(shared, feed_message("update", {row("A")}), reader);
  EXPECT_FALSE(shared.app.symbols.find("A").value().chg);  // no merging: absent in the update, absent now
  EXPECT_FALSE(shared.app.symbols.find("A").value().name);
}

TEST_F(ApplyWsMessage, AfterHoursAndSymbolsNeverTouchEachOther) {
  apply_ws_message(shared, feed_message("snapshot", {row("A")}), reader);
  apply_ws_message(shared, feed_message("afterhours", {ah_row("X"), ah_row("Y"), ah_row("X")}), reader);
  // The after-hours list keeps message order and duplicates: X, Y, X stay three entries, where the
  // symbol map would hold two.
  ASSERT_EQ(shared.app.ah_rows.size(), 3u);
  EXPECT_EQ(shared.app.ah_rows[1].sym, "Y");
  EXPECT_EQ(symbols(), (Names{"A"}));
  apply_ws_message(shared, feed_message("snapshot", {}), reader);
  EXPECT_EQ(shared.app.ah_rows.size(), 3u);
  apply_ws_message(shared, feed_message("afterhours", {}), reader);
  EXPECT_TRUE(shared.app.ah_rows.empty());
  apply_ws_message(shared, feed_message("snapshot", {row("B")}), reader);
  EXPECT_EQ(symbols(), (Names{"B"}));
}

TEST_F(ApplyWsMessage, RowsWithoutAPositivePriceAreStored) {
  // A price of 0 does not keep a row out of the map; leaving such rows out is up to the views.
  apply_ws_message(shared, feed_message("snapshot", {R"({"sym":"Z","last":0,"vol":1,"hod":0,"hodc":0,"dvol":0,"tc":0,"vpm":0})"}), reader);
  EXPECT_EQ(symbols(), (Names{"Z"}));
}

TEST_F(ApplyWsMessage, IgnoredTextsChangeNothing) {
  apply_ws_message(shared, feed_message("snapshot", {row("A")}), reader);
  apply_ws_message(shared, feed_message("afterhours", {ah_row("X")}), reader);
  App& app = shared.app;
  // Each of these differs from its starting value, so a reset to defaults would fail the checks
  // below.
  app.connected = true;
  app.pane().tab = 3;
  app.pane().scroll = 7;
  app.pane().search = "a";
  app.pane().search_mode = true;
  const auto before_symbols = test::rows_by_symbol(app.symbols);
  // Compared along with the rows, so a version that moves while the rows stay equal also fails.
  const std::uint64_t before_version = app.symbols.version();
  const auto before_ah = app.ah_rows;
  // A snapshot with no row list is ignored, unlike one whose list is empty, which clears the map.
  const std::vector<std::string> ignored = {
      R"({"type":"ping"})", "not json", R"({"type":"snapshot"})",
      feed_message("snapshot", {row("B"), row("C", R"(,"vol":1.5)")})};  // one bad row spoils all
  for (const std::string& text : ignored) {
    SCOPED_TRACE(text);
    apply_ws_message(shared, text, reader);
    EXPECT_EQ(test::rows_by_symbol(app.symbols), before_symbols);
    EXPECT_EQ(app.symbols.version(), before_version);
    EXPECT_EQ(app.ah_rows, before_ah);
    EXPECT_TRUE(app.connected);
    EXPECT_EQ(app.pane().tab, 3u);
    EXPECT_EQ(app.pane().scroll, 7u);
    EXPECT_EQ(app.pane().search, "a");
    EXPECT_TRUE(app.pane().search_mode);
  }
}

TEST_F(ApplyWsMessage, DataMessagesLeaveViewStateAlone) {
  shared.app.pane().scroll = 40;
  shared.app.pane().tab = 2;
  apply_ws_message(shared, feed_message("snapshot", {row("A")}), reader);
  apply_ws_message(shared, feed_message("update", {row("B")}), reader);
  EXPECT_EQ(shared.app.pane().scroll, 40u);  // clamping is the table's business when drawing
  EXPECT_EQ(shared.app.pane().tab, 2u);
  EXPECT_EQ(shared.app.max_rows, 50u);
}

TEST_F(ApplyWsMessage, PingAndBadTextsDoNotWaitForTheLock) {
  // locked reports that the holder has the mutex; release tells it to let go.
  std::promise<void> locked;
  std::promise<void> release;
  std::thread holder([&] {
    std::lock_guard lock(shared.m);
    locked.set_value();
    release.get_future().wait();
  });
  // Without this wait the messages could be applied before the mutex is taken, and the test would
  // pass without proving anything.
  locked.get_future().wait();
  // launch::async forces a separate thread; a deferred task would not start during wait_for, which
  // would then never report ready.
  auto done = std::async(std::launch::async, [&] {
    apply_ws_message(shared, R"({"type":"ping"})", reader);
    apply_ws_message(shared, "{", reader);
  });
  // Kept in a bool and checked only after the join: a fatal assertion here would return with
  // holder still joinable, and its destructor would terminate the program.
  const bool finished = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // Must come before the join, since holder keeps the mutex until release is set; a worker stuck
  // on the lock can also finish only then.
  release.set_value();
  holder.join();
  done.wait();
  EXPECT_TRUE(finished) << "a ping or a bad text waited for the lock";
}

TEST_F(ApplyWsMessage, ASnapshotReplacesEveryRow) {
  std::vector<std::string> first, second;
  for (int i = 0; i < 1000; ++i) {
    first.push_back(row("A" + std::to_string(i)));
    second.push_back(row("B" + std::to_string(i)));
  }
  apply_ws_message(shared, feed_message("snapshot", first), reader);
  apply_ws_message(shared, feed_message("snapshot", second), reader);
  // The two snapshots share no symbol, so leftovers would push the size above 1000. The limit of
  // 50 given to Shared does not cap what is stored.
  EXPECT_EQ(shared.app.symbols.size(), 1000u);
  EXPECT_FALSE(shared.app.symbols.contains("A0"));
  EXPECT_TRUE(shared.app.symbols.contains("B999"));
}

TEST(MakeSharedState, StartsWithTheInitialValues) {
  const auto state = make_shared_state(42);
  ASSERT_TRUE(state);
  const App& app = state->app;
  EXPECT_EQ(app.symbols.size(), 0u);
  EXPECT_TRUE(app.ah_rows.empty());
  EXPECT_FALSE(app.connected);
  EXPECT_EQ(app.pane().tab, 0u);
  EXPECT_EQ(app.pane().scroll, 0u);
  EXPECT_EQ(app.pane().search, "");
  EXPECT_FALSE(app.pane().search_mode);
  EXPECT_EQ(app.max_rows, 42u);
}

}  // namespace
}  // namespace tickerloom
