// RequestWebPage against servers that do not answer as they should: bodies
// without end, trickles, header floods, lies and garbage. Each exchange must
// come back within its bounds with as much of the reply as arrived.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "platform/http/http.h"
#include "testing/loopback_server.h"
#include "testing/socket_server.h"
#include "web/request.h"

namespace cb {
namespace {

using namespace std::chrono_literals;
using testsupport::RecordedRequest;
using testsupport::SocketServer;
using testsupport::SocketStream;

// What one hostile server does once it has read the request.
using Misbehaviour = std::function<void(SocketStream&)>;

// Writes `piece` again and again until the client leaves or the server
// stops (which breaks the connection).
void Forever(SocketStream& stream, const std::string& piece,
             std::chrono::milliseconds pause = 0ms) {
  while (stream.WriteAll(piece)) {
    if (pause > 0ms) std::this_thread::sleep_for(pause);
  }
}

struct HostileCase {
  const char* name;
  Misbehaviour serve;
  platform::HttpLimits limits;
  // The body, or only its size when the content does not matter.
  std::function<void(const Bytes&)> checkBody;
  std::string returnHeaders;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

const std::string kOk = "HTTP/1.1 200 OK\r\n";

std::vector<HostileCase> HostileCases() {
  const platform::HttpLimits quick{.connectSeconds = 5, .stallSeconds = 2, .totalSeconds = 2,
                                   .maxBodyBytes = 1 << 20};
  auto bodyIs = [](std::string expected) {
    return [expected](const Bytes& body) { EXPECT_EQ(body.bytes(), expected); };
  };
  return {
      {"a body without end stops growing at the bound",
       [](SocketStream& s) {
         if (!s.WriteAll(kOk + "\r\n")) return;
         Forever(s, std::string(64 * 1024, 'x'));
       },
       {.connectSeconds = 5, .stallSeconds = 5, .totalSeconds = 60, .maxBodyBytes = 1 << 20},
       [](const Bytes& body) { EXPECT_EQ(body.bytes(), std::string(1 << 20, 'x')); }, kOk},
      {"a trickling body is abandoned at the whole exchange's bound",
       [](SocketStream& s) {
         if (!s.WriteAll(kOk + "\r\n")) return;
         Forever(s, "t", 100ms);
       },
       quick,
       [](const Bytes& body) {
         EXPECT_GT(body.bytes().size(), 0u);
         EXPECT_EQ(body.bytes(), std::string(body.bytes().size(), 't'));
       },
       kOk},
      {"header lines without end give no header block",
       [](SocketStream& s) {
         if (!s.WriteAll(kOk)) return;
         Forever(s, "Set-Cookie: a=" + std::string(200, 'c') + "\r\n", 1ms);
       },
       quick, bodyIs(""), ""},
      {"interim replies without end",
       [](SocketStream& s) {
         Forever(s, "HTTP/1.1 100 Continue\r\n\r\n", 1ms);
       },
       quick, bodyIs(""), ""},
      {"a body shorter than its Content-Length keeps what came",
       [](SocketStream& s) {
         s.WriteAll(kOk + "Content-Length: 100\r\n\r\n0123456789");
       },
       quick, bodyIs("0123456789"), kOk + "Content-Length: 100\r\n"},
      {"a broken chunked body keeps the chunks before the break",
       [](SocketStream& s) {
         s.WriteAll(kOk + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nZZ\r\nworld");
       },
       quick, bodyIs("hello"), kOk + "Transfer-Encoding: chunked\r\n"},
      {"something that is not HTTP",
       [](SocketStream& s) { s.WriteAll("SSH-2.0-OpenSSH_9.2\r\n\r\n"); },
       quick, bodyIs(""), ""},
      {"a connection closed without a word",
       [](SocketStream&) {}, quick, bodyIs(""), ""},
  };
}

class HostileReply : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileReply, EndsWithinItsBoundsWithWhatArrived) {
  const HostileCase& c = GetParam();
  SocketServer server(0, [&](SocketStream& stream) {
    std::string buffer;
    RecordedRequest request;
    if (!testsupport::TakeRequest(
            buffer, [&](std::string& into) { return stream.Read(into); }, request))
      return;
    c.serve(stream);
  });

  WebRequestOptions options;
  options.submitCookies = Text();  // keep the process store out of it
  const auto started = std::chrono::steady_clock::now();
  const Bytes body = RequestWebPageWithLimits(
      Text("http://127.0.0.1:" + std::to_string(server.port()) + "/x"), options, c.limits);
  const auto took = std::chrono::steady_clock::now() - started;
  server.Stop();

  // Generous slack over the bound: this checks that it ends, not how fast.
  EXPECT_LT(took, std::chrono::seconds(c.limits.totalSeconds + 10));
  c.checkBody(body);
  EXPECT_EQ(options.returnHeaders.bytes(), c.returnHeaders);
  EXPECT_EQ(options.returnCookies, Text());
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileReply, testing::ValuesIn(HostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& row) {
                           std::string name;
                           for (char c : std::string(row.param.name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

TEST(HostileRedirects, AChainOfSlowHopsIsBoundAsAWhole) {
  // Every hop answers after a second with a redirect to the next: the chain
  // as a whole gets the time bound, not each hop.
  testsupport::LoopbackServer server([](const RecordedRequest& request) {
    std::this_thread::sleep_for(1s);
    return testsupport::Redirect(302, request.target + "a");
  });
  WebRequestOptions options;
  options.submitCookies = Text();
  const auto started = std::chrono::steady_clock::now();
  RequestWebPageWithLimits(Text(server.Url("/")), options,
                           {.connectSeconds = 5, .stallSeconds = 5, .totalSeconds = 3});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, 8s);
  EXPECT_LE(server.RequestCount(), 4u);
  // The hop the bound cut off gave no reply.
  EXPECT_EQ(options.returnHeaders, Text());
}

}  // namespace
}  // namespace cb
