/*
 * Builds HTTP and HTTPS servers on a SocketServer. Each connection thread runs State::Serve, which
 * does the TLS handshake when configured. It then repeatedly takes one request with TakeRequest,
 * records it under the mutex, asks the handler for a ScriptedReply and writes its bytes. A
 * connection ends when the stream ends, a write fails, the reply asks to stall or close, the
 * request says "Connection: close", or Stop sets the stopping flag. LoopbackProxy also uses
 * TakeRequest, so its buffer handling, where leftover bytes stay for the next request, matters to
 * both.
 */
#include "testing/loopback_server.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

#include "testing/socket_server.h"
#include "testing/socket_stream.h"
#include "testing/tls_certificate.h"

namespace cb::testsupport {
namespace {

// The largest head, 1 MiB, that TakeRequest will wait for before giving up; the body limit is
// derived from it.
constexpr std::size_t kMaxHead = 1 << 20;

// Compares ASCII letters without regard to case; strings of different lengths never match.
bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Unknown codes still get a reason word so the status line stays well formed.
const char* ReasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
  }
}

// Scans the head's lines for one whose trimmed name and whole trimmed value match, in any case.
// "Connection: keep-alive, close" therefore does not count as close.
bool ContainsHeader(std::string_view head, std::string_view name, std::string_view value) {
  std::size_t start = 0;
  while (start < head.size()) {
    std::size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(start, end - start);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && SameLetters(Trimmed(line.substr(0, colon)), name) &&
        SameLetters(Trimmed(line.substr(colon + 1)), value)) {
      return true;
    }
    start = end + 2;
  }
  return false;
}

}  // namespace

// The name must match exactly as written before the colon, untrimmed, while the value is trimmed
// of spaces and tabs.
std::string RecordedRequest::Header(std::string_view name) const {
  for (const std::string& line : headerLines) {
    std::size_t colon = line.find(':');
    if (colon != std::string::npos && SameLetters(line.substr(0, colon), name)) {
      return std::string(Trimmed(std::string_view(line).substr(colon + 1)));
    }
  }
  return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  return std::any_of(headerLines.begin(), headerLines.end(), [&](const std::string& line) {
    std::size_t colon = line.find(':');
    return colon != std::string::npos && SameLetters(line.substr(0, colon), name);
  });
}

// buffer may already hold bytes left from an earlier call on the same connection. Reading stops
// with false once the buffered head passes kMaxHead without an empty line.
bool TakeRequest(std::string& buffer, const std::function<bool(std::string&)>& read,
                 RecordedRequest& request) {
  std::size_t headEnd;
  while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHead || !read(buffer)) return false;
  }
  request = RecordedRequest{};
  // The head keeps the last header line's "\r\n" but not the empty line after it.
  request.head = buffer.substr(0, headEnd + 2);
  std::size_t lineEnd = request.head.find("\r\n");
  std::string_view requestLine = std::string_view(request.head).substr(0, lineEnd);
  // Using the first and last spaces lets a target contain spaces: "GET /a b HTTP/1.1" gives target
  // "/a b". A line with one space or none becomes the method alone.
  std::size_t space1 = requestLine.find(' ');
  std::size_t space2 = requestLine.rfind(' ');
  if (space1 != std::string_view::npos && space2 > space1) {
    request.method = requestLine.substr(0, space1);
    request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    request.version = requestLine.substr(space2 + 1);
  } else {
    request.method = requestLine;
  }
  std::size_t start = lineEnd + 2;
  while (start < request.head.size()) {
    std::size_t end = request.head.find("\r\n", start);
    request.headerLines.push_back(request.head.substr(start, end - start));
    start = end + 2;
  }
  std::size_t bodySize = 0;
  // A missing Content-Length gives an empty body. Any non-digit rejects the request, and the check
  // before each digit stops growth once the value passes 64 times kMaxHead.
  for (char digit : request.Header("Content-Length")) {
    if (digit < '0' || digit > '9' || bodySize > kMaxHead * 64) return false;
    bodySize = bodySize * 10 + static_cast<std::size_t>(digit - '0');
  }
  // Example: with the empty line found at offset 100 and Content-Length 5, 109 bytes are needed.
  // The body is bytes 104 to 108, and all 109 are removed, leaving any pipelined request at the
  // front.
  const std::size_t total = headEnd + 4 + bodySize;
  while (buffer.size() < total) {
    if (!read(buffer)) return false;
  }
  request.body = buffer.substr(headEnd + 4, bodySize);
  buffer.erase(0, total);
  return true;
}

