// Redirects: where a Location leads, and what the request that follows it
// carries on the wire, code by code and method by method.
#include "web/redirect.h"

#include <gtest/gtest.h>

#include <string>

#include "web/request.h"
#include "testing/loopback_server.h"

namespace cb {
namespace {

using testsupport::LoopbackServer;
using testsupport::RecordedRequest;
using testsupport::Redirect;
using testsupport::Reply;

TEST(ResolveLocationTest, ResolvesAsABrowserDoes) {
  struct Case {
    const char* base;
    const char* location;
    const char* expected;
  };
  const Case cases[] = {
      {"http://h/a/b?q", "c", "http://h/a/c"},
      {"http://h/a/b", "../c/./d?x#f", "http://h/c/d?x"},
      {"http://h/a/b", "?y", "http://h/a/b?y"},
      {"https://h:8443/a", "//o/p/../q", "https://o/q"},
      {"http://h/a", "http://o/x/./y/../z?k#f", "http://o/x/z?k"},
      {"http://h/a/./b/../c", "#only", "http://h/a/c"},
      {"http://h/a/../b", "?z", "http://h/b?z"},
      {"http://[::1]:8080/a/b", "/c", "http://[::1]:8080/c"},
      {"h/a", "b", "http://h/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.location);
    EXPECT_EQ(ResolveLocation(Text(std::string(c.base)), Text(std::string(c.location))).view(), c.expected);
  }
}

// A redirect answering each method, and the request that follows it: 301 and
// 302 turn only a POST into a GET without its body (as browsers and curl
// do), 303 turns every method but HEAD into one, 307 and 308 repeat the
// request with its body.
TEST(RedirectFollowTest, KeepsOrDropsTheMethodAndBodyByCode) {
  struct Case {
    int status;
    int method;  // index into the method table
    const char* sentVerb;
    const char* followVerb;
    bool bodyKept;
  };
  const Case cases[] = {
      {301, 1, "POST", "GET", false},   {302, 1, "POST", "GET", false},
      {303, 1, "POST", "GET", false},   {307, 1, "POST", "POST", true},
      {308, 1, "POST", "POST", true},   {301, 3, "PUT", "PUT", true},
      {302, 3, "PUT", "PUT", true},     {303, 3, "PUT", "GET", false},
      {307, 3, "PUT", "PUT", true},     {308, 5, "DELETE", "DELETE", true},
      {303, 2, "HEAD", "HEAD", false},  {301, 0, "GET", "GET", false},
      {308, 0, "GET", "GET", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " after " + c.sentVerb);
    LoopbackServer server([&](const RecordedRequest& request) {
      if (request.target == "/from") return Redirect(c.status, "/to");
      return Reply(200, "arrived");
    });
    WebRequestOptions options;
    options.method = c.method;
    options.postText = Text("a=1&b=2");
    RequestWebPage(Text(server.Url("/from")), options);
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, c.sentVerb);
    EXPECT_EQ(requests[1].method, c.followVerb);
    EXPECT_EQ(requests[1].target, "/to");
    const bool firstHadBody = c.method != 0;
    EXPECT_EQ(requests[0].body, firstHadBody ? "a=1&b=2" : "");
    if (c.bodyKept && firstHadBody) {
      EXPECT_EQ(requests[1].body, "a=1&b=2");
      EXPECT_EQ(requests[1].Header("Content-Length"), "7");
    } else {
      EXPECT_EQ(requests[1].body, "");
      const std::string length = requests[1].Header("Content-Length");
      EXPECT_TRUE(length.empty() || length == "0") << length;
    }
  }
}

}  // namespace
}  // namespace cb
