// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "feed/ws_client.hpp"

#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/beast/core/basic_stream.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "common/asio_no_throw.hpp"
#include "common/utf8.hpp"
#include "feed/connection_cycle.hpp"
#include "feed/feed_failure.hpp"
#include "feed/feed_handlers.hpp"
#include "feed/ws_url.hpp"

namespace tickerloom::feed {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

constexpr std::size_t kKeepReadBytes = 1 << 20;  // read buffer kept between messages
using Clock = std::chrono::steady_clock;

// The TCP layer's rate policy: no limit, but it notes when bytes last came in, frames of any
// kind and parts of them alike, for the silence watch.
class ArrivalPolicy {
 public:
  // When the server last sent anything (at first, when the connection was made).
  Clock::time_point last_arrival() const { return last_; }

 private:
  friend class beast::rate_policy_access;
  std::size_t available_read_bytes() const noexcept { return std::numeric_limits<std::size_t>::max(); }
  std::size_t available_write_bytes() const noexcept { return std::numeric_limits<std::size_t>::max(); }
  void transfer_read_bytes(std::size_t n) noexcept {
    if (n > 0) last_ = Clock::now();
  }
  void transfer_write_bytes(std::size_t) noexcept {}
  void on_timer() noexcept {}

  Clock::time_point last_ = Clock::now();
};

using TcpStream = beast::basic_stream<tcp, asio::any_io_executor, ArrivalPolicy>;

Error error_from(std::string_view step, const error_code& ec) {
  return Error{std::string(step) + ": " + ec.message()};
}

// One attempt's target and limits, for its error texts.
struct Attempt {
  const WsUrl& url;
  std::string address;  // host:port as the URL names them
  const WsClientOptions& options;
  bool has_key;  // the URL carries an api_key parameter
};

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};

// The certificates the chain check stopped at, kept from the verify callback for the text.
struct RefusedCertificate {
  std::unique_ptr<X509, X509Free> failed;  // the certificate that failed the check
  std::unique_ptr<X509, X509Free> leaf;    // the server's own certificate
};

// The client side of a TLS context: system trust store (SSL_CERT_FILE / SSL_CERT_DIR
// respected), peer verification required.
Result<void> configure_tls_context(ssl::context& ctx) {
  error_code ec;
  ctx.set_default_verify_paths(ec);
  if (ec) return tl::unexpected(error_from("trust store", ec));
  ctx.set_verify_mode(ssl::verify_peer, ec);
  if (ec) return tl::unexpected(error_from("verify mode", ec));
  return {};
}

