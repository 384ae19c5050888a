#include "state/feed_status.hpp"

namespace tickerloom {
namespace {

std::int64_t second_of(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

void MessageRate::count(std::chrono::steady_clock::time_point now) {
  const std::int64_t second = second_of(now);
  const auto slot = static_cast<std::size_t>(second % static_cast<std::int64_t>(counts_.size()));
  if (second_[slot] != second) {
    second_[slot] = second;
    counts_[slot] = 0;
  }
  ++counts_[slot];
}

double MessageRate::per_second(std::chrono::steady_clock::time_point now) const {
  const std::int64_t current = second_of(now);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    if (second_[i] < current && second_[i] >= current - static_cast<std::int64_t>(kSeconds)) total += counts_[i];
  }
  return static_cast<double>(total) / static_cast<double>(kSeconds);
}

void FeedStatus::received(std::size_t size, SteadyTime now) {
  ++connection.messages;
  connection.bytes += size;
  ++run.messages;
  run.bytes += size;
  last_received_at = now;
  rate.count(now);
}

}  // namespace tickerloom
