/*
 * Counts the feed's messages and bytes in atomics, so the feed task can write while others read
 * without a lock. Recent messages are also counted by second in a ring of slots, from which the
 * rate is summed. The counts run on across reconnects; a connection's own figures are the
 * difference from the totals noted when it began.
 */
#include "state/feed_status.hpp"

#include <algorithm>

namespace tickerloom {
namespace {

// A slot packs its second above the low 24 bits and its count in them, so one load yields a
// matching pair.
constexpr unsigned kCountBits = 24;
constexpr std::uint64_t kCountMask = (std::uint64_t{1} << kCountBits) - 1;

std::int64_t second_of(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

void FeedTraffic::received(std::size_t size, SteadyTime now) {
  // One writer: plain loads and stores suffice, relaxed, as nothing else is published by them.
  messages_.store(messages_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  bytes_.store(bytes_.load(std::memory_order_relaxed) + size, std::memory_order_relaxed);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  // Zero is reserved for nothing received yet, so a reading of 0 is stored as 1.
  last_ns_.store(ns == 0 ? 1 : ns, std::memory_order_relaxed);
  const auto second = static_cast<std::uint64_t>(second_of(now));
  auto& slot = seconds_[second % seconds_.size()];
  const std::uint64_t old = slot.load(std::memory_order_relaxed);
  // A slot last used for another second starts again from 0, so the ring needs no clearing.
  const std::uint64_t count = (old >> kCountBits) == second ? (old & kCountMask) : 0;
  // The cap stops a full count from carrying into the second's bits.
  slot.store((second << kCountBits) | std::min(count + 1, kCountMask), std::memory_order_relaxed);
}

FeedTraffic& FeedTraffic::operator=(const FeedTraffic& other) {
  messages_.store(other.messages_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  bytes_.store(other.bytes_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  last_ns_.store(other.last_ns_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  for (std::size_t i = 0; i < seconds_.size(); ++i) {
    seconds_[i].store(other.seconds_[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
  }
  return *this;
}

FeedCounts FeedTraffic::total() const {
  return FeedCounts{messages_.load(std::memory_order_relaxed), bytes_.load(std::memory_order_relaxed)};
}

std::optional<FeedTraffic::SteadyTime> FeedTraffic::last_received_at() const {
  const std::int64_t ns = last_ns_.load(std::memory_order_relaxed);
  if (ns == 0) return std::nullopt;
  return SteadyTime(std::chrono::duration_cast<SteadyTime::duration>(std::chrono::nanoseconds(ns)));
}

// The current second is left out because it is still filling, and seconds before from are skipped.
// The divisor stays kRateSeconds even for a younger connection, so its rate climbs gradually at
// first.
double FeedTraffic::per_second(SteadyTime now, SteadyTime from) const {
  const std::int64_t current = second_of(now);
  const std::int64_t first = std::max(current - static_cast<std::int64_t>(kRateSeconds), second_of(from));
  std::uint64_t total = 0;
  for (const auto& slot : seconds_) {
    const std::uint64_t value = slot.load(std::memory_order_relaxed);
    const auto second = static_cast<std::int64_t>(value >> kCountBits);
    if (second < current && second >= first) total += value & kCountMask;
  }
  return static_cast<double>(total) / static_cast<double>(kRateSeconds);
}

// With 500 messages at connect and 620 now, this gives 120.
FeedCounts FeedStatus::connection() const {
  const FeedCounts now = traffic.total();
  return FeedCounts{now.messages - at_connect.messages, now.bytes - at_connect.bytes};
}

}  // namespace tickerloom
