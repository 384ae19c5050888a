/*
 * Words the feed's freshness for a panel border. feed_status_titles picks the titles that apply at
 * now, using age_text and countdown_text for the times and feed_is_quiet for the colour.
 */
#include "ui/feed_status.hpp"

#include <algorithm>
#include <cstdio>

#include "ui/styles.hpp"

namespace tickerloom::ui {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

std::string age_text(std::chrono::steady_clock::duration age) {
  // A stamp later than now gives a negative age, which counts as zero.
  const long long ms = std::max<long long>(0, duration_cast<milliseconds>(age).count());
  const long long seconds = ms / 1000;
  char text[48];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%lld.%llds", seconds, (ms % 1000) / 100);
  } else if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%lldm %llds", seconds / 60, seconds % 60);
  } else {
    // 11,525 seconds read "3h 12m": the 725 left after three hours make 12 whole minutes.
    std::snprintf(text, sizeof text, "%lldh %lldm", seconds / 3600, seconds % 3600 / 60);
  }
  return text;
}

std::string countdown_text(std::chrono::steady_clock::duration left) {
  const long long ms = std::max<long long>(0, duration_cast<milliseconds>(left).count());
  // Adding 999 before the division rounds up: 3001 ms reads "4s", 3000 ms "3s".
  return std::to_string((ms + 999) / 1000) + "s";
}

bool feed_is_quiet(const App& app, SteadyTime now) {
  if (!app.connected) return false;
  // A connection with no message received yet is not quiet. This stamp is separate from
  // app.last_message_at, whose age the title shows, so the colour need not follow the number
  // beside it.
  const auto last = app.feed.traffic.last_received_at();
  return last && now - *last >= kQuietFeed;
}

std::vector<term::Line> feed_status_titles(const App& app, SteadyTime now) {
  std::vector<term::Line> titles;
  if (app.last_message_at) {
    titles.emplace_back(std::vector<term::Span>{{" last msg " + age_text(now - *app.last_message_at) + " ",
                                                 feed_is_quiet(app, now) ? styles::kYellow : styles::kMuted}},
                        term::Style(), term::Alignment::Right);
  }
  if (!app.connected && app.retry_at && *app.retry_at > now) {
    titles.emplace_back(std::vector<term::Span>{{" retry in " + countdown_text(*app.retry_at - now) + " ",
                                                 styles::kYellow},
                                                {"· i: why ", styles::kMuted}},
                        term::Style(), term::Alignment::Right);
  }
  return titles;
}

}  // namespace tickerloom::ui
