// The accepting half of a loopback test server: listens on 127.0.0.1, runs
// one thread per connection and stops cleanly, breaking open connections.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "testing/socket_stream.h"

namespace cb::testsupport {

class SocketServer {
 public:
  // `serve` runs on the connection's own thread; the connection is shut down
  // when it returns. Throws std::runtime_error when the port cannot be had.
  using Serve = std::function<void(SocketStream&)>;
  SocketServer(std::uint16_t port, Serve serve);
  ~SocketServer();  // Stop()
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  std::uint16_t port() const;
  std::size_t ConnectionCount() const;
  // True once Stop() has begun (serve functions may poll it).
  bool stopping() const;
  // Stops accepting, shuts every open connection down and joins all threads.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace cb::testsupport
