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
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "common/utf8.hpp"
#include "events.hpp"
#include "feed/quic_auth.hpp"
#include "feed/quic_client.hpp"
#include "feed/quic_connection.hpp"
#include "feed/quic_url.hpp"
#include "feed/ws_url.hpp"
#include "recording.hpp"

namespace tickerloom::sim {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
constexpr auto kRetryDelay = std::chrono::seconds(5);
constexpr auto kStepTimeout = std::chrono::seconds(10);
constexpr std::size_t kMaxMessage = 64 * 1024 * 1024;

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

// url with api_key=KEY added to its query, percent-encoded as the client does it.
Result<std::string> with_key(const std::string& url, const std::optional<std::string>& key) {
  if (!key) return url;
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return fail("invalid URL: " + parsed.error().message());
  boost::urls::url u(*parsed);
  u.params().append({"api_key", *key});
  return std::string(u.buffer());
}

Error error_from(std::string_view step, const boost::system::error_code& ec) {
  return Error{std::string(step) + ": " + ec.message()};
}

// The client's TLS context: the default trust store (SSL_CERT_FILE and SSL_CERT_DIR
// respected) and peer verification. Streams copy these settings when they are made, so this
// comes first.
Result<void> configure_tls_context(ssl::context& ctx) {
  boost::system::error_code ec;
  ctx.set_default_verify_paths(ec);
  if (ec) return tl::unexpected(error_from("trust store", ec));
  ctx.set_verify_mode(ssl::verify_peer, ec);
  if (ec) return tl::unexpected(error_from("verify mode", ec));
  return {};
}

// The certificate checked for the host name or address, SNI for host names only.
Result<void> configure_tls_peer(SSL* ssl, const feed::WsUrl& url) {
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (url.host_is_ip) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, url.host.c_str()) != 1) {
      return fail("cannot check the certificate against " + url.host);
    }
    return {};
  }
  if (X509_VERIFY_PARAM_set1_host(param, url.host.c_str(), url.host.size()) != 1) {
    return fail("cannot check the certificate against " + url.host);
  }
  if (SSL_set_tlsext_host_name(ssl, url.host.c_str()) != 1) return fail("cannot set SNI");
  return {};
}

// Upgrades an open stream and records its messages until it ends.
template <class Ws>
asio::awaitable<Result<void>> upgrade_and_record(Ws& ws, const feed::WsUrl& url, Sink& sink) {
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = kStepTimeout;
  timeout.idle_timeout = websocket::stream_base::none();
  timeout.keep_alive_pings = false;
  ws.set_option(timeout);
  ws.read_message_max(kMaxMessage);
  auto [ec] = co_await ws.async_handshake(url.host_header, url.target, kNoThrow);
  if (ec) co_return tl::unexpected(error_from("upgrade", ec));
  emit("record-connected");

  beast::flat_buffer buffer;
  for (;;) {
    auto [read_ec, size] = co_await ws.async_read(buffer, kNoThrow);
    if (read_ec) co_return tl::unexpected(error_from("read", read_ec));
    const auto data = buffer.cdata();
    const std::string_view text(static_cast<const char*>(data.data()), data.size());
    // Text frames are UTF-8 already (Beast checks); a binary frame is a message only when it
    // is UTF-8 text, as for the client.
    if (ws.got_text() || utf8::is_valid(text)) {
      if (auto ok = sink.write(text); !ok) co_return ok;
    }
    buffer.consume(buffer.size());
  }
}

asio::awaitable<Result<void>> record_ws(const std::string& url_text, Sink& sink) {
  const auto url = feed::parse_ws_url(url_text);
  if (!url) co_return tl::unexpected(url.error());
  auto executor = co_await asio::this_coro::executor;
  tcp::resolver resolver(executor);
  auto [resolve_ec, endpoints] = co_await resolver.async_resolve(url->host, url->port, kNoThrow);
  if (resolve_ec) co_return tl::unexpected(error_from("resolve", resolve_ec));

  if (!url->tls) {
    websocket::stream<beast::tcp_stream> ws(executor);
    auto& tcp_layer = beast::get_lowest_layer(ws);
    tcp_layer.expires_after(kStepTimeout);
    auto [connect_ec, endpoint] = co_await tcp_layer.async_connect(endpoints, kNoThrow);
    if (connect_ec) co_return tl::unexpected(error_from("connect", connect_ec));
    tcp_layer.expires_never();
    co_return co_await upgrade_and_record(ws, *url, sink);
  }
  ssl::context ctx(ssl::context::tls_client);
  if (auto ok = configure_tls_context(ctx); !ok) co_return ok;
  websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(executor, ctx);
  if (auto ok = configure_tls_peer(ws.next_layer().native_handle(), *url); !ok) co_return ok;
  auto& tcp_layer = beast::get_lowest_layer(ws);
  tcp_layer.expires_after(kStepTimeout);
  auto [connect_ec, endpoint] = co_await tcp_layer.async_connect(endpoints, kNoThrow);
  if (connect_ec) co_return tl::unexpected(error_from("connect", connect_ec));
  tcp_layer.expires_after(kStepTimeout);
  auto [tls_ec] = co_await ws.next_layer().async_handshake(ssl::stream_base::client, kNoThrow);
  if (tls_ec) co_return tl::unexpected(error_from("TLS handshake", tls_ec));
  tcp_layer.expires_never();
  co_return co_await upgrade_and_record(ws, *url, sink);
}

// One QUIC attempt with the client's own connection code: set-up and certificate check,
// the authentication line, then one message per server stream.
asio::awaitable<Result<void>> record_quic(const std::string& url, const std::string& key,
                                          Sink& sink) {
  const auto target = feed::parse_quic_url(url);
  if (!target) co_return tl::unexpected(target.error());
  auto created = feed::QuicConnection::create(co_await asio::this_coro::executor, *target,
                                              feed::QuicClientOptions{});
  if (!created) co_return tl::unexpected(created.error());
  feed::QuicConnection& conn = **created;
  if (auto ok = co_await conn.handshake(); !ok) co_return ok;
  if (auto ok = conn.open_response_stream(feed::auth_line(key)); !ok) co_return ok;
  const auto line = co_await feed::quic_read_line(conn);
  if (!line) co_return tl::unexpected(line.error());
  if (auto ok = feed::check_auth_response(*line); !ok) co_return ok;
  emit("record-connected");

  Result<void> written;
  auto ended = co_await conn.drive([&] {
    conn.streams().deliver([&](std::string_view text) {
      if (written) written = sink.write(text);
    });
    return !written;
  });
  if (!written) co_return written;
  co_return fail(ended ? std::string("connection ended") : ended.error().message);
}

asio::awaitable<void> record_cycle(const RecordOptions& options, const std::string& url,
                                   Sink& sink, asio::io_context& io, int& status) {
  asio::steady_timer delay(co_await asio::this_coro::executor);
  for (;;) {
    Result<void> ended;
    try {
      // Not a conditional expression: g++ 12 mishandles co_await inside one.
      if (options.quic) {
        ended = co_await record_quic(url, options.api_key.value_or(""), sink);
      } else {
        ended = co_await record_ws(url, sink);
      }
    } catch (const std::exception& e) {
      ended = fail(e.what());
    }
    const std::string why = ended ? std::string("connection ended") : ended.error().message;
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
