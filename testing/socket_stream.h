// Loopback sockets for the test servers: listening and connecting on
// 127.0.0.1 only, and a byte stream over a socket that may carry TLS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace cb::testsupport {

// A listening socket on 127.0.0.1 at `port` (0: one the system picks).
// Throws std::runtime_error when the port cannot be had.
int ListenOnLoopback(std::uint16_t port);

// The port a bound socket listens on.
std::uint16_t LocalPort(int fd);

// A connected socket to 127.0.0.1:port, or -1.
int ConnectToLoopback(std::uint16_t port);

// One connection's bytes. The socket is closed with the stream; Interrupt()
// may be called from another thread to wake a blocked Read or Write.
class SocketStream {
 public:
  explicit SocketStream(int fd) : fd_(fd) {}
  ~SocketStream();
  SocketStream(const SocketStream&) = delete;
  SocketStream& operator=(const SocketStream&) = delete;

  // Server side of a TLS handshake on this socket; false when it fails.
  bool AcceptTls(SSL_CTX* context);

  // Appends what arrives (at least one byte) to `into`; false at the end of
  // the stream or on an error.
  bool Read(std::string& into);
  bool WriteAll(std::string_view bytes);
  // Shuts the socket down both ways; safe from any thread while the stream lives.
  void Interrupt();

  int fd() const { return fd_; }
  bool tls() const { return ssl_ != nullptr; }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
};

}  // namespace cb::testsupport
