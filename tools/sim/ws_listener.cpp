// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "ws_listener.hpp"

#include <chrono>
#include <exception>
#include <memory>
#include <string_view>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/url/parse.hpp>
#include <openssl/ssl.h>

#include "common/asio_no_throw.hpp"
#include "events.hpp"

namespace tickerloom::sim {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

// Applied afresh to each stage: the TLS handshake gets this long, then reading the upgrade request
// gets it again, so a slow wss client can hold a connection for about 20 s before it is upgraded.
constexpr auto kHandshakeLimit = std::chrono::seconds(10);

// What every connection of one listener shares.
struct ListenerContext {
  Hub& hub;
  const ServerPolicy& policy;
  // Copied from the config, unlike hub and policy, which are references and have to outlive every
  // connection.
  OutboxRules rules;
  std::unique_ptr<ssl::context> tls;  // null for plain ws
  std::uint64_t next_id = 1;
};

std::string id_text(std::uint64_t id) { return std::to_string(id); }

// Why an upgrade request is turned down, as an HTTP status; 0 accepts it.
http::status check_request(const http::request<http::string_body>& req,
                           const ServerPolicy& policy) {
  // This test comes first, so a plain HTTP request gets 426 even when the policy names another
  // refusal status.
  if (!websocket::is_upgrade(req)) return http::status::upgrade_required;
  if (policy.refuse_status != 0) return static_cast<http::status>(policy.refuse_status);
  if (policy.api_key) {
    const auto target = boost::urls::parse_origin_form(req.target());
    if (!target) return http::status::bad_request;
    // RFC 3986 decoding: "+" stays "+", "%2B" is "+", "%20" is a blank.
    const auto params = target->params(boost::urls::encoding_opts{});
    const auto it = params.find("api_key");
    // find() gives the first api_key, so a repeated one further along the query is ignored. A bare
    // "?api_key" has no value and is refused just like a wrong key.
    if (it == params.end() || !(*it).has_value || (*it).value != *policy.api_key) {
      return http::status::unauthorized;
    }
  }
  // status::unknown has the value 0, which no real response carries, so serve_upgrade can take it
  // to mean "go ahead".
  return http::status::unknown;
}

template <class Stream>
asio::awaitable<void> send_refusal(Stream& stream, const http::request<http::string_body>& req,
                                   http::status status) {
  http::response<http::string_body> res{status, req.version()};
  res.set(http::field::server, "tickerloom-sim");
  res.set(http::field::content_type, "text/plain");
  res.keep_alive(false);
  res.body() = std::string(http::obsolete_reason(status)) + "\n";
  // Sets Content-Length from the body, so it has to follow the body's assignment. The write still
  // runs under the deadline set for reading the request, so a client that won't take its refusal
  // cannot hold the connection.
  res.prepare_payload();
  (void)co_await http::async_write(stream, res, kNoThrow);
}

// Drains whatever the client sends; Beast answers its pings and close frames meanwhile.
template <class Ws>
asio::awaitable<void> read_until_closed(Ws& ws) {
  beast::flat_buffer buffer;
  for (;;) {
    auto [ec, n] = co_await ws.async_read(buffer, kNoThrow);
    if (ec) co_return;
    // Each message is thrown away once read; without this the buffer would keep growing, since
    // async_read appends to it.
    buffer.consume(buffer.size());
  }
}

// Sends what the outbox holds, then sleeps until a push. Data frames are written only here, one
// after the other, which keeps to Beast's rule of one outstanding write per stream. Returning,
// whether after a close, a drop, an overflow or a failed write, ends the whole connection through
// the || in serve_upgrade.
template <class Ws>
asio::awaitable<void> write_frames(Ws& ws, Outbox& outbox, asio::steady_timer& wake) {
  for (;;) {
    while (auto frame = outbox.pop()) {
      const std::string& payload = *frame->payload;
      switch (frame->kind) {
        case FrameKind::text:
        case FrameKind::binary: {
          // The text/binary choice sticks to the stream, so it is set again for each message.
          ws.text(frame->kind == FrameKind::text);
          auto [ec, n] = co_await ws.async_write(asio::buffer(payload), kNoThrow);
          if (ec) co_return;
          // The time is taken after the write has completed, not when the frame was queued. Frames
          // without a tag go unreported.
          if (!frame->tag.empty()) emit("sent " + frame->tag + " " + std::to_string(unix_micros()));
          break;
        }
        case FrameKind::ping: {
          // A control frame holds at most 125 bytes. A close frame spends two of them on its code,
          // which leaves 123 for the reason.
          auto [ec] = co_await ws.async_ping(
              websocket::ping_data(payload.data(), payload.size()), kNoThrow);
          if (ec) co_return;
          break;
        }
        case FrameKind::close:
          (void)co_await ws.async_close(
              websocket::close_reason(websocket::close_code::normal,
                                      beast::string_view(payload.data(), payload.size())),
              kNoThrow);
          co_return;
        case FrameKind::raw:
          break;  // QUIC stream bytes mean nothing here
        case FrameKind::drop: {
          beast::error_code ignored;
          // Closes the TCP socket under the WebSocket and TLS layers, so the client sees the
          // connection break with no close frame, unlike FrameKind::close.
          beast::get_lowest_layer(ws).socket().close(ignored);
          co_return;
        }
      }
    }
    if (outbox.overflowed()) {
      beast::error_code ignored;
      beast::get_lowest_layer(ws).socket().close(ignored);
      co_return;
    }
    // At this expiry the timer never fires by itself; only a cancel ends the wait. A push during a
    // write finds no wait to cancel, but its frame is picked up by the next pop(). Nothing
    // suspends between the last empty pop() and the wait, so keep it that way: a push in a gap
    // there would wake nobody.
    wake.expires_at(asio::steady_timer::time_point::max());
    (void)co_await wake.async_wait(kNoThrow);  // cancelled by the next push
  }
}

// Reads the upgrade request, answers it, and feeds the client until the connection ends.
template <class Stream>
asio::awaitable<void> serve_upgrade(Stream stream, std::uint64_t id, ListenerContext& ctx) {
  beast::flat_buffer buffer;
  http::request<http::string_body> req;
  beast::get_lowest_layer(stream).expires_after(kHandshakeLimit);
  auto [read_ec, n] = co_await http::async_read(stream, buffer, req, kNoThrow);
  if (read_ec) co_return;

  if (const auto status = check_request(req, ctx.policy); status != http::status::unknown) {
    emit("refused " + id_text(id) + " " + std::to_string(static_cast<int>(status)));
    co_await send_refusal(stream, req, status);
    co_return;
  }

  // The WebSocket stream keeps its own timers from here on; the request deadline, left running,
  // would cut off a healthy connection.
  beast::get_lowest_layer(stream).expires_never();
  websocket::stream<Stream, false> ws(std::move(stream));  // no permessage-deflate, as ever
  ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  // A message in one frame, as feeds send them, unless a test asks for fragments (Beast's own
  // default splits at 4 KiB).
  ws.auto_fragment(ctx.rules.fragment != 0);
  // The write buffer's size is also the fragment size: with 1000, a message of 2500 bytes goes out
  // as frames of 1000, 1000 and 500.
  if (ctx.rules.fragment != 0) ws.write_buffer_bytes(ctx.rules.fragment);
  ws.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
    res.set(http::field::server, "tickerloom-sim");
  }));
  // The request has already been read from the stream, so it is handed over here instead of being
  // read again.
  auto [accept_ec] = co_await ws.async_accept(req, kNoThrow);
  if (accept_ec) co_return;
  emit("upgraded " + id_text(id) + " " + std::string(req.target()));

  asio::steady_timer wake(co_await asio::this_coro::executor);
  auto outbox = std::make_shared<Outbox>(ctx.rules);
  // Set before join(), so that a frame pushed as soon as the hub knows the outbox already wakes
  // the writer.
  outbox->on_push([&wake] { wake.cancel(); });
  ctx.hub.join(outbox);
  // Whichever loop returns first cancels the other: a client that leaves ends a sleeping writer,
  // and a drop ends the reader. Both loops return normally on I/O errors because || counts an
  // exception as a failure and would go on waiting for the other side.
  co_await (read_until_closed(ws) || write_frames(ws, *outbox, wake));
}

