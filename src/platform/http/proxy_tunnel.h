// A tunnel through an HTTP proxy (CONNECT), made on a socket of our own
// before the TLS handshake runs over it. Made by hand rather than by the
// library because a proxy that refuses the tunnel answers with a reply of its
// own (status, headers, body), and that reply must reach the caller whole.
#pragma once

#include <chrono>
#include <string>

#include "platform/http/http.h"

namespace cb::platform {

struct TunnelAnswer {
  bool open = false;      // a 2xx answer: the socket now leads to the origin
  bool answered = false;  // a whole status line and header block arrived
  long status = 0;
  // The answer's status line and header lines, each with its own line
  // ending, without the closing empty line (the form of HttpReply).
  std::string headerBlock;
  bool headerBlockCut = false;
  std::string body;  // a refusal's body, as much as arrived
};

// Connects `fd` (a fresh stream socket) to the proxy at `address`, asks it
// for a tunnel to `authority` ("host:port") and reads its answer: the whole
// of it when it refuses. Waits at most `limits.connectSeconds` for the
// connection, `limits.stallSeconds` for each read, and never past
// `deadline`; the body of a refusal stops at `limits.maxBodyBytes`.
TunnelAnswer OpenTunnel(int fd, const void* address, unsigned addressLength,
                        const std::string& authority, const std::string& agent,
                        const HttpLimits& limits,
                        std::chrono::steady_clock::time_point deadline);

}  // namespace cb::platform
