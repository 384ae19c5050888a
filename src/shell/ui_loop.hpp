#pragma once
// The program's life after option parsing: terminal set-up, the user-interface loop
// on the main thread, and the shutdown.

#include <cstdint>

#include <boost/asio/any_io_executor.hpp>

#include "common/error.hpp"
#include "shell/options.hpp"

namespace tickerloom {

// Lines of the table area for a terminal of the given height: rows - 11, 0 below that.
std::uint16_t page_size_for_rows(std::uint16_t rows);

// Page size for a terminal-size query; 20 when the query failed.
std::uint16_t page_size(const Result<std::uint16_t>& rows);

// Sets the terminal up, starts the feed task on the runtime, runs the loop until a
// quit and restores the terminal. The terminal is restored on failures too.
Result<void> run_ui(const Args& args, const boost::asio::any_io_executor& runtime);

}  // namespace tickerloom
