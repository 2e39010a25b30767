// A scripted HTTP or HTTPS server on 127.0.0.1 for tests. It records every
// request exactly as it arrived (request line, header lines in their order
// and letter case, body) and answers with whatever bytes its handler returns.
//
//   LoopbackServer server([](const RecordedRequest& request) {
//     return Reply(200, "{\"ok\":1}", {"Content-Type: application/json"});
//   }, {.tls = true});
//   std::string url = server.Url("/translate");   // https://127.0.0.1:<port>/translate
//   ... server.Requests()[0].body ...
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cb::testsupport {

struct TestCertificate;

struct RecordedRequest {
  std::string head;  // request line and header lines as received, each ending "\r\n"
  std::string method;
  std::string target;
  std::string version;
  std::vector<std::string> headerLines;  // in order, as received, without "\r\n"
  std::string body;                      // the Content-Length bytes that followed

  // The value of the first header of that name (any letter case), trimmed;
  // empty when there is none.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

struct ScriptedReply {
  std::string bytes;        // written to the client exactly as they are
  bool stallAfter = false;  // then send nothing more until the client leaves or Stop()
  bool closeAfter = false;  // then close the connection
};

// "HTTP/1.1 <status> <reason>", the given lines, a Content-Length line, the
// empty line and the body.
ScriptedReply Reply(int status, std::string_view body = {},
                    const std::vector<std::string>& headerLines = {});

// A redirect with the given Location and a short body.
ScriptedReply Redirect(int status, std::string_view location);

class LoopbackServer {
 public:
  // Called on the connection's thread for every request (several may run at
  // once); an exception from it gives a 500 reply.
  using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

  struct Options {
    bool tls = false;        // HTTPS with LoopbackCertificate()
    std::uint16_t port = 0;  // 0: a free port the system picks
    // With tls: presented instead of LoopbackCertificate() (it must outlive the server).
    const TestCertificate* certificate = nullptr;
  };

  // Starts listening at once; throws std::runtime_error when it cannot.
  explicit LoopbackServer(Handler handler);
  LoopbackServer(Handler handler, Options options);
  ~LoopbackServer();  // Stop()
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
  std::string Origin() const;
  // Origin() followed by `path` (which should begin with "/").
  std::string Url(std::string_view path) const;

  // Copies of the requests received so far, in order of arrival.
  std::vector<RecordedRequest> Requests() const;
  std::size_t RequestCount() const;
  // Connections accepted so far (TLS handshakes included whether or not they succeeded).
  std::size_t ConnectionCount() const;
  // Stalled replies whose client closed the connection while waiting.
  std::size_t StalledClientsLeft() const;

  // Stops accepting, breaks open connections (stalled ones included) and
  // waits for every thread of the server. Idempotent.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads one request from `buffer`, topping it up from `read` (which appends
// bytes and returns false at the end of the stream). The request's bytes are
// removed from the buffer. False when the stream ends before a whole request.
bool TakeRequest(std::string& buffer, const std::function<bool(std::string&)>& read,
                 RecordedRequest& request);

}  // namespace cb::testsupport
