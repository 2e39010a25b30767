// A forwarding HTTP proxy on 127.0.0.1 for tests. It records what each
// client sent to it and forwards only to 127.0.0.1 (or "localhost"):
//   CONNECT host:port      a tunnel ("200 Connection established", then raw bytes)
//   GET http://host:port/p the request passed on in origin form ("GET /p"),
//                          with "Connection: close", and the reply passed back
// Anything aimed elsewhere gets a 502 and is never connected. A proxy made
// with a refusal answers every CONNECT with those bytes and closes instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "testing/loopback_server.h"

namespace cb::testsupport {

class LoopbackProxy {
 public:
  LoopbackProxy();  // listens on a free port at once
  explicit LoopbackProxy(std::string connectRefusal);
  ~LoopbackProxy();
  LoopbackProxy(const LoopbackProxy&) = delete;
  LoopbackProxy& operator=(const LoopbackProxy&) = delete;

  std::uint16_t port() const;
  // "127.0.0.1:<port>", the form a proxy setting takes.
  std::string Address() const;
  // The requests clients sent to the proxy itself (CONNECT requests included;
  // bytes inside a tunnel are not seen).
  std::vector<RecordedRequest> Requests() const;
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace cb::testsupport
