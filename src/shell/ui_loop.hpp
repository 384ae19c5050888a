#pragma once
// The program's life after option parsing: terminal set-up, the user-interface loop
// on the main thread, and the shutdown.

#include <boost/asio/any_io_executor.hpp>

#include "common/error.hpp"
#include "shell/options.hpp"

namespace tickerloom {

// Sets the terminal up, starts the feed task on the runtime, runs the loop until a
// quit and restores the terminal. The terminal is restored on failures too.
Result<void> run_ui(const Args& args, const boost::asio::any_io_executor& runtime);

}  // namespace tickerloom
