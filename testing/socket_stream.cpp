/*
 * Creates loopback-only TCP sockets and wraps one connected socket as a byte stream that switches
 * to OpenSSL once AcceptTls has run. ListenOnLoopback and LocalPort give a server its socket and
 * actual port, and ConnectToLoopback gives a client its end. SocketStream owns the descriptor and
 * any SSL object and frees both in its destructor. Read and WriteAll choose the TLS or plain path
 * by whether ssl_ is set, so AcceptTls must come before the first Read. Interrupt only shuts the
 * socket down and leaves closing to the destructor.
 */
#include "testing/socket_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace cb::testsupport {
namespace {

// Both ends use the IPv4 loopback address, with port and address in network byte order.
sockaddr_in LoopbackAddress(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A peer that leaves mid-write must give an error, not end the test process:
// TLS writes go through plain write(), which raises SIGPIPE.
void IgnoreBrokenPipes() {
  static std::once_flag once;
  // call_once installs the handler once per process, even when several threads open sockets at the
  // same moment.
  std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

int ListenOnLoopback(std::uint16_t port) {
  IgnoreBrokenPipes();
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  int on = 1;
  // SO_REUSEADDR lets a fixed port be bound again while connections from an earlier run are still
  // in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = LoopbackAddress(port);
  // With port 0, bind takes a free port, and LocalPort reports which one; up to 64 pending
  // connections wait until they are accepted.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 64) != 0) {
    close(fd);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  return fd;
}

std::uint16_t LocalPort(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

int ConnectToLoopback(std::uint16_t port) {
  IgnoreBrokenPipes();
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address = LoopbackAddress(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

SocketStream::~SocketStream() {
  if (ssl_ != nullptr) SSL_free(ssl_);
  if (fd_ >= 0) close(fd_);
}

bool SocketStream::AcceptTls(SSL_CTX* context) {
  ssl_ = SSL_new(context);
  if (ssl_ == nullptr) return false;
  // ssl_ stays set even when the handshake fails, so the destructor frees it and later reads and
  // writes take the TLS path.
  SSL_set_fd(ssl_, fd_);
  return SSL_accept(ssl_) == 1;
}

bool SocketStream::Read(std::string& into) {
  char buffer[16384];
  if (ssl_ != nullptr) {
    int count = SSL_read(ssl_, buffer, sizeof buffer);
    // Zero or less covers both a closed connection and an error.
    if (count <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(count));
    return true;
  }
  for (;;) {
    ssize_t count = recv(fd_, buffer, sizeof buffer, 0);
    // A signal that interrupts recv retries it; zero means the peer closed, and a negative count
    // means any other error.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(count));
    return true;
  }
}

bool SocketStream::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    if (ssl_ != nullptr) {
      int count = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
      if (count <= 0) return false;
      // The loop drops whatever was written and sends the rest until nothing is left.
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else {
      // MSG_NOSIGNAL keeps a departed peer from raising SIGPIPE on the plain path as well.
      ssize_t count = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(count));
    }
  }
  return true;
}

// Shutdown rather than close makes a Read or WriteAll blocked in another thread return false,
// while the descriptor stays open until the destructor.
void SocketStream::Interrupt() { shutdown(fd_, SHUT_RDWR); }

}  // namespace cb::testsupport
