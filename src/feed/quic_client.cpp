// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "feed/quic_client.hpp"

#include <utility>

#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "feed/connection_cycle.hpp"
#include "feed/feed_failure.hpp"
#include "feed/quic_auth.hpp"
#include "feed/quic_connection.hpp"
#include "feed/quic_url.hpp"
#include "feed/ws_url.hpp"

namespace tickerloom::feed {

namespace asio = boost::asio;

asio::awaitable<Result<std::string>> quic_read_line(QuicConnection& connection) {
  const LineReader& line = connection.streams().response();
  auto driven = co_await connection.drive(
      [&line] { return line.state() != LineReader::State::reading; });
  if (!driven && line.state() == LineReader::State::reading) {
    connection.streams().on_connection_lost(driven.error().message);  // the line's own words
  }
  co_return line.result();
}

namespace {

asio::awaitable<Error> read_feed(const std::string& url, const std::string& api_key,
                                 const QuicClientOptions& options, const FeedHandlers& feed) {
  const auto target = parse_quic_url(url);
  if (!target) co_return target.error();
  auto connection =
      QuicConnection::create(co_await asio::this_coro::executor, *target, options);
  if (!connection) co_return connection.error();
  QuicConnection& conn = **connection;

  if (auto ok = co_await conn.handshake(); !ok) co_return ok.error();
  if (auto ok = conn.open_response_stream(auth_line(api_key)); !ok) co_return ok.error();
  const auto line = co_await quic_read_line(conn);
  if (!line) co_return line.error();
  if (auto ok = check_auth_response(*line); !ok) co_return ok.error();

  feed.connected();
  bool stop = false;
  // The figures go to the receiver twice a second, however quiet the link.
  constexpr std::chrono::milliseconds kStatsEvery{500};
  auto reported = std::chrono::steady_clock::time_point{};
  if (feed.quic_stats) conn.wake_at_least_every(kStatsEvery);
  auto ended = co_await conn.drive([&] {
    if (const auto now = std::chrono::steady_clock::now(); feed.quic_stats && now - reported >= kStatsEvery) {
      reported = now;
      feed.quic_stats(conn.stats());
    }
    conn.streams().deliver([&](std::string_view text) {
      if (!stop) stop = !feed.message(text);
    });
    // A hole in the stream IDs cannot be mended on this connection: start again from a
    // fresh snapshot. Otherwise only the connection's end leaves the message loop.
    return stop || conn.streams().resync_needed();
  });
  if (stop) co_return Error{"the receiver stopped"};
  if (conn.streams().resync_needed()) co_return Error{"a message never arrived: resynchronising"};
  co_return ended ? Error{"the connection ended"} : ended.error();
}

}  // namespace

asio::awaitable<Error> quic_read_feed(const std::string& url, const std::string& api_key,
                                     const QuicClientOptions& options, const FeedHandlers& feed) {
  Error ended = co_await read_feed(url, api_key, options, feed);
  // The server's words (a refusing line, a close reason) may echo the key; they are shown.
  ended.message = without_secret(std::move(ended.message), api_key);
  co_return ended;
}

asio::awaitable<Error> quic_connect_and_consume(const std::string& url, const std::string& api_key,
                                                Shared& shared, const QuicClientOptions& options) {
  MessageReader reader;  // this connection's parser and records, reused message after message
  const FeedHandlers feed = apply_to_state(shared, reader);  // named: g++ 12 and coroutines
  co_return co_await quic_read_feed(url, api_key, options, feed);
}

asio::awaitable<void> quic_consumer_loop(std::string url, std::string api_key,
                                         std::shared_ptr<Shared> state, QuicClientOptions options) {
  note_feed_target(*state, "QUIC", shown_url(url));
  // ngtcp2 and GnuTLS objects are not thread-safe: the cycle keeps every attempt on one strand.
  // (A named attempt: g++ 12 destroys a temporary passed to a coroutine twice.)
  FeedAttempt attempt = [url = std::move(url), api_key = std::move(api_key),
                         options](Shared& shared) -> asio::awaitable<Error> {
    co_return co_await quic_connect_and_consume(url, api_key, shared, options);  // noted
  };
  co_await run_connection_cycle(std::move(state), options.retry_delay, std::move(attempt));
}

}  // namespace tickerloom::feed
