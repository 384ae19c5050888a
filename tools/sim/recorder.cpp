// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "recorder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "events.hpp"
#include "feed/quic_client.hpp"
#include "feed/ws_client.hpp"
#include "feed/ws_url.hpp"
#include "recording.hpp"

namespace tickerloom::sim {
namespace {

namespace asio = boost::asio;

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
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
        failed_ = true;
        return fail(std::string("cannot write the recording: ") + std::strerror(errno));
      }
      done += static_cast<std::size_t>(n);
    }
    ++count_;
    return {};
  }

  std::size_t count() const { return count_; }

  // A write failed; recording cannot go on.
  bool failed() const { return failed_; }

 private:
  int fd_;
  std::size_t count_ = 0;
  bool failed_ = false;
};

// Where the recording comes from, for the event lines: the URL without its query and user
// information, so a key given in the URL is never printed.
std::string shown_url(const std::string& url) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return "(unparsable URL)";
  boost::urls::url u(*parsed);
  u.remove_query();
  u.remove_userinfo();
  u.remove_fragment();
  return std::string(u.buffer());
}

// url with api_key=KEY added to its query, exactly as the client adds it.
Result<std::string> with_key(const std::string& url, const std::optional<std::string>& key) {
  if (!key) return url;
  if (auto parsed = boost::urls::parse_uri(url); !parsed) {
    return fail("invalid URL: " + parsed.error().message());
  }
  return feed::ws_connection_url(url, key);
}

// What the client's transports hand over goes into the recording; a failed write ends it.
feed::FeedHandlers recording_handlers(Sink& sink) {
  return feed::FeedHandlers{[] { emit("record-connected"); },
                            [&sink](std::string_view text) { return bool(sink.write(text)); }, {}, {}};
}

asio::awaitable<void> record_cycle(const RecordOptions& options, const std::string& url,
                                   Sink& sink, asio::io_context& io, int& status) {
  asio::steady_timer delay(co_await asio::this_coro::executor);
  for (;;) {
    std::string why;
    try {
      // Not a conditional expression: g++ 12 mishandles co_await inside one.
      const feed::FeedHandlers feed = recording_handlers(sink);
      if (options.quic) {
        why = (co_await feed::quic_read_feed(url, options.api_key.value_or(""),
                                             feed::QuicClientOptions{}, feed)).message;
      } else {
        why = (co_await feed::ws_read_feed(url, feed::WsClientOptions{}, feed)).message;
      }
    } catch (const std::exception& e) {
      why = e.what();
    }
    if (sink.failed()) {
      emit("record-failed " + why);
      status = 1;
      io.stop();
      co_return;
    }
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
                 std::strerror(errno));
    return 1;
  }
  Sink sink(fd);
  emit("recording from " + shown_url(options.url) + " to " + options.out);

  asio::io_context io(1);
  int status = 0;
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
  emit("recorded " + std::to_string(sink.count()) + " messages");
  return status;
}

}  // namespace tickerloom::sim
