#include "platform/http/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/http/abandon.h"
#include "testing/loopback_proxy.h"
#include "testing/loopback_server.h"

namespace cb::platform {
namespace {

using testsupport::LoopbackProxy;
using testsupport::LoopbackServer;
using testsupport::RecordedRequest;
using testsupport::Reply;
using testsupport::ScriptedReply;

// secure follows the scheme of the server's own origin, so a TLS server gets an https exchange;
// the target defaults to the root.
HttpExchange Get(const LoopbackServer& server, std::string target = "/") {
  HttpExchange exchange;
  exchange.verb = "GET";
  exchange.secure = server.Origin().starts_with("https");
  exchange.host = "127.0.0.1";
  exchange.port = server.port();
  exchange.target = std::move(target);
  return exchange;
}

// Request heads are compared byte for byte, so this must match the Host line curl writes from the
// host and port.
std::string HostLine(const LoopbackServer& server) {
  return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
}

TEST(HttpExchangeTest, SendsExactlyTheGivenRequest) {
  LoopbackServer server([](const RecordedRequest&) { return Reply(200, "done"); });
  HttpClient client;
  // The target carries a space, non-ASCII bytes, a query and a fragment, all of which must reach
  // the server unchanged.
  HttpExchange exchange = Get(server, "/a b/\xD6\xD0?q=1#frag");
  exchange.verb = "POST";
  exchange.agent = "Tool/1";
  // The line without a colon is dropped and X-Empty: goes out with its empty value; the caller's
  // Accept and Content-Type take the place of curl's defaults, in the order given.
  exchange.headerLines = {"Accept: */*", "x-lower-case: v", "X-Empty:", "no colon here",
                          "Content-Type: text/plain"};
  // The embedded NUL shows the body is sent by its length, not as a C string: Content-Length comes
  // out as 5.
  exchange.body = std::string("a=1\0b", 5);
  HttpReply reply = client.Exchange(exchange);

  ASSERT_TRUE(reply.received) << reply.errorText;
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "done");
  ASSERT_EQ(server.RequestCount(), 1u);
  RecordedRequest request = server.Requests()[0];
  // Host and User-Agent come first, then the caller's lines in their order, then the
  // Content-Length curl adds for the body.
  EXPECT_EQ(request.head, "POST /a b/\xD6\xD0?q=1#frag HTTP/1.1\r\n" + HostLine(server) +
                              "User-Agent: Tool/1\r\n"
                              "Accept: */*\r\n"
                              "x-lower-case: v\r\n"
                              "X-Empty:\r\n"
                              "Content-Type: text/plain\r\n"
                              "Content-Length: 5\r\n");
  EXPECT_EQ(request.body, std::string("a=1\0b", 5));
}

TEST(HttpExchangeTest, AddsNoDefaultsOfItsOwn) {
  LoopbackServer server([](const RecordedRequest&) { return Reply(200); });
  HttpClient client;
  HttpExchange exchange = Get(server);
  exchange.verb = "PUT";
  exchange.body = std::string(2 * 1024 * 1024, 'x');  // big enough for curl's Expect
  ASSERT_TRUE(client.Exchange(exchange).received);
  exchange.verb = "POST";
  exchange.body.reset();
  // The same client is reused with the body removed; the reset at the start of each exchange keeps
  // the PUT's options from carrying over.
  ASSERT_TRUE(client.Exchange(exchange).received);

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Only the request line, Host and Content-Length: none of curl's Accept, Expect or Content-Type.
  EXPECT_EQ(requests[0].head, "PUT / HTTP/1.1\r\n" + HostLine(server) +
                                  "Content-Length: 2097152\r\n");
  EXPECT_EQ(requests[0].body.size(), 2u * 1024 * 1024);
  // No body: no Content-Length and no Content-Type, whatever the verb.
  EXPECT_EQ(requests[1].head, "POST / HTTP/1.1\r\n" + HostLine(server));
}

// A HEAD with a body cannot use curl's no-body mode, so the exchange must end at the final empty
// header line; otherwise curl would wait for the 100 announced bytes.
TEST(HttpExchangeTest, HeadMaySendABodyAndReadsNoReplyBody) {
  LoopbackServer server([](const RecordedRequest&) {
    return ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n"};
  });
  HttpClient client;
  HttpExchange exchange = Get(server);
  exchange.verb = "HEAD";
  exchange.replyHasNoBody = true;
  exchange.body = "text";
  exchange.limits.stallSeconds = 5;
  auto started = std::chrono::steady_clock::now();
  HttpReply reply = client.Exchange(exchange);
  // Under 3 seconds proves the exchange did not wait out the 5-second stall limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  // Ending at the headers comes back from curl as a write error, which Exchange turns into 0.
  EXPECT_EQ(reply.errorCode, 0) << reply.errorText;
  EXPECT_EQ(reply.body, "");
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].method, "HEAD");
  EXPECT_EQ(server.Requests()[0].body, "text");
}

