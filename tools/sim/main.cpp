// tickerloom-sim: a feed server for demos and tests (see --help).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include "control.hpp"
#include "events.hpp"
#include "hub.hpp"
#include "market.hpp"
#include "quic_listener.hpp"
#include "recorder.hpp"
#include "recording.hpp"
#include "replay.hpp"
#include "server_policy.hpp"
#include "sim_options.hpp"
#include "ws_listener.hpp"

using namespace tickerloom::sim;

namespace {

// An address as it goes before ":PORT", IPv6 in brackets.
std::string host_text(const std::string& host) {
  // A host name or IPv4 address has no colon, so a colon marks an IPv6 address: "::1" becomes
  // "[::1]", which keeps the port separable.
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv, argv + argc);
  const auto parsed = parse_sim_args(args);
  // Parsing yields either a finished exit, with its texts and status, or the options. Once this
  // branch is passed, the std::get below can't throw.
  if (const auto* exit = std::get_if<SimExit>(&parsed)) {
    std::fputs(exit->out.c_str(), stdout);
    std::fputs(exit->err.c_str(), stderr);
    return exit->status;
  }
  const SimOptions& options = std::get<SimOptions>(parsed);
  // An output path selects recording instead of serving: the recorder's status becomes the exit
  // status, and no market or listener is created.
  if (!options.out.empty()) {
    const bool quic = options.protocol == "quic";
    return run_recorder(RecordOptions{quic ? options.quic_url : options.record_from, quic,
                                      options.api_key, options.out, options.duration});
  }

  // The hint of 1 fits the single io.run() call below: handlers run only on this thread, so the
  // hub's state needs no lock.
  boost::asio::io_context io(1);
  // A given seed repeats the same random sequence; without one, each run draws its own.
  const std::uint64_t seed = options.seed ? *options.seed : std::random_device{}();
  Hub hub(io.get_executor(), Market(options.symbols, seed, options.clock),
          HubTimings{options.rate, options.speed, options.batch, options.afterhours_every,
                     options.ping_every});
  if (!options.replay.empty()) {
    const auto recording = load_recording(options.replay);
    if (!recording) {
      std::fprintf(stderr, "tickerloom-sim: %s\n", recording.error().message.c_str());
      return 1;
    }
    // Has to come before hub.start(), which checks for a replay to decide whether to start the
    // market's timers.
    hub.serve_replay(make_replay(*recording, options.speed));
  }
  // Lives in main and is passed by reference, so the listeners and the control channel work on the
  // same policy.
  ServerPolicy policy{options.api_key, options.refuse_status, options.stall};

  const WsListenConfig config{options.host, options.port, options.cert_file, options.key_file,
                              OutboxRules{options.close_after, options.binary,
                                          options.invalid_every, options.fragment}};
  const auto port = start_ws_listener(io, hub, policy, config);
  if (!port) {
    std::fprintf(stderr, "tickerloom-sim: %s\n", port.error().message.c_str());
    return 1;
  }
  // Prints the port the listener returned, not the one in the options.
  emit("listening on " + host_text(options.host) + ":" + std::to_string(*port));
  if (options.quic_host) {
    // Reuses config.rules, so both transports start with the same outbox rules.
    const QuicListenConfig quic{*options.quic_host, options.quic_port, options.cert_file,
                                options.key_file, config.rules};
    const auto quic_port = start_quic_listener(io, hub, policy, quic);
    if (!quic_port) {
      std::fprintf(stderr, "tickerloom-sim: %s\n", quic_port.error().message.c_str());
      return 1;
    }
    emit("quic listening on " + host_text(*options.quic_host) + ":" +
         std::to_string(*quic_port));
  }

  // This only queues the timer coroutines; their first deadlines are counted from when io.run()
  // begins executing them.
  hub.start();
  if (options.control) start_control_channel(io, hub, policy);
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  // Either signal just stops the loop, so io.run() returns and the process leaves through the exit
  // below with status 0.
  signals.async_wait([&io](const boost::system::error_code&, int) { io.stop(); });
  io.run();

  // The control thread may still sit in a blocking read; leave without running destructors
  // it could race with.
  std::fflush(stdout);
  // _Exit isn't guaranteed to flush stdio buffers, hence the explicit flush before it.
  std::_Exit(0);
}
