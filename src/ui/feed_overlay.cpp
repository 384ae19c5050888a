/*
 * Turns the feed's state into labelled rows and draws them in a box over the screen.
 * render_feed_overlay picks a text width from the screen, feed_lines fills that width row by row
 * from app.feed and app's connection fields, and the finished lines both size the box and fill it.
 * Nothing is kept between calls: each figure is read from app as it stands, and ages, countdowns
 * and the rate are measured against the now passed in.
 */
#include "ui/feed_overlay.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "common/local_time.hpp"
#include "term/block.hpp"
#include "term/text.hpp"
#include "ui/feed_status.hpp"
#include "ui/overlay.hpp"
#include "ui/styles.hpp"

namespace tickerloom::ui {
namespace {

// Cells of the name column, indent included.
constexpr std::size_t kNameColumn = 16;
// The widest the box's text grows, so it keeps one size while its figures change.
constexpr std::size_t kTextWidth = 76;

// An empty name leaves the name column blank, which is how the later pieces of a wrapped value
// line up under the first.
term::Line row(std::string_view name, std::vector<term::Span> value) {
  value.insert(value.begin(), term::Span(pad_to("  " + std::string(name), kNameColumn), styles::kYellow));
  return term::Line(std::move(value));
}

term::Line row(std::string_view name, std::string value) { return row(name, {term::Span(std::move(value))}); }

// text broken at blanks into pieces of at most width cells (a longer word is cut).
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> out;
  // feed_lines passes 0 when the name column or the clock leaves no room; the floor lets a piece
  // still hold text, at the price of lines wider than asked.
  width = std::max<std::size_t>(width, 8);
  std::string line;
  while (!text.empty()) {
    // Two blanks in a row give an empty word between them, so "a  b" keeps both blanks within a
    // line, while blanks at the start of a line vanish.
    const std::size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    // Each pass places the word, flushes the full line and retries, or cuts a piece off a word too
    // wide for an empty line.
    for (;;) {
      const std::size_t used = term::display_width(line);
      // The extra cell is the joining blank. At width 8, "abc" takes "defg" (3 + 5 = 8), but
      // "defgh" needs 9 and starts a new line.
      const std::size_t need = term::display_width(word) + (line.empty() ? 0 : 1);
      if (used + need <= width) {
        if (!line.empty()) line += ' ';
        line += word;
        break;
      }
      if (!line.empty()) {
        out.push_back(std::move(line));
        // A moved-from string has no guaranteed content, so it is emptied before reuse.
        line.clear();
        continue;
      }
      const std::string piece = cut_to(word, width);  // a word wider than the line
      // An empty piece would leave word unchanged and the loop would never end; the rest of the
      // word is dropped instead.
      if (piece.empty()) break;
      out.push_back(piece);
      // This relies on piece being a leading part of word, byte for byte.
      word.remove_prefix(piece.size());
      if (word.empty()) break;
    }
  }
  // Empty text still yields one empty piece, so the caller's label gets its row.
  if (!line.empty() || out.empty()) out.push_back(std::move(line));
  return out;
}

std::string count_text(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string counts_text(const FeedCounts& counts) {
  return count_text(counts.messages, "message", "messages") + ", " + byte_text(counts.bytes);
}

std::string state_text(const App& app, SteadyTime now) {
  const FeedStatus& feed = app.feed;
  const std::string since = feed.since ? " since " + local_time_text(*feed.since) : "";
  if (app.connected) return "Connected" + since;
  std::string text = "Disconnected" + since;
  // A retry time already reached falls through to "connecting now", provided an attempt has been
  // counted; with neither, the text stops at "Disconnected".
  if (app.retry_at && *app.retry_at > now) {
    text += ", next attempt in " + countdown_text(*app.retry_at - now);
  } else if (feed.attempts > 0) {
    text += ", connecting now";
  }
  return text;
}

void add_quic_lines(const QuicFeedStats& quic, std::vector<term::Line>& lines) {
  std::string path;
  // The round trip and the loss count are optional and left out when unknown, not shown as zero.
  // Dividing by 1000 takes microseconds to milliseconds: 12345 reads 12.3 ms.
  if (quic.smoothed_rtt) {
    char rtt[32];
    std::snprintf(rtt, sizeof rtt, "round trip %.1f ms, ", static_cast<double>(quic.smoothed_rtt->count()) / 1000.0);
    path = rtt;
  }
  path += "packets " + std::to_string(quic.packets_sent) + " sent, " + std::to_string(quic.packets_received) +
          " received";
  if (quic.packets_lost) path += ", " + std::to_string(*quic.packets_lost) + " lost";
  lines.push_back(row("QUIC", path));
  const QuicStreamCounts& streams = quic.streams;
  lines.push_back(row("Streams", std::to_string(streams.received) + " received; skipped " +
                                     std::to_string(streams.skipped_reset) + " reset, " +
                                     std::to_string(streams.skipped_short) + " short, " +
                                     std::to_string(streams.skipped_oversized) + " oversized, " +
                                     std::to_string(streams.given_up) + " never came"));
}

term::Block feed_box() {
  term::Block box;
  box.top_titles.push_back(term::Line::from(" Feed "));
  box.bottom_titles.push_back(
      term::Line({{" i, Esc or q: close ", styles::kMuted}}, term::Style(), term::Alignment::Right));
  return box;
}

}  // namespace

std::string byte_text(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  // The limit is 999.95 because one decimal would round it up to 1000.0: 999,949 bytes read "999.9
  // KB", 999,950 read "1.0 MB". The last unit takes whatever is larger.
  while (value >= 999.95 && unit + 1 < std::size(kUnits)) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::vector<term::Line> feed_lines(const App& app, SteadyTime now, std::size_t text_width) {
  const FeedStatus& feed = app.feed;
  // The subtraction is unsigned, so a width within the name column must give 0 rather than wrap
  // round; 76 leaves 60.
  const std::size_t value_width = text_width > kNameColumn ? text_width - kNameColumn : 0;
  std::vector<term::Line> lines;
  lines.push_back(row("Transport", feed.transport.empty() ? "-" : feed.transport));
  for (const std::string& piece : wrap(feed.address.empty() ? "-" : feed.address, value_width)) {
    // Only the Transport row precedes this loop, so a size of 1 marks the first piece; a row added
    // above would lose the "Address" label.
    lines.push_back(row(lines.size() == 1 ? "Address" : "", piece));
  }
  lines.push_back(row("State", {term::Span("● ", app.connected ? styles::kGreen : styles::kRed),
                                term::Span(state_text(app, now))}));
  if (!app.connected) lines.push_back(row("Attempts", std::to_string(feed.attempts) + " since the last connection"));

  if (feed.last_failure_at) {
    const std::string clock = local_time_text(*feed.last_failure_at) + "  ";
    const std::string why = feed.last_failure.empty() ? "no reason given" : feed.last_failure;
    bool first = true;
    // The clock stands before the first piece and equal blanks before the others, so its length
    // comes off each piece's width. The length is in bytes, which equals cells for plain ASCII
    // text.
    for (const std::string& piece : wrap(why, value_width > clock.size() ? value_width - clock.size() : 0)) {
      lines.push_back(row(first ? "Last failure" : "", {term::Span(first ? clock : std::string(clock.size(), ' '),
                                                                   styles::kMuted),
                                                        term::Span(piece, styles::kRed)}));
      first = false;
    }
  } else {
    lines.push_back(row("Last failure", {term::Span("none", styles::kMuted)}));
  }

  lines.push_back(row("Connection", counts_text(feed.connection())));
  lines.push_back(row("This run", counts_text(feed.traffic.total())));
  char rate[48];
  // While disconnected the rate is shown as 0.0 without consulting the recent traffic.
  std::snprintf(rate, sizeof rate, "%.1f messages a second over the last %zu s",
                app.connected ? feed.rate(now) : 0.0, FeedTraffic::kRateSeconds);
  lines.push_back(row("Rate", rate));
  const auto last = feed.traffic.last_received_at();
  lines.push_back(row("Last message", last ? age_text(now - *last) + " ago" : std::string("none yet")));
  if (feed.quic) add_quic_lines(*feed.quic, lines);
  // The first line carries the box's width, so the box keeps its size as the figures change.
  if (!lines.empty()) lines.front().spans.emplace_back(std::string(
      text_width > lines.front().width() ? text_width - lines.front().width() : 0, ' '));
  return lines;
}

void render_feed_overlay(const App& app, term::Rect screen, SteadyTime now, term::Buffer& buf) {
  // Clipping to the buffer comes first, so the width and the box's place are worked out from cells
  // that exist.
  screen = screen.intersection(buf.area());
  // The border and a blank column on each side take four cells.
  const std::size_t width = std::min<std::size_t>(kTextWidth, screen.width > 4 ? screen.width - 4 : 0);
  // A screen 80 wide gives 76 cells of text, one 60 wide gives 56, and one of 4 or fewer gives 0.
  const std::vector<term::Line> lines = feed_lines(app, now, width);
  render_overlay(feed_box(), lines, overlay_area(screen, lines), buf);
}

}  // namespace tickerloom::ui
