#include "testing/socket_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <list>
#include <mutex>
#include <thread>

namespace cb::testsupport {

struct SocketServer::State {
  Serve serve;
  int listenFd = -1;
  std::uint16_t port = 0;
  std::thread acceptThread;
  std::atomic<bool> stopping{false};
  bool stopped = false;

  struct Connection {
    std::unique_ptr<SocketStream> stream;
    std::thread thread;
    std::atomic<bool> done{false};
  };
  mutable std::mutex mutex;  // guards connections and connectionCount
  std::list<Connection> connections;
  std::size_t connectionCount = 0;

  ~State() {
    if (listenFd >= 0) close(listenFd);
  }

  // Joins finished connections and closes their sockets, so a long benchmark
  // does not run out of descriptors. A socket is closed only here or at the
  // end, never while another thread might still shut it down.
  void ReapFinished() {
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->done.load()) {
        it->thread.join();
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }

  void AcceptLoop() {
    for (;;) {
      int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (stopping.load()) {
        if (fd >= 0) close(fd);
        return;
      }
      if (fd < 0) continue;
      // Replies and TLS records go out at once: with Nagle, a second small
      // write waits for the client's delayed ACK (40 ms).
      int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      std::lock_guard lock(mutex);
      ReapFinished();
      ++connectionCount;
      Connection& connection = connections.emplace_back();
      connection.stream = std::make_unique<SocketStream>(fd);
      connection.thread = std::thread([this, &connection] {
        try {
          serve(*connection.stream);
        } catch (...) {
          // A broken test helper must not end the test process.
        }
        connection.stream->Interrupt();  // the client sees the end at once
        connection.done.store(true);
      });
    }
  }
};

SocketServer::SocketServer(std::uint16_t port, Serve serve) : state_(std::make_unique<State>()) {
  state_->serve = std::move(serve);
  state_->listenFd = ListenOnLoopback(port);
  state_->port = LocalPort(state_->listenFd);
  state_->acceptThread = std::thread([state = state_.get()] { state->AcceptLoop(); });
}

SocketServer::~SocketServer() { Stop(); }

std::uint16_t SocketServer::port() const { return state_->port; }

std::size_t SocketServer::ConnectionCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->connectionCount;
}

bool SocketServer::stopping() const { return state_->stopping.load(); }

void SocketServer::Stop() {
  State& state = *state_;
  if (state.stopped) return;
  state.stopped = true;
  state.stopping.store(true);
  // Wakes the blocked accept() (Linux returns EINVAL after a shutdown).
  shutdown(state.listenFd, SHUT_RDWR);
  state.acceptThread.join();
  std::list<State::Connection> connections;
  {
    std::lock_guard lock(state.mutex);
    for (auto& connection : state.connections) connection.stream->Interrupt();
    connections.splice(connections.end(), state.connections);
  }
  for (auto& connection : connections) connection.thread.join();
}

}  // namespace cb::testsupport
