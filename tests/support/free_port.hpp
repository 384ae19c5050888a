#pragma once
// A loopback TCP port for tests that need a server that is not there.

#include <cstdint>

namespace tickerloom::test {

// A TCP port on 127.0.0.1 that nothing listens on: it was free a moment ago, and nothing in
// a test run binds ports but to 0. 0 (with a gtest failure) when none can be had.
std::uint16_t free_tcp_port();

}  // namespace tickerloom::test