// A stalled connection: read and discard until the client gives up.
asio::awaitable<void> hold(tcp::socket& socket) {
  char sink[4096];
  for (;;) {
    auto [ec, n] = co_await socket.async_read_some(asio::buffer(sink), kNoThrow);
    if (ec) co_return;
  }
}

asio::awaitable<void> serve(tcp::socket socket, std::uint64_t id,
                            std::shared_ptr<ListenerContext> ctx) {
  beast::error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  emit("connection " + id_text(id) + " from " + (ec ? std::string("?") : peer.address().to_string()));
  try {
    // Checked before TLS, so on a wss listener a stalled client hangs in its TLS handshake.
    if (ctx->policy.stall) {
      co_await hold(socket);
    } else if (!ctx->tls) {
      co_await serve_upgrade(beast::tcp_stream(std::move(socket)), id, *ctx);
    } else {
      beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *ctx->tls);
      beast::get_lowest_layer(stream).expires_after(kHandshakeLimit);
      auto [tls_ec] = co_await stream.async_handshake(ssl::stream_base::server, kNoThrow);
      if (tls_ec) {
        emit("tls-failed " + id_text(id) + " " + tls_ec.message());
      } else {
        // Null when the client named no server; the event then shows "-".
        const char* sni = SSL_get_servername(stream.native_handle(), TLSEXT_NAMETYPE_host_name);
        emit("tls " + id_text(id) + " sni=" + (sni ? sni : "-"));
        co_await serve_upgrade(std::move(stream), id, *ctx);
      }
    }
  } catch (const std::exception&) {
    // A failing connection must not take the simulator down.
  }
  // Outside the try block, so a connection that ended in an exception is reported as closed too.
  emit("closed " + id_text(id));
}

