#pragma once
// Timings of the QUIC feed task; the defaults are the production values.

#include <chrono>

namespace tickerloom::feed {

// The connection cycle's retry delay and the limits of one QUIC attempt.
struct QuicClientOptions {
  std::chrono::milliseconds retry_delay{5000};         // fixed wait after every attempt
  std::chrono::milliseconds handshake_timeout{10000};  // the handshake must finish within this
  std::chrono::milliseconds idle_timeout{30000};       // a silent connection ends after this
  std::chrono::milliseconds gap_wait{30000};           // a stream ID silent this long while
                                                       // later ones wait ends the attempt
};

}  // namespace tickerloom::feed
