// libFuzzer target for the QUIC stream hand-out (FeedStreams): the input bytes choose, one
// after another, the operations of a server and the passing time: streams opened in any
// order within the stream credit, chunks of any size, fin, resets, the transport's ends,
// deliveries, short pauses and pauses past the gap wait. Each stream's frame (a message, two
// frames, a cut frame, an oversized length, invalid UTF-8, an empty payload) is chosen the
// same way.
//
// After every operation it checks against a plain model (tests/support/quic_streams_model.hpp,
// shared with the unit test): the messages applied and their order, nothing applied after a
// give-up and the resync reported, the counts, every byte credited, every stream released
// once, stream credit returned once per ID, and no more streams held than the credit allows.
//
// scripts/fuzz quic_streams SECONDS builds and runs it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/quic_streams_model.hpp"

namespace {

// Choices for the scenario, one input byte each; zeros once the input is used up.
struct ByteSource {
  std::uint32_t pick(std::uint32_t n) {
    if (at == size) return 0;
    return data[at++] % n;
  }
  bool used_up() const { return at == size; }

  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

// Enough for every kind of operation to meet every other, few enough to keep runs fast.
constexpr int kMaxSteps = 3000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteSource source{data, size};
  const bool fill = source.pick(2) == 0;
  tickerloom::test::StreamsScenario scenario(std::chrono::milliseconds(1000));
  for (int i = 0; i < kMaxSteps && !source.used_up() && scenario.failure().empty(); ++i) {
    scenario.step(source);
  }
  if (scenario.failure().empty()) scenario.finish(source, fill);
  if (!scenario.failure().empty()) {
    std::fprintf(stderr, "quic_streams_fuzz: %s\n", scenario.failure().c_str());
    std::abort();
  }
  return 0;
}
