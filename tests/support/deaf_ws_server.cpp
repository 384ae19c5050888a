/*
 * Accepts WebSocket connections on a loopback port, answers the handshake and then never reads
 * from them again, at most sending a ping text at intervals. A single thread runs serve, which
 * waits on the listening socket and a stop pipe together. Accepted descriptors go into clients_,
 * which that thread shares with reset_connections under m_. The destructor wakes the thread
 * through the pipe and joins it before closing anything.
 */
#include "support/deaf_ws_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace tickerloom::test {
namespace {

// RFC 6455's answer to a Sec-WebSocket-Key: base64(SHA-1(key + GUID)).
std::string accept_key(std::string_view key) {
  // The SHA-1 digest is 20 bytes, which base64 turns into 28 characters; the encoder's closing NUL
  // also fits in out and is not counted in n.
  const std::string text = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha1(), nullptr);
  unsigned char out[64] = {};
  const int n = EVP_EncodeBlock(out, digest, static_cast<int>(size));
  return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
}

// The value of header name in an HTTP request head; empty when absent.
std::string header_value(const std::string& head, std::string_view name) {
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Expects name in lower case, since only the head is lowered. The leading line break ties the
  // match to the start of a header line, and the 3 added below skips that break and the colon.
  const auto at = lower.find("\r\n" + std::string(name) + ":");
  if (at == std::string::npos) return {};
  std::size_t begin = at + 3 + name.size();
  const std::size_t end = head.find("\r\n", begin);
  while (begin < end && head[begin] == ' ') ++begin;
  return head.substr(begin, end - begin);
}

// Reads the request head (up to the blank line), waiting at most two seconds in all.
std::string read_head(int fd) {
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) break;
    char buf[1024];
    const ssize_t n = read(fd, buf, sizeof buf);
    // End of stream or a read error ends the loop with a partial head; a missing key then makes
    // serve drop the connection.
    if (n <= 0) break;
    head.append(buf, static_cast<std::size_t>(n));
  }
  return head;
}

}  // namespace

DeafWsServer::DeafWsServer(std::chrono::milliseconds send_every) : send_every_(send_every) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the kernel picks a free one and getsockname reports it.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 8) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "the deaf server cannot listen";
    return;
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

DeafWsServer::~DeafWsServer() {
  // The thread does not exist when the constructor failed, so there may be nothing to stop.
  if (thread_.joinable()) {
    const char byte = 0;
    (void)!write(stop_pipe_[1], &byte, 1);
    thread_.join();
  }
  // Needs no lock, as the thread has already been joined.
  for (int fd : clients_) close(fd);
  for (int fd : {listen_fd_, stop_pipe_[0], stop_pipe_[1]}) {
    if (fd >= 0) close(fd);
  }
}

void DeafWsServer::reset_connections() {
  std::lock_guard lock(m_);
  for (int fd : clients_) {
    const linger abort{1, 0};  // close() then sends RST instead of FIN
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(fd);
  }
  // Forgets the closed descriptors, so neither the ping loop nor the destructor uses a number the
  // system may have reused.
  clients_.clear();
}

void DeafWsServer::serve() {
  for (;;) {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    // The send interval doubles as the poll timeout, and -1 waits without limit when it is zero. A
    // new connection restarts the wait.
    const int ready = poll(p, 2, send_every_.count() > 0 ? static_cast<int>(send_every_.count()) : -1);
    if (ready < 0 || (p[1].revents & POLLIN) != 0) return;
    if (ready == 0) {
      // An unmasked text frame holding {"type":"ping"}.
      static constexpr char kFrame[] = "\x81\x0f{\"type\":\"ping\"}";
      std::lock_guard lock(m_);
      // The frame is 17 bytes: two of header, the second giving the length 15, then the text. The
      // subtraction drops the literal's NUL.
      for (int fd : clients_) (void)!write(fd, kFrame, sizeof kFrame - 1);
      continue;
    }
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const std::string key = header_value(read_head(fd), "sec-websocket-key");
    const std::string answer =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " + accept_key(key) + "\r\n\r\n";
    // A request without a key, or an answer only partly written, never becomes a client.
    if (key.empty() || write(fd, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) {
      close(fd);
      continue;
    }
    // From here on the connection is never touched again.
    std::lock_guard lock(m_);
    clients_.push_back(fd);
  }
}

}  // namespace tickerloom::test
