// tickerloom: a full-screen terminal client for a live stock-market scanner feed.

#include <cstdio>
#include <exception>
#include <optional>

#include <boost/asio/thread_pool.hpp>

#include "shell/options.hpp"
#include "shell/ui_loop.hpp"
#include "state/allocator_policy.hpp"
#include "term/screen_mode.hpp"

int main(int argc, char** argv) {
  tickerloom::set_allocator_policy();
  // The runtime comes first: one worker thread, with I/O and timers, for the one feed task.
  std::optional<boost::asio::thread_pool> runtime;
  try {
    runtime.emplace(1);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Failed building the Runtime: %s\n", e.what());
    return 1;
  }

  const tickerloom::Args args = tickerloom::parse_args_or_exit(argc, argv);

  term::install_restore_handlers();
  const auto result = tickerloom::run_ui(args, runtime->get_executor());

  // Discards the feed task wherever it waits.
  runtime->stop();
  runtime->join();

  if (!result) {
    std::fprintf(stderr, "Error: %s\n", result.error().message.c_str());
    return 1;
  }
  return 0;
}
