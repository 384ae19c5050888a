// The feed's freshness on the summary border: the age and countdown texts, and when each
// title shows.

#include "ui/feed_status.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/buffer_assert.hpp"
#include "ui/screen_test_support.hpp"
#include "ui/styles.hpp"
#include "ui/summary.hpp"

namespace tickerloom::ui {
namespace feed_status_test {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

TEST(FeedStatus, AgeText) {
  struct Case {
    milliseconds age;
    const char* expected;
  };
  // Ages are cut, not rounded: 59999 ms reads 59.9s and not 60.0s. From a minute on the tenths go,
  // from an hour on the seconds go, and hours do not roll over into days: 90061 s is 25h 1m. A
  // negative age reads as zero.
  const Case cases[] = {
      {0ms, "0.0s"},         {99ms, "0.0s"},      {300ms, "0.3s"},       {999ms, "0.9s"},
      {12345ms, "12.3s"},    {59999ms, "59.9s"},  {60000ms, "1m 0s"},    {125000ms, "2m 5s"},
      {3599999ms, "59m 59s"}, {3600000ms, "1h 0m"}, {90061000ms, "25h 1m"}, {-500ms, "0.0s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age.count());
    EXPECT_EQ(age_text(c.age), c.expected);
  }
}

TEST(FeedStatus, CountdownRoundsUp) {
  struct Case {
    milliseconds left;
    const char* expected;
  };
  // Rounding up means "0s" appears at zero itself and not while time is left: 1 ms still reads 1s,
  // and 4001 ms reads 5s where 4000 ms reads 4s.
  const Case cases[] = {{5000ms, "5s"}, {4999ms, "5s"}, {4001ms, "5s"}, {4000ms, "4s"}, {1ms, "1s"}, {0ms, "0s"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left.count());
    EXPECT_EQ(countdown_text(c.left), c.expected);
  }
}

// Unlike a plain text dump, this keeps the spaces at both ends, since they separate a title from
// the border line. It also checks the alignment of every title it passes.
std::vector<std::string> title_texts(const App& app, SteadyTime now) {
  std::vector<std::string> out;
  for (const term::Line& line : feed_status_titles(app, now)) {
    EXPECT_EQ(line.alignment, term::Alignment::Right);
    std::string text;
    for (const term::Span& span : line.spans) text += span.content;
    out.push_back(text);
  }
  return out;
}

TEST(FeedStatus, WhichTitlesShow) {
  const SteadyTime now = SteadyTime{} + 1000s;
  using Texts = std::vector<std::string>;
  struct Case {
    const char* name;
    bool connected;
    std::optional<SteadyTime> last;
    std::optional<SteadyTime> retry;
    Texts expected;
  };
  // The age shows whenever a last message time is set, connected or not. The countdown needs both
  // a lost connection and a retry time still ahead, and it comes second. In the "lost, waiting"
  // case 75 s reads 1m 15s and 3200 ms rounds up to 4s.
  const Case cases[] = {
      {"nothing yet", false, std::nullopt, std::nullopt, {}},
      {"connected, first message", true, now - 300ms, std::nullopt, {" last msg 0.3s "}},
      {"connected after a retry: no countdown", true, now - 1s, now + 2s, {" last msg 1.0s "}},
      {"lost, waiting", false, now - 75s, now + 3200ms, {" last msg 1m 15s ", " retry in 4s · i: why "}},
      {"refused before any message", false, std::nullopt, now + 5s, {" retry in 5s · i: why "}},
      {"attempt under way: retry time passed", false, now - 8s, now - 1ms, {" last msg 8.0s "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    app.connected = c.connected;
    app.last_message_at = c.last;
    app.retry_at = c.retry;
    EXPECT_EQ(title_texts(app, now), c.expected);
  }
}

TEST(FeedStatus, LastMsgTurnsYellowAfter10sWithoutAnyMessageWhileConnected) {
  const SteadyTime now = SteadyTime{} + 1000s;
  struct Case {
    const char* name;
    bool connected;
    std::optional<SteadyTime> received;  // any message, pings included
    bool yellow;
  };
  // The limit is inclusive: 9.9 s is still muted and exactly 10 s is yellow.
  const Case cases[] = {
      {"a message just now", true, now - 200ms, false},
      {"9.9 s of quiet", true, now - 9900ms, false},
      {"10 s of quiet", true, now - 10s, true},
      {"rows old but a ping 2 s ago", true, now - 2s, false},
      {"disconnected: the countdown says it", false, now - 60s, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    app.connected = c.connected;
    // Kept at 60 s in every case, so the age title exists and its text is old throughout. A colour
    // taken from this time instead of from the traffic would fail the ping case.
    app.last_message_at = now - 60s;  // the rows last changed a minute ago
    if (c.received) app.feed.traffic.received(10, *c.received);
    const auto titles = feed_status_titles(app, now);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles[0].spans[0].style, c.yellow ? styles::kYellow : styles::kMuted);
    // The predicate must agree with the colour, which includes being false while disconnected,
    // however long the silence.
    EXPECT_EQ(feed_is_quiet(app, now), c.yellow);
  }
}

TEST(FeedStatus, DrawnRightAlignedOnTheSummaryTopBorder) {
  const SteadyTime now = SteadyTime{} + 100s;
  App app(50);
  app.last_message_at = now - 2500ms;
  app.retry_at = now + 4500ms;
  // At 63 columns both titles fit: two corners, 19 cells of product title, 15 of age and 22 of
  // countdown make 58, leaving one line cell between the titles and four before them.
  term::Buffer buf = term::Buffer::empty(term::Rect{0, 0, 63, 6});
  render_summary(app, buf.area(), buf, now);

  term::Buffer expected = term::Buffer::with_lines({
      "┌ marrowtip Scanner ──── last msg 2.5s ─ retry in 5s · i: why ┐",
  });
  test::style_piece(expected, 0, " last msg 2.5s ", styles::kMuted);
  // The countdown title has two styles: the time in yellow, the key hint after it muted.
  test::style_piece(expected, 0, " retry in 5s ", styles::kYellow);
  test::style_piece(expected, 0, "· i: why ", styles::kMuted);
  term::Buffer top = term::Buffer::empty(term::Rect{0, 0, 63, 1});
  // The panel is six rows high but the expected buffer has one, so the top row is copied out cell
  // by cell with its colours and attributes.
  for (std::uint16_t x = 0; x < 63; ++x) {
    const term::Cell& cell = buf.cell(x, 0);
    top.set_string(x, 0, cell.symbol, term::Style().fg(cell.fg).bg(cell.bg).add(cell.attrs));
  }
  EXPECT_BUFFER_EQ(expected, top);

  // Narrower than both: the product title stays whole; the freshness gives way.
  term::Buffer narrow = term::Buffer::empty(term::Rect{0, 0, 30, 6});
  render_summary(app, narrow.area(), narrow, now);
  // rfind with position 0 is a starts-with test. The corner and product title take 20 of the 30
  // columns, too many for the 15-cell age title to fit beside them.
  EXPECT_EQ(test::row_text(narrow, 0).rfind("┌ marrowtip Scanner ", 0), 0u) << test::row_text(narrow, 0);
}

}  // namespace
}  // namespace tickerloom::ui
