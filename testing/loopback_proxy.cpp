/*
 * Runs a SocketServer whose connection threads each call State::Serve. Serve reads one request
 * with TakeRequest, records it, and then either refuses, answers 502, or connects to a loopback
 * port and hands both sockets to Relay. The proxy object and those threads share State through a
 * raw pointer, so State's destructor stops the server before the recorded requests and mutex go
 * away. Only the first request on each connection is parsed; everything after it flows through
 * Relay unseen.
 */
#include "testing/loopback_proxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <mutex>
#include <string>
#include <utility>

#include "testing/socket_server.h"
#include "testing/socket_stream.h"

namespace cb::testsupport {
namespace {

// The port of "host:port" when the host is the loopback address; 0 otherwise.
std::uint16_t LoopbackPort(std::string_view authority) {
  std::size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos) return 0;
  std::string_view host = authority.substr(0, colon);
  if (host != "127.0.0.1" && host != "localhost") return 0;
  unsigned port = 0;
  std::string_view digits = authority.substr(colon + 1);
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (error != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535)
    return 0;
  return static_cast<std::uint16_t>(port);
}

// Compares only the header name, in lower case, so "Connection: keep-alive" and "PROXY-CONNECTION:
// x" both count.
bool IsHopHeader(const std::string& line) {
  std::string name = line.substr(0, line.find(':'));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "connection" || name == "proxy-connection";
}

// Passes bytes both ways until either side closes.
void Relay(SocketStream& client, SocketStream& origin, std::string pendingToOrigin) {
  // Bytes already read past the request go to the origin first. The loop then polls both sockets
  // with no timeout, copies whatever is readable, and ends when a read, a write or poll itself
  // fails.
  if (!pendingToOrigin.empty() && !origin.WriteAll(pendingToOrigin)) return;
  pollfd fds[2] = {{client.fd(), POLLIN, 0}, {origin.fd(), POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) return;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      SocketStream& from = i == 0 ? client : origin;
      SocketStream& to = i == 0 ? origin : client;
      std::string bytes;
      if (!from.Read(bytes) || !to.WriteAll(bytes)) return;
    }
  }
}

}  // namespace

struct LoopbackProxy::State {
  mutable std::mutex mutex;  // guards requests
  std::vector<RecordedRequest> requests;
  std::string connectRefusal;  // when set, every CONNECT gets these bytes
  std::unique_ptr<SocketServer> server;  // last: stopped before the rest goes

  ~State() { server.reset(); }

  void Serve(SocketStream& client) {
    std::string buffer;
    auto read = [&client](std::string& into) { return client.Read(into); };
    RecordedRequest request;
    // buffer may keep bytes read after the request, such as the start of a tunnelled handshake;
    // they are passed on to the origin below.
    if (!TakeRequest(buffer, read, request)) return;
    {
      std::lock_guard lock(mutex);
      requests.push_back(request);
    }
    if (request.method == "CONNECT" && !connectRefusal.empty()) {
      client.WriteAll(connectRefusal);
      return;
    }
    std::string_view target = request.target;
    std::string path = "/";
    std::uint16_t port = 0;
    if (request.method == "CONNECT") {
      port = LoopbackPort(target);
    } else if (target.substr(0, 7) == "http://") {
      std::string_view rest = target.substr(7);
      std::size_t slash = rest.find('/');
      if (slash != std::string_view::npos) path = std::string(rest.substr(slash));
      port = LoopbackPort(rest.substr(0, slash));
    }
    int originFd = port != 0 ? ConnectToLoopback(port) : -1;
    if (originFd < 0) {
      client.WriteAll("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    SocketStream origin(originFd);
    if (request.method == "CONNECT") {
      if (!client.WriteAll("HTTP/1.1 200 Connection established\r\n\r\n")) return;
      Relay(client, origin, buffer);
      return;
    }
    // The request is rebuilt in origin form without Connection headers. The added "Connection:
    // close" lets the origin end the exchange so that Relay returns.
    std::string forwarded = request.method + " " + path + " " + request.version + "\r\n";
    for (const std::string& line : request.headerLines) {
      if (!IsHopHeader(line)) forwarded += line + "\r\n";
    }
    forwarded += "Connection: close\r\n\r\n" + request.body;
    Relay(client, origin, forwarded);
  }
};

LoopbackProxy::LoopbackProxy() : LoopbackProxy(std::string()) {}

LoopbackProxy::LoopbackProxy(std::string connectRefusal) : state_(std::make_unique<State>()) {
  state_->connectRefusal = std::move(connectRefusal);
  // The handler holds a raw State pointer, which stays valid because State's destructor stops this
  // server first.
  state_->server = std::make_unique<SocketServer>(
      0, [state = state_.get()](SocketStream& stream) { state->Serve(stream); });
}

LoopbackProxy::~LoopbackProxy() { Stop(); }

std::uint16_t LoopbackProxy::port() const { return state_->server->port(); }

std::string LoopbackProxy::Address() const { return "127.0.0.1:" + std::to_string(port()); }

std::vector<RecordedRequest> LoopbackProxy::Requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

void LoopbackProxy::Stop() { state_->server->Stop(); }

}  // namespace cb::testsupport
