// A service address: what its check accepts is what the request reaches.
#include "web/service_address.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/loopback_server.h"
#include "web/request.h"

namespace cb {
namespace {

using testsupport::LoopbackServer;
using testsupport::RecordedRequest;
using testsupport::Reply;

Text T(const std::string& s) { return Text(s); }

// Each case gives a URL, whether it is usable and, when it is, the expected host, port and path;
// refused cases leave the defaults.
TEST(ServiceAddressTest, AcceptsOnlyWhatTheRequestReachesAsMeant) {
  struct Case {
    std::string url;
    bool usable;
    const char* host = "";
    int port = 0;
    const char* path = "";
  };
  const Case cases[] = {
      {"http://Example.COM/t?x=1", true, "example.com", 80, "/t?x=1"},
      {"HTTPS://h_1.example:8443", true, "h_1.example", 8443, "/"},
      {"https://h/", true, "h", 443, "/"},
      {"http://h:65535/a/b", true, "h", 65535, "/a/b"},
      {"http://[::1]:8080/p", false},
      {"http://host?x=1", false},
      {"http://host#frag", false},
      {"http://host/p#frag", false},
      {"http://user@good.example/p", false},
      {"http://user:pw@good.example/p", false},
      {"http://good.example/p@x", true, "good.example", 80, "/p@x"},
      {"http://h:81x/", false},
      {"http://h:0/", false},
      {"http://h:65536/", false},
      {"http://h:/", false},
      {"http:///p", false},
      {"ftp://h/", false},
      {"h/p", false},
      {"http://h/a b", false},
      {"http://h/a\tb", false},
      {"http://h\xB0\xA1/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const ServiceAddressReading reading = ReadServiceAddress(T(c.url));
    // An ASSERT returns from the whole test, so the first case with the wrong verdict stops the
    // cases after it.
    ASSERT_EQ(reading.address.has_value(), c.usable);
    if (!c.usable) {
      // One line the user can read: not empty, no line break, Chinese.
      EXPECT_FALSE(reading.problem.empty());
      EXPECT_EQ(reading.problem.view().find('\n'), std::string_view::npos);
      // These are the leading bytes that every refusal message in ReadServiceAddress begins with.
      EXPECT_NE(reading.problem.view().find("\xB7\xFE\xCE\xF1\xB5\xD8\xD6\xB7"), std::string_view::npos);
      continue;
    }
    EXPECT_TRUE(reading.problem.empty());
    EXPECT_EQ(reading.address->host.view(), c.host);
    EXPECT_EQ(reading.address->port, c.port);
    EXPECT_EQ(reading.address->path.view(), c.path);
  }
}

// The request line and Host a server sees for an accepted address are the
// path and host the reading gave.
TEST(ServiceAddressTest, TheRequestReachesTheAddressRead) {
  LoopbackServer server([](const RecordedRequest&) { return Reply(200, "ok"); });
  // The server's port is known only at run time, so each URL is built with it.
  const std::string port = std::to_string(server.port());
  // The cases are a query with a percent escape, a URL with no path (read as "/"), and a
  // capitalised host with a "./" segment that must reach the server unchanged.
  const std::string urls[] = {
      "http://127.0.0.1:" + port + "/t?x=1&y=%20",
      "HTTP://localhost:" + port,
      "http://LOCALHOST:" + port + "/a/./b?q",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    const ServiceAddressReading reading = ReadServiceAddress(T(url));
    ASSERT_TRUE(reading.address) << reading.problem.view();
    // Counting before and after shows that the call made exactly one request.
    const std::size_t before = server.RequestCount();
    EXPECT_EQ(RequestWebPage(T(url)), Bytes(std::string("ok")));
    ASSERT_EQ(server.RequestCount(), before + 1);
    const RecordedRequest seen = server.Requests().back();
    EXPECT_EQ(seen.target, reading.address->path.view());
    // The Host header carries the port, so "LOCALHOST" is expected as "localhost:" plus the port.
    EXPECT_EQ(seen.Header("Host"), std::string(reading.address->host.view()) + ":" + port);
  }
}

}  // namespace
}  // namespace cb