TEST(HttpExchangeTest, KeepsOnlyTheFinalResponsesHeaderLines) {
  LoopbackServer server([](const RecordedRequest&) {
    // A 100 Continue block, then a final block whose last header ends in a bare \n, then a chunked
    // body with a trailer.
    return ScriptedReply{
        "HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n"
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-Final: 2\n\r\n"
        "3\r\nabc\r\n0\r\nX-Trailer: 3\r\n\r\n"};
  });
  HttpClient client;
  HttpReply reply = client.Exchange(Get(server));
  // Only the final block survives, its mixed line endings kept as received; the interim header and
  // the trailer are both absent.
  EXPECT_EQ(reply.headerBlock, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-Final: 2\n");
  EXPECT_EQ(reply.body, "abc");
}

TEST(HttpExchangeTest, CutsAnOverlongHeaderBlock) {
  std::string many;
  // Each line is 54 to 57 bytes, so 2000 of them pass 100 KB, well over the 64 KiB kept.
  for (int i = 0; i < 2000; ++i) many += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'f') + "\r\n";
  LoopbackServer server([&many](const RecordedRequest&) {
    return ScriptedReply{"HTTP/1.1 200 OK\r\n" + many + "Content-Length: 2\r\n\r\nok"};
  });
  HttpClient client;
  HttpReply reply = client.Exchange(Get(server));
  EXPECT_TRUE(reply.headerBlockCut);
  // Lines past the limit are skipped rather than split, so the block stays within it, and the body
  // is still read.
  EXPECT_LE(reply.headerBlock.size(), HttpReply::kMaxHeaderBlock);
  EXPECT_EQ(reply.body, "ok");
}

// Certificate checks are off by default, so the test server's certificate is accepted; the echoed
// body proves the TLS round trip.
TEST(HttpExchangeTest, AcceptsASelfSignedCertificate) {
  LoopbackServer server([](const RecordedRequest& request) { return Reply(200, request.body); },
                        {.tls = true});
  HttpClient client;
  HttpExchange exchange = Get(server);
  exchange.verb = "POST";
  exchange.body = "secret";
  HttpReply reply = client.Exchange(exchange);
  EXPECT_EQ(reply.errorCode, 0) << reply.errorText;
  EXPECT_EQ(reply.body, "secret");
}

TEST(HttpExchangeTest, AbandonsAStalledReply) {
  LoopbackServer server([](const RecordedRequest&) {
    // The reply announces 100 bytes but carries only 7, so only the 1-second stall limit can end
    // the exchange.
    return ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", true};
  });
  HttpClient client;
  HttpExchange exchange = Get(server);
  exchange.limits.stallSeconds = 1;
  auto started = std::chrono::steady_clock::now();
  HttpReply reply = client.Exchange(exchange);
  auto took = std::chrono::steady_clock::now() - started;
  // At least 900 ms shows it waited for the stall limit rather than failing at once.
  EXPECT_GE(took, std::chrono::milliseconds(900));
  // curl averages the speed over about five seconds, so bytes that came
  // just before the stall stretch the wait by up to that much.
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_NE(reply.errorCode, 0);
  // The status line did arrive, so received stays true while errorCode records the stall, and the
  // 7 bytes already read are kept.
  EXPECT_TRUE(reply.received);
  EXPECT_EQ(reply.body, "partial");
  EXPECT_EQ(server.RequestCount(), 1u);  // no retry
}