// Content-Length is always added after the caller's lines and computed from the body, so callers
// need not give one.
ScriptedReply Reply(int status, std::string_view body, const std::vector<std::string>& headerLines) {
  std::string bytes = "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) + "\r\n";
  for (const std::string& line : headerLines) bytes += line + "\r\n";
  bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  bytes += body;
  return ScriptedReply{std::move(bytes)};
}

ScriptedReply Redirect(int status, std::string_view location) {
  return Reply(status, "moved", {"Location: " + std::string(location)});
}

// Shared by the server object and its connection threads, which hold a raw pointer to it.
struct LoopbackServer::State {
  Handler handler;
  Options options;
  SSL_CTX* tlsContext = nullptr;
  mutable std::mutex mutex;  // guards requests
  std::vector<RecordedRequest> requests;
  // Connections may arrive before `server` below is even assigned: they
  // look at this flag, never at the server.
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> stalledClientsLeft{0};
  std::unique_ptr<SocketServer> server;  // last: stopped before the rest goes

  // The server goes first, so no connection thread still uses the TLS context or the requests when
  // they are freed.
  ~State() {
    server.reset();
    if (tlsContext != nullptr) SSL_CTX_free(tlsContext);
  }

  void Serve(SocketStream& stream) {
    if (tlsContext != nullptr && !stream.AcceptTls(tlsContext)) return;
    std::string buffer;
    auto read = [&stream](std::string& into) { return stream.Read(into); };
    RecordedRequest request;
    // The request is recorded before the handler runs, so even one whose handler throws appears in
    // Requests().
    while (!stopping.load() && TakeRequest(buffer, read, request)) {
      {
        std::lock_guard lock(mutex);
        requests.push_back(request);
      }
      ScriptedReply reply;
      try {
        reply = handler(request);
      } catch (...) {
        reply = Reply(500, "handler failed");
      }
      if (!stream.WriteAll(reply.bytes)) return;
      if (reply.stallAfter) {
        // Say nothing more; wait for the client to give up (or Stop()).
        std::string ignored;
        while (stream.Read(ignored)) ignored.clear();
        // The reads above end when the client closes or Stop breaks the connection. Checking
        // stopping here counts only clients that left on their own.
        if (!stopping.load()) ++stalledClientsLeft;
        return;
      }
      if (reply.closeAfter || ContainsHeader(request.head, "Connection", "close")) return;
    }
  }
};

LoopbackServer::LoopbackServer(Handler handler) : LoopbackServer(std::move(handler), Options{}) {}

LoopbackServer::LoopbackServer(Handler handler, Options options)
    : state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  state_->options = options;
  // The TLS context exists before the SocketServer, since connections may arrive the moment it
  // starts listening.
  if (options.tls) {
    state_->tlsContext = options.certificate != nullptr ? NewServerTlsContext(*options.certificate)
                                                        : NewServerTlsContext();
  }
  state_->server = std::make_unique<SocketServer>(
      options.port, [state = state_.get()](SocketStream& stream) { state->Serve(stream); });
}

LoopbackServer::~LoopbackServer() { Stop(); }

std::uint16_t LoopbackServer::port() const { return state_->server->port(); }

std::string LoopbackServer::Origin() const {
  return std::string(state_->options.tls ? "https" : "http") + "://127.0.0.1:" +
         std::to_string(port());
}

std::string LoopbackServer::Url(std::string_view path) const { return Origin() + std::string(path); }

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::size_t LoopbackServer::RequestCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests.size();
}

std::size_t LoopbackServer::ConnectionCount() const { return state_->server->ConnectionCount(); }

std::size_t LoopbackServer::StalledClientsLeft() const { return state_->stalledClientsLeft.load(); }

// stopping is set first, so connection loops and the stalled-client count see it when server->Stop
// breaks their streams.
void LoopbackServer::Stop() {
  state_->stopping = true;
  state_->server->Stop();
}

}  // namespace cb::testsupport
