// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "recorder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/url/parse.hpp>

#include "common/asio_no_throw.hpp"
#include "common/system_message.hpp"
#include "events.hpp"
#include "feed/quic_client.hpp"
#include "feed/ws_client.hpp"
#include "feed/ws_url.hpp"
#include "recording.hpp"

namespace tickerloom::sim {
namespace {

namespace asio = boost::asio;

constexpr auto kRetryDelay = std::chrono::seconds(5);

// The recording file; every line goes to the system in one write before the next message is
// read, so a line reported written survives the recorder being stopped or killed.
class Sink {
 public:
  explicit Sink(int fd) : fd_(fd) {}
  ~Sink() { ::close(fd_); }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  Result<void> write(std::string_view text) {
    const std::string line = recording_line({unix_micros(), std::string(text)});
    for (std::size_t done = 0; done < line.size();) {
      const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error_ = std::string("cannot write the recording: ") + system_message(errno);
        return fail(error_);
      }
      done += static_cast<std::size_t>(n);
    }
    ++count_;
    return {};
  }

  std::size_t count() const { return count_; }

  // A write failed; recording cannot go on.
  bool failed() const { return !error_.empty(); }

  // Why the write failed.
  const std::string& error() const { return error_; }

 private:
  int fd_;
  std::size_t count_ = 0;
  std::string error_;  // set once a write has failed
};

// How the recording went, for the exit: the last attempt's end, while nothing is recorded.
struct RecordStatus {
  int exit = 0;                // 1 once a write has failed
  std::string last_failure;    // why the latest attempt ended; empty before the first end
  bool connected = false;      // an attempt is streaming now
};

// url with api_key=KEY added to its query, exactly as the client adds it.
Result<std::string> with_key(const std::string& url, const std::optional<std::string>& key) {
  if (!key) return url;
  if (auto parsed = boost::urls::parse_uri(url); !parsed) {
    return fail("invalid URL: " + parsed.error().message());
  }
  return feed::ws_connection_url(url, key);
}

// What the client's transports hand over goes into the recording; a failed write ends it.
feed::FeedHandlers recording_handlers(Sink& sink, RecordStatus& status) {
  return feed::FeedHandlers{[&status] {
                              status.connected = true;
                              emit("record-connected");
                            },
                            [&sink](std::string_view text) { return bool(sink.write(text)); }, {}, {}};
}

asio::awaitable<void> record_cycle(const RecordOptions& options, const std::string& url,
                                   Sink& sink, asio::io_context& io, RecordStatus& status) {
  asio::steady_timer delay(co_await asio::this_coro::executor);
  for (;;) {
    std::string why;
    try {
      // Not a conditional expression: g++ 12 mishandles co_await inside one.
      const feed::FeedHandlers feed = recording_handlers(sink, status);
      if (options.quic) {
        why = (co_await feed::quic_read_feed(url, options.api_key.value_or(""),
                                             feed::QuicClientOptions{}, feed)).message;
      } else {
        why = (co_await feed::ws_read_feed(url, feed::WsClientOptions{}, feed)).message;
      }
    } catch (const std::exception& e) {
      why = e.what();
    }
    status.connected = false;
    if (sink.failed()) {
      emit("record-failed " + sink.error());
      std::fprintf(stderr, "tickerloom-sim: %s\n", sink.error().c_str());
      status.exit = 1;
      io.stop();
      co_return;
    }
    status.last_failure = why;
    emit("record-disconnected " + why);
    delay.expires_after(kRetryDelay);
    (void)co_await delay.async_wait(kNoThrow);
  }
}

}  // namespace

int run_recorder(const RecordOptions& options) {
  const auto url = options.quic ? Result<std::string>(options.url) : with_key(options.url, options.api_key);
  if (!url) {
    std::fprintf(stderr, "tickerloom-sim: %s\n", url.error().message.c_str());
    return 2;
  }
  const int fd = ::open(options.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "tickerloom-sim: cannot open %s: %s\n", options.out.c_str(),
                 system_message(errno).c_str());
    return 1;
  }
  Sink sink(fd);
  emit("recording from " + feed::shown_url(*url) + " to " + options.out);

  asio::io_context io(1);
  RecordStatus status;
  // ngtcp2, GnuTLS and Beast objects are used from one strand only.
  asio::co_spawn(asio::make_strand(io), record_cycle(options, *url, sink, io, status),
                 asio::detached);
  asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&io](const boost::system::error_code&, int) { io.stop(); });
  asio::steady_timer limit(io);
  if (options.duration > 0) {
    limit.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(options.duration)));
    limit.async_wait([&io](const boost::system::error_code& ec) {
      if (!ec) io.stop();
    });
  }
  io.run();
  // An empty recording is no success: say why, with the last attempt's words.
  if (sink.count() == 0 && status.exit == 0) {
    const std::string why = status.connected                ? "connected, but nothing arrived"
                            : !status.last_failure.empty() ? status.last_failure
                                                           : "stopped before the first attempt ended";
    emit("record-failed " + why);
    std::fprintf(stderr, "tickerloom-sim: nothing recorded: %s\n", why.c_str());
    status.exit = 1;
  }
  emit("recorded " + std::to_string(sink.count()) + " messages");
  return status.exit;
}

}  // namespace tickerloom::sim