// A thread that no longer needs its exchange gives it up: a silent server
// does not hold it for the whole stall time, and one given up before it
// began never reaches the server.
TEST(HttpExchangeTest, AThreadCanAbandonItsExchanges) {
  LoopbackServer server([](const RecordedRequest& request) {
    // An empty script: the server never answers /silent.
    if (request.target == "/silent") return ScriptedReply{"", true};
    return ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"};
  });
  HttpClient client;
  std::atomic<bool> leave{false};
  {
    // The check reads an atomic that another thread sets, because the check itself runs on this
    // thread, inside curl's progress callback.
    AbandonWhen scope([&leave] { return leave.load(); });
    // Not yet abandoned: the exchange goes as any other.
    EXPECT_EQ(client.Exchange(Get(server, "/fine")).body, "ok");
    HttpExchange silent = Get(server, "/silent");
    // Limits of a minute or more leave the abandon check as the only thing that can end the silent
    // exchange quickly.
    silent.limits = {.connectSeconds = 60, .stallSeconds = 60, .totalSeconds = 120};
    // After 200 ms the flag flips; curl's progress callback, asked about once a second while it
    // waits, then ends the exchange.
    std::thread user([&leave] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      leave = true;
    });
    const auto started = std::chrono::steady_clock::now();
    const HttpReply reply = client.Exchange(silent);
    const auto took = std::chrono::steady_clock::now() - started;
    user.join();
    EXPECT_FALSE(reply.received);
    EXPECT_NE(reply.errorCode, 0);
    EXPECT_LT(took, std::chrono::seconds(30));  // far short of the stall time
    // Two requests so far, /fine and /silent: the silent one did reach the server before it was
    // dropped.
    EXPECT_EQ(server.RequestCount(), 2u);
    // Once abandoned, nothing more is sent.
    EXPECT_FALSE(client.Exchange(Get(server, "/fine")).received);
    // Count unchanged: Exchange checks the scope before sending and returns Abandoned without
    // touching the server.
    EXPECT_EQ(server.RequestCount(), 2u);
    {
      // An inner scope decides while it lasts.
      AbandonWhen inner([] { return false; });
      // The inner check, always false, hides the outer one, so this request goes out as the third.
      EXPECT_EQ(client.Exchange(Get(server, "/fine")).body, "ok");
    }
    // With the inner scope gone the outer check decides again, and it still says abandoned.
    EXPECT_FALSE(client.Exchange(Get(server, "/fine")).received);
  }
  // Out of every scope, exchanges go again.
  EXPECT_EQ(client.Exchange(Get(server, "/fine")).body, "ok");
  // Four in all: the first /fine, /silent, the one under the inner scope, and this last one.
  EXPECT_EQ(server.RequestCount(), 4u);
}

TEST(HttpExchangeTest, ReportsARefusedConnection) {
  auto gone = std::make_unique<LoopbackServer>([](const RecordedRequest&) { return Reply(200); });
  HttpExchange exchange = Get(*gone);
  // The exchange is built while the server lives and sent after it is gone, so it aims at a port
  // with no listener.
  gone.reset();
  HttpClient client;
  HttpReply reply = client.Exchange(exchange);
  EXPECT_FALSE(reply.received);
  EXPECT_NE(reply.errorCode, 0);
  // No reply arrived, so the header block is empty.
  EXPECT_EQ(reply.headerBlock, "");
}

