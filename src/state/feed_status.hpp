#pragma once
// What the client knows of its feed connection beyond connected: where it goes, since when it
// is up or down, why the last attempt failed, and how much has come in. The feed task writes
// it under the state's lock; the feed overlay and the freshness border read it.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tickerloom {

// Messages counted per whole second of the monotonic clock, for a rate over a recent window.
class MessageRate {
 public:
  // Seconds the rate looks back over.
  static constexpr std::size_t kSeconds = 10;

  // Counts one message at now.
  void count(std::chrono::steady_clock::time_point now);
  // Messages per second over the kSeconds whole seconds before now's (now's own second,
  // still running, is left out so the figure does not sag at the start of each second).
  double per_second(std::chrono::steady_clock::time_point now) const;

  bool operator==(const MessageRate&) const = default;

 private:
  std::array<std::uint64_t, kSeconds + 1> counts_{};  // by second number modulo the size
  std::array<std::int64_t, kSeconds + 1> second_{};   // which second each count is for
};

// Messages and their payload bytes.
struct FeedCounts {
  std::uint64_t messages = 0;
  std::uint64_t bytes = 0;

  bool operator==(const FeedCounts&) const = default;
};

// QUIC figures of the current attempt, as far as the library and the client know them.
struct QuicFeedStats {
  std::optional<std::chrono::microseconds> smoothed_rtt;  // none before a first sample
  std::uint64_t packets_sent = 0;                          // datagrams the client sent
  std::uint64_t packets_received = 0;                      // datagrams the client took in
  std::optional<std::uint64_t> packets_lost;               // none when the library does not say
  std::uint64_t streams_received = 0;                      // server streams opened
  std::uint64_t skipped_reset = 0;       // streams the server reset before their frame was whole
  std::uint64_t skipped_short = 0;       // streams that ended before their frame was whole
  std::uint64_t skipped_oversized = 0;   // frames announcing more than the payload limit
  std::uint64_t given_up = 0;            // stream IDs that never came while later ones waited

  bool operator==(const QuicFeedStats&) const = default;
};

// The feed connection as the user may want to see it.
struct FeedStatus {
  using WallTime = std::chrono::system_clock::time_point;
  using SteadyTime = std::chrono::steady_clock::time_point;

  std::string transport;  // "WebSocket" or "QUIC"; empty until the feed task says
  std::string address;    // the URL to show: scheme, host, port and path, never the key
  std::optional<WallTime> since;  // when connected last changed (either way); none before
  unsigned attempts = 0;          // attempts started since the feed was last connected
  std::string last_failure;       // why the last attempt ended, in the user's words
  std::optional<WallTime> last_failure_at;
  FeedCounts connection;          // received over the current (or last) connection
  FeedCounts run;                 // received since the program started
  std::optional<SteadyTime> last_received_at;  // any message, pings included; none yet
  MessageRate rate;               // messages of the current connection
  std::optional<QuicFeedStats> quic;  // QUIC attempts only; reset at each

  // A message of size bytes arrived at now.
  void received(std::size_t size, SteadyTime now);
};

}  // namespace tickerloom