// SNI for host names only (RFC 6066), and the certificate's name or address checked by
// OpenSSL as part of chain verification.
Result<void> configure_tls_peer(SSL* ssl, const WsUrl& url) {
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

// The same words for a connection that broke, whatever step it was in.
std::optional<std::string> broken_connection_text(const error_code& ec) {
  if (ec == asio::error::eof || ec == ssl::error::stream_truncated ||
      ec == http::error::end_of_stream) {
    return "the server dropped the connection";
  }
  if (ec == asio::error::connection_reset) return "connection reset by the server";
  return std::nullopt;
}

std::string connect_failure(const error_code& ec, const Attempt& at) {
  if (ec == beast::error::timeout) return no_answer_text(at.address, at.options.step_timeout);
  if (ec == asio::error::connection_refused) return "connection refused by " + at.address;
  return "cannot connect to " + at.address + ": " + ec.message();
}

std::string tls_failure(const error_code& ec, SSL* ssl, const RefusedCertificate& refused,
                        const Attempt& at) {
  if (ec == beast::error::timeout) return no_answer_text(at.address, at.options.step_timeout);
  if (const long result = SSL_get_verify_result(ssl); result != X509_V_OK) {
    return certificate_failure_text(result, refused.failed.get(), refused.leaf.get(),
                                    at.url.host);
  }
  if (auto broken = broken_connection_text(ec)) return *broken + " during the TLS handshake";
  return "TLS handshake with " + at.address + " failed: " + ec.message();
}

std::string upgrade_failure(const error_code& ec, const websocket::response_type& response,
                            const Attempt& at) {
  if (ec == websocket::error::upgrade_declined) {
    const unsigned status = response.result_int();
    const std::string http_status = "HTTP " + std::to_string(status);
    if (status == 401 || status == 403) {
      return (at.has_key ? "the server refused the API key (" : "the server wants an API key (") +
             http_status + ")";
    }
    if (status == 404) return http_status + " from the server: is the URL path right?";
    std::string_view reason(response.reason().data(), response.reason().size());
    if (reason.empty()) reason = http::obsolete_reason(response.result());
    if (reason.empty() || reason == "<unknown-status>") return http_status + " from the server";
    return http_status + " from the server (" + printable_text(reason, 80) + ")";
  }
  if (ec == beast::error::timeout) return no_answer_text(at.address, at.options.step_timeout);
  if (auto broken = broken_connection_text(ec)) return *broken + " before answering the upgrade";
  if (ec == websocket::condition::handshake_failed) {
    return "the server's answer is no WebSocket upgrade: " + ec.message();
  }
  return "WebSocket upgrade failed: " + ec.message();
}

template <class Ws>
std::string read_failure(const error_code& ec, Ws& ws, const Attempt& at) {
  if (ec == websocket::error::closed) {
    const websocket::close_reason& close = ws.reason();
    // A close frame without a code reads as RFC 6455's "no status received".
    const std::uint16_t code = close.code == websocket::close_code::none
                                   ? std::uint16_t(websocket::close_code::no_status)
                                   : close.code;
    return server_close_text(code, std::string_view(close.reason.data(), close.reason.size()));
  }
  if (ec == beast::error::timeout) return silence_text(at.options.idle_timeout);
  if (auto broken = broken_connection_text(ec)) return *broken;
  if (ec == websocket::error::message_too_big || ec == websocket::error::buffer_overflow) {
    return "the server sent a message over " + std::to_string(kMaxWsMessage >> 20) + " MiB";
  }
  if (ec == websocket::error::bad_frame_payload) {
    return "the server sent a text message that is not UTF-8";
  }
  if (ec == websocket::condition::protocol_violation) {
    return "the server broke the WebSocket protocol: " + ec.message();
  }
  return "connection lost: " + ec.message();
}

// Hands messages over until the stream fails or ends, or the handler says stop; each one is
// handed over before the next read.
template <class Ws>
asio::awaitable<Error> stream_messages(Ws& ws, const Attempt& at, const FeedHandlers& feed) {
  bool stop = false;
  if (feed.control) {
    // Beast answers pings and the close frame itself; their payloads (a close frame's
    // reason) go on as text.
    ws.control_callback([&feed, &stop](websocket::frame_type, beast::string_view payload) {
      const std::string_view text(payload.data(), payload.size());
      if (!stop && utf8::is_valid(text)) feed.control(text);
    });
  }
  ws.read_message_max(kMaxWsMessage);
  beast::flat_buffer buffer(kMaxWsMessage);  // never grows past the limit, whatever the framing
  for (;;) {
    auto [ec, size] = co_await ws.async_read(buffer, kNoThrow);
    if (ec) {  // error, close frame or end of stream: the attempt is over
      ws.control_callback();  // the handler state it uses ends here
      co_return Error{read_failure(ec, ws, at)};
    }
    const auto data = buffer.cdata();
    const std::string_view text(static_cast<const char*>(data.data()), data.size());
    // Beast has already rejected invalid UTF-8 in text frames; other frames are checked here.
    if (!stop && (ws.got_text() || utf8::is_valid(text))) stop = !feed.message(text);
    buffer.consume(buffer.size());
    if (buffer.capacity() > kKeepReadBytes) buffer.shrink_to_fit();  // after a snapshot
    if (stop) {
      ws.control_callback();
      co_return Error{"the receiver stopped"};
    }
  }
}

// Watches the server's silence while messages stream: once half the idle time has passed
// with nothing at all from the server, one ping frame (every server answers it by itself);
// once the whole idle time has, the connection is closed, which ends the pending read, and
// silent is set. Beast's own keep-alive pings on a fixed tick and so may cut a server after
// only half the idle time of silence. Returns when cancelled, too.
template <class Ws>
asio::awaitable<void> watch_silence(Ws& ws, Clock::duration idle, bool& silent) {
  auto& tcp_layer = beast::get_lowest_layer(ws);
  asio::steady_timer timer(co_await asio::this_coro::executor);
  std::optional<Clock::time_point> pinged_after;  // the arrival the last ping followed
  for (;;) {
    const Clock::time_point last = tcp_layer.rate_policy().last_arrival();
    const Clock::time_point now = Clock::now();
    if (now - last >= idle) {
      silent = true;
      tcp_layer.close();
      co_return;
    }
    const Clock::time_point ping_at = last + idle / 2;
    if (now >= ping_at && pinged_after != last) {
      pinged_after = last;
      // Not awaited: a server that stopped reading may never take it.
      ws.async_ping({}, [](const boost::system::error_code&) {});
    }
    timer.expires_at(now >= ping_at ? last + idle : ping_at);
    if (auto [ec] = co_await timer.async_wait(kNoThrow); ec) co_return;
  }
}

// Upgrades an open (TCP or TLS) stream, then streams messages until the connection ends.
template <class Ws>
asio::awaitable<Error> upgrade_and_stream(Ws& ws, const Attempt& at, const FeedHandlers& feed) {
  using namespace asio::experimental::awaitable_operators;
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = at.options.step_timeout;  // also bounds the closing handshake
  timeout.idle_timeout = websocket::stream_base::none();  // watch_silence keeps the time
  timeout.keep_alive_pings = false;
  ws.set_option(timeout);

  websocket::response_type response;
  auto [ec] = co_await ws.async_handshake(response, at.url.host_header, at.url.target, kNoThrow);
  if (ec) co_return Error{upgrade_failure(ec, response, at)};
  feed.connected();
  if (at.options.idle_timeout <= std::chrono::milliseconds::zero()) co_return co_await stream_messages(ws, at, feed);
  bool silent = false;
  auto ended = co_await (stream_messages(ws, at, feed) || watch_silence(ws, at.options.idle_timeout, silent));
  if (silent) co_return Error{silence_text(at.options.idle_timeout)};
  co_return std::get<0>(std::move(ended));
}

asio::awaitable<Error> read_feed(const std::string& url_text, const WsClientOptions& options,
                                 const FeedHandlers& feed) {
  const auto url = parse_ws_url(url_text);
  if (!url) co_return url.error();
  const Attempt at{*url, host_port_text(url->host, url->port), options,
                   !api_key_values(url_text).empty()};

  auto executor = co_await asio::this_coro::executor;
  tcp::resolver resolver(executor);
  auto [resolve_ec, endpoints] = co_await resolver.async_resolve(url->host, url->port, kNoThrow);
  if (resolve_ec == asio::error::host_not_found || resolve_ec == asio::error::no_data ||
      resolve_ec == asio::error::host_not_found_try_again || resolve_ec == asio::error::no_recovery) {
    co_return Error{unresolved_text(url->host)};
  }
  if (resolve_ec) co_return Error{"cannot look up " + url->host + ": " + resolve_ec.message()};

  // The streams are built without permessage-deflate (the `false`), which the client never
  // offers: the same frames, and a tenth less compile time.
  if (!url->tls) {
    websocket::stream<TcpStream, false> ws(executor);
    auto& tcp_layer = beast::get_lowest_layer(ws);
    tcp_layer.expires_after(options.step_timeout);
    auto [connect_ec, endpoint] = co_await tcp_layer.async_connect(endpoints, kNoThrow);
    if (connect_ec) co_return Error{connect_failure(connect_ec, at)};
    tcp_layer.expires_never();  // the upgrade has the WebSocket layer's own timeout
    co_return co_await upgrade_and_stream(ws, at, feed);
  }

  ssl::context ctx(ssl::context::tls_client);
  if (auto ok = configure_tls_context(ctx); !ok) co_return ok.error();
  websocket::stream<beast::ssl_stream<TcpStream>, false> ws(executor, ctx);
  SSL* ssl = ws.next_layer().native_handle();
  if (auto ok = configure_tls_peer(ssl, *url); !ok) co_return ok.error();
  // OpenSSL keeps only the verify result; the certificates its words need are taken here,
  // at the first failure, which is the one the check stops at.
  RefusedCertificate refused;
  ws.next_layer().set_verify_callback([&refused](bool preverified, ssl::verify_context& verify) {
    X509_STORE_CTX* store = verify.native_handle();
    if (!preverified && !refused.failed) {
      if (X509* cert = X509_STORE_CTX_get_current_cert(store); cert && X509_up_ref(cert) == 1) {
        refused.failed.reset(cert);
      }
      if (X509* leaf = X509_STORE_CTX_get0_cert(store); leaf && X509_up_ref(leaf) == 1) {
        refused.leaf.reset(leaf);
      }
    }
    return preverified;
  });

  auto& tcp_layer = beast::get_lowest_layer(ws);
  tcp_layer.expires_after(options.step_timeout);
  auto [connect_ec, endpoint] = co_await tcp_layer.async_connect(endpoints, kNoThrow);
  if (connect_ec) co_return Error{connect_failure(connect_ec, at)};
  tcp_layer.expires_after(options.step_timeout);
  auto [tls_ec] = co_await ws.next_layer().async_handshake(ssl::stream_base::client, kNoThrow);
  if (tls_ec) co_return Error{tls_failure(tls_ec, ssl, refused, at)};
  tcp_layer.expires_never();
  co_return co_await upgrade_and_stream(ws, at, feed);
}

}  // namespace

asio::awaitable<Error> ws_read_feed(const std::string& url, const WsClientOptions& options,
                                   const FeedHandlers& feed) {
  Error ended = co_await read_feed(url, options, feed);
  // The key travels in the URL; a server may still echo it in a reason phrase or a close
  // reason, and the text is shown on screen.
  for (const std::string& key : api_key_values(url)) {
    ended.message = without_secret(std::move(ended.message), key);
  }
  co_return ended;
}

asio::awaitable<void> ws_consumer_loop(std::string url, std::shared_ptr<Shared> state,
                                       WsClientOptions options) {
  note_feed_target(*state, "WebSocket", shown_url(url));
  // (A named attempt: g++ 12 destroys a temporary passed to a coroutine twice.)
  FeedAttempt attempt = [url = std::move(url), options](Shared& shared) -> asio::awaitable<Error> {
    MessageReader reader;  // this connection's parser and records, reused message after message
    const FeedHandlers feed = apply_to_state(shared, reader);  // named: see above
    co_return co_await ws_read_feed(url, options, feed);  // the cycle notes why it ended
  };
  co_await run_connection_cycle(std::move(state), options.retry_delay, std::move(attempt));
}

}  // namespace tickerloom::feed