TEST(HttpExchangeTest, RefusesHostsCurlWouldReadDifferently) {
  LoopbackServer server([](const RecordedRequest&) { return Reply(200); });
  HttpClient client;
  // Each host has a character outside letters, digits, "-", "." and "_", or is empty; the trailing
  // space counts too.
  for (std::string host : {"user@127.0.0.1", "127.0.0.1/x", "127.0.0.1?q", "", "127.0.0.1 "}) {
    HttpExchange exchange = Get(server);
    exchange.host = host;
    HttpReply reply = client.Exchange(exchange);
    EXPECT_FALSE(reply.received) << host;
    EXPECT_NE(reply.errorCode, 0) << host;
  }
  HttpExchange badPort = Get(server);
  // 65536 plus the real port lies outside 1..65535, although cut to 16 bits it would be the
  // server's own port.
  badPort.port = 65536 + server.port();
  EXPECT_FALSE(client.Exchange(badPort).received);
  // Zero requests: every one of these was turned down before curl was asked.
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(HttpExchangeTest, UsesTheCookieStoreOnlyWhenAsked) {
  // The store is process-wide, so it is emptied first to keep cookies from other tests out.
  ClearHttpCookieStore();
  LoopbackServer server([](const RecordedRequest& request) {
    if (request.target == "/set") return Reply(200, "", {"Set-Cookie: storeTest=1; Path=/"});
    return Reply(200);
  });
  HttpClient client;
  HttpExchange exchange = Get(server, "/set");
  exchange.useCookieStore = false;
  // Request 0: the Set-Cookie arrives, but no store is attached to keep it.
  client.Exchange(exchange);  // not stored
  exchange.target = "/check";
  exchange.useCookieStore = true;
  client.Exchange(exchange);
  exchange.target = "/set";
  client.Exchange(exchange);  // stored
  exchange.target = "/check";
  client.Exchange(exchange);
  exchange.useCookieStore = false;
  client.Exchange(exchange);  // not read
  HttpClient other;           // the store outlives a client
  exchange.useCookieStore = true;
  other.Exchange(exchange);
  ClearHttpCookieStore();
  other.Exchange(exchange);

  auto requests = server.Requests();
  // Seven requests, 0 to 6: the checks are 1 (nothing stored yet), 3 (stored), 4 (store off), 5
  // (another client) and 6 (after clearing).
  ASSERT_EQ(requests.size(), 7u);
  EXPECT_FALSE(requests[1].HasHeader("Cookie"));
  EXPECT_EQ(requests[3].Header("Cookie"), "storeTest=1");
  EXPECT_FALSE(requests[4].HasHeader("Cookie"));
  EXPECT_EQ(requests[5].Header("Cookie"), "storeTest=1");
  EXPECT_FALSE(requests[6].HasHeader("Cookie"));
}

TEST(HttpExchangeTest, IgnoresTheProxyEnvironment) {
  LoopbackProxy proxy;
  LoopbackServer server([](const RecordedRequest&) { return Reply(200, "direct"); });
  const std::string proxyUrl = "http://" + proxy.Address();
  // Lower- and upper-case names are both set, so curl reading either one would send the direct
  // exchange through the proxy.
  setenv("http_proxy", proxyUrl.c_str(), 1);
  setenv("HTTPS_PROXY", proxyUrl.c_str(), 1);
  setenv("ALL_PROXY", proxyUrl.c_str(), 1);
  HttpClient client;
  HttpReply reply = client.Exchange(Get(server));
  // With a proxy of our own, NO_PROXY must not route around it either.
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  // Through a plain proxy the target is the full URL, which the proxy forwards to the server.
  HttpExchange viaProxy = Get(server, server.Url("/p"));
  viaProxy.proxy = proxy.Address();
  HttpReply proxied = client.Exchange(viaProxy);
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"}) unsetenv(name);

  EXPECT_EQ(reply.body, "direct");
  EXPECT_EQ(proxied.body, "direct");
  // One proxy request only, the explicit one: the environment's proxy was never used, and NO_PROXY
  // did not route around the explicit proxy.
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].target, server.Url("/p"));
}

TEST(HttpExchangeTest, AProxyNamedWithoutAPortIsAskedOnPort80) {
  std::unique_ptr<LoopbackServer> proxy;
  try {
    // Binding port 80 needs privileges a test run may lack; the constructor's runtime_error then
    // skips the test.
    proxy = std::make_unique<LoopbackServer>(
        [](const RecordedRequest&) { return Reply(200, "from the proxy"); },
        LoopbackServer::Options{.port = 80});
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "port 80 cannot be opened here";
  }
  LoopbackServer server([](const RecordedRequest&) { return Reply(200, "direct"); });
  HttpExchange viaProxy = Get(server, server.Url("/p"));
  // No port in the name: CURLOPT_PROXYPORT 80 supplies it.
  viaProxy.proxy = "127.0.0.1";
  HttpClient client;
  EXPECT_EQ(client.Exchange(viaProxy).body, "from the proxy");
  ASSERT_EQ(proxy->RequestCount(), 1u);
  EXPECT_EQ(proxy->Requests()[0].target, server.Url("/p"));
}

