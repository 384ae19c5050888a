// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "feed/ws_client.hpp"

#include <string_view>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "common/utf8.hpp"
#include "feed/connection_cycle.hpp"
#include "feed/feed_handlers.hpp"
#include "feed/ws_url.hpp"

namespace tickerloom::feed {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kKeepReadBytes = 1 << 20;  // read buffer kept between messages

Error error_from(std::string_view step, const boost::system::error_code& ec) {
  return Error{std::string(step) + ": " + ec.message()};
}

// The client side of a TLS context: system trust store (SSL_CERT_FILE / SSL_CERT_DIR
// respected), peer verification required.
Result<void> configure_tls_context(ssl::context& ctx) {
  boost::system::error_code ec;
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

// Hands messages over until the stream fails or ends, or the handler says stop; each one is
// handed over before the next read.
template <class Ws>
asio::awaitable<Error> stream_messages(Ws& ws, const FeedHandlers& feed) {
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
      co_return error_from("read", ec);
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

// Upgrades an open (TCP or TLS) stream, then streams messages until the connection ends.
template <class Ws>
asio::awaitable<Error> upgrade_and_stream(Ws& ws, const WsUrl& url, const WsClientOptions& options,
                                          const FeedHandlers& feed) {
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = options.step_timeout;  // also bounds the closing handshake
  timeout.idle_timeout = websocket::stream_base::none();
  timeout.keep_alive_pings = false;
  ws.set_option(timeout);

  auto [ec] = co_await ws.async_handshake(url.host_header, url.target, kNoThrow);
  if (ec) co_return error_from("upgrade", ec);
  feed.connected();
  co_return co_await stream_messages(ws, feed);
}

}  // namespace

asio::awaitable<Error> ws_read_feed(const std::string& url_text, const WsClientOptions& options,
                                   const FeedHandlers& feed) {
  const auto url = parse_ws_url(url_text);
  if (!url) co_return url.error();

  auto executor = co_await asio::this_coro::executor;
  tcp::resolver resolver(executor);
  auto [resolve_ec, endpoints] = co_await resolver.async_resolve(url->host, url->port, kNoThrow);
  if (resolve_ec) co_return error_from("resolve", resolve_ec);

  // The streams are built without permessage-deflate (the `false`), which the client never
  // offers: the same frames, and a tenth less compile time.
  if (!url->tls) {
    websocket::stream<beast::tcp_stream, false> ws(executor);
    auto& tcp_layer = beast::get_lowest_layer(ws);
    tcp_layer.expires_after(options.step_timeout);
    auto [connect_ec, endpoint] = co_await tcp_layer.async_connect(endpoints, kNoThrow);
    if (connect_ec) co_return error_from("connect", connect_ec);
    tcp_layer.expires_never();  // the upgrade has the WebSocket layer's own timeout
    co_return co_await upgrade_and_stream(ws, *url, options, feed);
  }

  ssl::context ctx(ssl::context::tls_client);
  if (auto ok = configure_tls_context(ctx); !ok) co_return ok.error();
  websocket::stream<beast::ssl_stream<beast::tcp_stream>, false> ws(executor, ctx);
  if (auto ok = configure_tls_peer(ws.next_layer().native_handle(), *url); !ok) co_return ok.error();

  auto& tcp_layer = beast::get_lowest_layer(ws);
  tcp_layer.expires_after(options.step_timeout);
  auto [connect_ec, endpoint] = co_await tcp_layer.async_connect(endpoints, kNoThrow);
  if (connect_ec) co_return error_from("connect", connect_ec);
  tcp_layer.expires_after(options.step_timeout);
  auto [tls_ec] = co_await ws.next_layer().async_handshake(ssl::stream_base::client, kNoThrow);
  if (tls_ec) co_return error_from("TLS handshake", tls_ec);
  tcp_layer.expires_never();
  co_return co_await upgrade_and_stream(ws, *url, options, feed);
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
