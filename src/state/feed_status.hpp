#pragma once
// What the client knows of its feed connection beyond connected: where it goes, since when it
// is up or down, why the last attempt failed, and how much has come in. The feed task writes
// it under the state's lock, but for the traffic counts, which need none; the feed overlay and
// the freshness border read it.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tickerloom {

// Messages and their payload bytes.
struct FeedCounts {
  std::uint64_t messages = 0;
  std::uint64_t bytes = 0;

  bool operator==(const FeedCounts&) const = default;
};

// What has come in over the feed, counted by the feed task without the state's lock (a ping
// or a bad text never waits for a frame) and read by the screen at any time. Only one thread
// counts; each figure is exact, two figures read together may be one message apart.
class FeedTraffic {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;
  // Seconds the rate looks back over.
  static constexpr std::size_t kRateSeconds = 10;

  FeedTraffic() = default;
  // A copy of the figures as they stand (for tests that compare whole states).
  FeedTraffic(const FeedTraffic& other) { *this = other; }
  FeedTraffic& operator=(const FeedTraffic& other);

  // A message of size bytes arrived at now; the feed task's thread only.
  void received(std::size_t size, SteadyTime now);
  // Everything received since the program started.
  FeedCounts total() const;
  // When the last message arrived; none yet.
  std::optional<SteadyTime> last_received_at() const;
  // Messages a second over the kRateSeconds whole seconds before now's (its own second, still
  // running, is left out so the figure does not sag as each second starts), counting none
  // from before from's second.
  double per_second(SteadyTime now, SteadyTime from) const;

 private:
  std::atomic<std::uint64_t> messages_{0};
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<std::int64_t> last_ns_{0};  // steady-clock nanoseconds; 0 before any message
  // By second number modulo the size: the second in the high bits, its count in the low 24.
  std::array<std::atomic<std::uint64_t>, kRateSeconds + 1> seconds_{};
};

// What became of the server-opened streams of one QUIC connection.
struct QuicStreamCounts {
  std::uint64_t received = 0;           // server streams opened
  std::uint64_t skipped_reset = 0;      // reset by the server before their frame was whole
  std::uint64_t skipped_short = 0;      // ended before their frame was whole
  std::uint64_t skipped_oversized = 0;  // announced more than the payload limit
  std::uint64_t given_up = 0;           // stream IDs that stayed silent while later ones waited

  bool operator==(const QuicStreamCounts&) const = default;
};

// QUIC figures of the current attempt, as far as the library and the client know them.
struct QuicFeedStats {
  std::optional<std::chrono::microseconds> smoothed_rtt;  // none before a first sample
  std::uint64_t packets_sent = 0;                          // datagrams the client sent
  std::uint64_t packets_received = 0;                      // datagrams the client took in
  std::optional<std::uint64_t> packets_lost;               // none when the library does not say
  QuicStreamCounts streams;                                // the server streams so far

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
  FeedTraffic traffic;            // every message received, pings included
  FeedCounts at_connect;          // traffic's total when the current (or last) connection began
  SteadyTime connected_at{};      // when it began
  std::optional<QuicFeedStats> quic;  // QUIC attempts only; reset at each

  // Received over the current (or last) connection.
  FeedCounts connection() const;
  // Messages a second of the current connection over the last seconds, as of now.
  double rate(SteadyTime now) const { return traffic.per_second(now, connected_at); }
};

}  // namespace tickerloom