TEST(HttpExchangeTest, TunnelsHttpsThroughAProxy) {
  LoopbackProxy proxy;
  LoopbackServer server([](const RecordedRequest&) { return Reply(200, "tunnelled"); },
                        {.tls = true});
  HttpClient client;
  HttpExchange exchange = Get(server, "/t");
  exchange.proxy = proxy.Address();
  exchange.agent = "Tool/1";
  // X-Secret must reach the origin inside the tunnel, never the proxy's CONNECT.
  exchange.headerLines = {"X-Secret: 1"};
  HttpReply reply = client.Exchange(exchange);
  EXPECT_EQ(reply.body, "tunnelled") << reply.errorText;
  EXPECT_EQ(reply.headerBlock.substr(0, 15), "HTTP/1.1 200 OK");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  RecordedRequest connect = proxy.Requests()[0];
  EXPECT_EQ(connect.method, "CONNECT");
  // The CONNECT target is the origin's host:port authority.
  EXPECT_EQ(connect.target, "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_FALSE(connect.HasHeader("X-Secret"));
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].target, "/t");
  EXPECT_EQ(server.Requests()[0].Header("X-Secret"), "1");
  // The next exchange of the same client goes through the same tunnel.
  reply = client.Exchange(Get(server, "/again"));
  EXPECT_EQ(reply.body, "tunnelled") << reply.errorText;
  // Still one CONNECT: the client's open connection, tunnel and all, carried /again.
  EXPECT_EQ(proxy.Requests().size(), 1u);
}

TEST(HttpExchangeTest, AProxysRefusalOfATunnelIsTheReply) {
  // The proxy answers CONNECT with a 403 and a body, which the tunnel code keeps as the refusal.
  LoopbackProxy proxy("HTTP/1.1 403 Forbidden\r\nContent-Length: 4\r\n\r\nnope");
  LoopbackServer server([](const RecordedRequest&) { return Reply(200, "origin"); }, {.tls = true});
  HttpClient client;
  HttpExchange exchange = Get(server, "/t");
  exchange.proxy = proxy.Address();
  const HttpReply reply = client.Exchange(exchange);
  EXPECT_TRUE(reply.received);
  EXPECT_TRUE(reply.fromProxy);
  EXPECT_EQ(reply.status, 403);
  EXPECT_EQ(reply.headerBlock, "HTTP/1.1 403 Forbidden\r\nContent-Length: 4\r\n");
  EXPECT_EQ(reply.body, "nope");
  // No connection ever reached the origin.
  EXPECT_EQ(server.ConnectionCount(), 0u);
}

TEST(HttpExchangeTest, AbandonsAProxyThatNeverAnswersTheTunnel) {
  LoopbackServer silent([](const RecordedRequest&) { return ScriptedReply{"", true}; });
  LoopbackServer server([](const RecordedRequest&) { return Reply(200, "origin"); }, {.tls = true});
  HttpClient client;
  HttpExchange exchange = Get(server, "/t");
  exchange.proxy = "127.0.0.1:" + std::to_string(silent.port());
  // totalSeconds stays at its 120 default, so finishing under 8 seconds shows the short connect
  // and stall limits ended the wait.
  exchange.limits = {.connectSeconds = 5, .stallSeconds = 1};
  const auto started = std::chrono::steady_clock::now();
  const HttpReply reply = client.Exchange(exchange);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
  EXPECT_FALSE(reply.received);
  ASSERT_EQ(silent.RequestCount(), 1u);
  // The silent server recorded a CONNECT for the origin's authority, so the tunnel was asked for
  // before the wait began.
  EXPECT_EQ(silent.Requests()[0].method + " " + silent.Requests()[0].target,
            "CONNECT 127.0.0.1:" + std::to_string(server.port()));
}

}  // namespace
}  // namespace cb::platform
