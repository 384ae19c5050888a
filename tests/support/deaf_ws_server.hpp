#pragma once
// A WebSocket server on loopback that completes the upgrade of every connection and then
// neither reads nor writes, like a server that died after connecting: pings go unanswered
// and nothing arrives, while the TCP connection stays up.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tickerloom::test {

// Listens on 127.0.0.1 (a free port) until destroyed.
class DeafWsServer {
 public:
  // Listens at once; port() is 0 (with a gtest failure) when it cannot. With send_every, it
  // sends every connection a ping message (a text frame, not a ping frame) at that interval,
  // still never reading: a server that talks but answers no ping.
  explicit DeafWsServer(std::chrono::milliseconds send_every = std::chrono::milliseconds::zero());
  ~DeafWsServer();
  DeafWsServer(const DeafWsServer&) = delete;
  DeafWsServer& operator=(const DeafWsServer&) = delete;

  // The TCP port it listens on.
  std::uint16_t port() const { return port_; }

  // Ends every connection so far with a TCP reset, as a crashed server's host would.
  void reset_connections();

 private:
  // Accepts and upgrades connections one after the other until stopped.
  void serve();

  std::chrono::milliseconds send_every_;  // between ping messages; zero: none
  int listen_fd_ = -1;           // the listening socket
  int stop_pipe_[2] = {-1, -1};  // a byte on it ends serve()
  std::uint16_t port_ = 0;       // where it listens
  std::mutex m_;                  // guards clients_
  std::vector<int> clients_;      // held open, never read; closed by the destructor
  std::thread thread_;            // runs serve()
};

}  // namespace tickerloom::test
