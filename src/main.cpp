// tickerloom: a full-screen terminal client for a live stock-market scanner feed.

#include <malloc.h>

#include <cstdio>
#include <exception>
#include <optional>

#include <boost/asio/thread_pool.hpp>

#include "shell/options.hpp"
#include "shell/ui_loop.hpp"
#include "term/screen_mode.hpp"

int main(int argc, char** argv) {
  // Blocks of 128 KiB and more get pages of their own, given back when freed. Left to itself
  // glibc raises that bound to the largest block freed so far (a snapshot's parse, tens of
  // MB), after which every later large block stays resident after use.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // The runtime comes first: worker threads for the feed task, with I/O and timers.
  std::optional<boost::asio::thread_pool> runtime;
  try {
    runtime.emplace();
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