asio::awaitable<void> accept_loop(tcp::acceptor acceptor, std::shared_ptr<ListenerContext> ctx) {
  asio::steady_timer backoff(acceptor.get_executor());
  for (;;) {
    auto [ec, socket] = co_await acceptor.async_accept(kNoThrow);
    if (ec) {
      if (ec == asio::error::operation_aborted) co_return;
      // A lasting error would make async_accept fail again at once, and the loop would spin
      // without this pause.
      backoff.expires_after(std::chrono::milliseconds(100));  // e.g. out of descriptors
      (void)co_await backoff.async_wait(kNoThrow);
      continue;
    }
    // Detached, so the loop goes straight back to accepting. Ids are used up only by successful
    // accepts, and the shared ctx stays alive as long as any connection holds it.
    asio::co_spawn(acceptor.get_executor(), serve(std::move(socket), ctx->next_id++, ctx),
                   asio::detached);
  }
}

Result<std::unique_ptr<ssl::context>> make_tls_context(const WsListenConfig& config) {
  auto ctx = std::make_unique<ssl::context>(ssl::context::tls_server);
  beast::error_code ec;
  ctx->use_certificate_chain_file(config.cert_file, ec);
  if (ec) return fail("cannot use certificate " + config.cert_file + ": " + ec.message());
  // Loaded after the certificate, so OpenSSL can check that the two belong together; a mismatched
  // key fails here.
  ctx->use_private_key_file(config.key_file, ssl::context::pem, ec);
  if (ec) return fail("cannot use key " + config.key_file + ": " + ec.message());
  return ctx;
}

}  // namespace

// Everything up to listen() happens before this returns, so a bad certificate, address or port
// reaches the caller as an error. Clients can connect from then on, but are served only while io
// runs.
Result<std::uint16_t> start_ws_listener(asio::io_context& io, Hub& hub, const ServerPolicy& policy,
                                        const WsListenConfig& config) {
  auto ctx = std::make_shared<ListenerContext>(ListenerContext{hub, policy, config.rules, nullptr});
  if (!config.cert_file.empty()) {
    auto tls = make_tls_context(config);
    if (!tls) return tl::unexpected(tls.error());
    ctx->tls = std::move(*tls);
  }

  beast::error_code ec;
  const auto address = asio::ip::make_address(config.host, ec);
  if (ec) return fail("invalid listen address " + config.host);
  const tcp::endpoint endpoint(address, config.port);
  tcp::acceptor acceptor(io);
  acceptor.open(endpoint.protocol(), ec);
  // Has to be set before bind() to have an effect. Each step runs only if the ones before it
  // succeeded, so ec keeps the first error.
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return fail("cannot listen on " + config.host + ": " + ec.message());
  // Asked of the socket because config.port may be 0, and read before the acceptor is moved into
  // the loop.
  const std::uint16_t port = acceptor.local_endpoint().port();
  asio::co_spawn(io, accept_loop(std::move(acceptor), std::move(ctx)), asio::detached);
  return port;
}

}  // namespace tickerloom::sim
