#pragma once
// The completion token of every awaited Asio operation.

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tickerloom {

// Awaits an operation without exceptions: its error code comes first in the tuple it gives.
inline constexpr auto kNoThrow = boost::asio::as_tuple(boost::asio::use_awaitable);

}  // namespace tickerloom
