// RequestWebPage against real servers on 127.0.0.1: the exact bytes on the
// wire, redirects, cookies, proxies, failures and concurrent callers.
#include "web/request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/concat.h"
#include "platform/http/http.h"
#include "testing/loopback_proxy.h"
#include "testing/loopback_server.h"

namespace cb {
namespace {

using testsupport::LoopbackProxy;
using testsupport::LoopbackServer;
using testsupport::RecordedRequest;
using testsupport::Redirect;
using testsupport::Reply;
using testsupport::ScriptedReply;

// The agent line every wire case expects first after Host. It appears even when completeHeaders is
// false, so the agent is added apart from the completed block.
constexpr char kAgentLine[] = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// T and B let URLs and expected replies be written as plain strings.
Text T(const std::string& bytes) { return Text(bytes); }
Bytes B(std::string_view bytes) { return Bytes(bytes); }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// One row: what the caller passes and exactly what the server must receive.
// "{url}" in an expected line stands for the request's URL.
struct WireCase {
  // Streamed into every failure message, so a failing index can be matched to its row.
  const char* name;
  // Changes a default WebRequestOptions; an empty lambda leaves every default in place.
  std::function<void(WebRequestOptions&)> setup;
  // The first line the server must record, without its CRLF.
  std::string requestLine;
  // Each entry gets "\r\n" appended and "{url}" replaced before the comparison.
  std::vector<std::string> lines;  // after the Host line, in order
  // The exact body bytes the server must record; empty means no body reached it.
  std::string body;
  // Passed to server.Url, so only the last row, which tests the path bytes, changes it.
  std::string path = "/p";
};

// A function-local static, so the table is built once and its size is ready when
// INSTANTIATE_TEST_SUITE_P registers one instance per index.
const std::vector<WireCase>& WireCases() {
  static const std::vector<WireCase> cases = {
      {"defaults: GET with the completed block",
       [](WebRequestOptions&) {},
       "GET /p HTTP/1.1",
       {kAgentLine, "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn"}, ""},
      {"method -1 is GET and sends no body",
       [](WebRequestOptions& o) { o.method = -1; o.postText = "x=1"; },
       "GET /p HTTP/1.1",
       {kAgentLine, "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn"}, ""},
      {"method 8 is GET and leaves postBytes alone",
       [](WebRequestOptions& o) { o.method = 8; o.postBytes = B("raw"); },
       "GET /p HTTP/1.1",
       {kAgentLine, "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn"}, ""},
      {"HEAD carries postText as a body",
       [](WebRequestOptions& o) { o.method = 2; o.postText = "abc"; },
       "HEAD /p HTTP/1.1",
       {kAgentLine, "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn",
        "Content-Length: 3"},
       "abc"},
      {"POST form: Content-Type added, body bytes exact",
       [](WebRequestOptions& o) { o.method = 1; o.postText = Text("q=%E4%BD%A0&x=1"); },
       "POST /p HTTP/1.1",
       {kAgentLine, "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded", "Content-Length: 15"},
       "q=%E4%BD%A0&x=1"},
      {"POST without any body: Content-Type but no Content-Length",
       [](WebRequestOptions& o) { o.method = 1; },
       "POST /p HTTP/1.1",
       {kAgentLine, "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded"}, ""},
      {"postBytes win over postText, zero bytes included",
       [](WebRequestOptions& o) {
         // Method 3 goes out as PUT, as the request line of this row shows.
         o.method = 3;
         o.postText = "text";
         // The explicit length 3 keeps the zero byte and the 0xFF byte; a plain literal would end
         // at the zero.
         o.postBytes = Bytes(std::string("b\0\xFF", 3));
       },
       "PUT /p HTTP/1.1",
       {kAgentLine, "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn",
        "Content-Length: 3"},
       std::string("b\0\xFF", 3)},
      {"other verbs go out as named",
       [](WebRequestOptions& o) { o.method = 5; o.postText = "d"; o.completeHeaders = false; },
       "DELETE /p HTTP/1.1",
       {kAgentLine, "Content-Length: 1"},
       "d"},
      {"a lower-case user-agent line is the agent and is sent once",
       [](WebRequestOptions& o) { o.extraHeaders = "user-agent: Tool/1"; },
       "GET /p HTTP/1.1",
       {"User-Agent: Tool/1", "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn"}, ""},
      {"without name normalisation the line keeps its case",
       [](WebRequestOptions& o) {
         // This is the header of the previous row; only normalizeHeaderCase differs, so the pair
         // isolates name normalisation.
         o.extraHeaders = "user-agent: Tool/1";
         o.normalizeHeaderCase = false;
       },
       "GET /p HTTP/1.1",
       {"user-agent: Tool/1", "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn"}, ""},
      {"X-Accept already satisfies the Accept test",
       [](WebRequestOptions& o) { o.extraHeaders = "X-Accept: none"; },
       "GET /p HTTP/1.1",
       {kAgentLine, "X-Accept: none", "Referer: {url}", "Accept-Language: zh-cn"}, ""},
      {"caller lines keep their order; names normalised, values untouched",
       [](WebRequestOptions& o) {
         // The expected lines show the colonless line and the empty line dropped, "ACCEPT" sent as
         // written but still counted as Accept, so no default Accept follows. The caller's
         // "referer" takes the place of the default Referer, and its value "a:b" keeps its inner
         // colon.
         o.extraHeaders = "x-requested-with: yes\r\nACCEPT: text/*\r\nno colon\r\n\r\nreferer: a:b";
       },
       "GET /p HTTP/1.1",
       {kAgentLine, "X-Requested-With: yes", "ACCEPT: text/*", "Referer: a:b",
        "Accept-Language: zh-cn"}, ""},
      {"no completion, no normalisation: only the cookie line",
       [](WebRequestOptions& o) {
         // With both switches off, no Accept, Referer or Accept-Language is added, and the names
         // are not rewritten.
         o.completeHeaders = false;
         o.normalizeHeaderCase = false;
         // Cookie text without a name is sent as "Cookie: a=1".
         o.submitCookies = Text("a=1");
       },
       "GET /p HTTP/1.1",
       {kAgentLine, "Cookie: a=1"}, ""},
      {"a cookie text with its own name is appended as it is",
       [](WebRequestOptions& o) { o.submitCookies = Text("Cookie: a=1; b=2"); },
       "GET /p HTTP/1.1",
       {kAgentLine, "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn",
        "Cookie: a=1; b=2"}, ""},
      {"supplied empty cookies add no line",
       [](WebRequestOptions& o) { o.submitCookies = Text(); },
       "GET /p HTTP/1.1",
       {kAgentLine, "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn"}, ""},
      {"an empty header value goes out as an empty value",
       [](WebRequestOptions& o) { o.extraHeaders = "X-Empty:"; },
       "GET /p HTTP/1.1",
       {kAgentLine, "X-Empty:", "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn"}, ""},
      {"the caller's Content-Length never contradicts the body",
       [](WebRequestOptions& o) {
         // The caller's Content-Length of 99 is dropped and the real length of 3 is appended last.
         // The caller's Content-Type keeps its place and stops the default form type being added.
         o.method = 1;
         o.postText = "abc";
         o.extraHeaders = "Content-Length: 99\r\nContent-Type: text/plain";
       },
       "POST /p HTTP/1.1",
       {kAgentLine, "Content-Type: text/plain", "Accept: */*", "Referer: {url}",
        "Accept-Language: zh-cn", "Content-Length: 3"},
       "abc"},
      {"a lone line feed cannot smuggle a header into another line",
       [](WebRequestOptions& o) {
         // A bare LF and a bare CR each end a line. The expected lines show all three headers sent
         // as separate CRLF lines.
         o.extraHeaders = "X-A: 1\nX-B: 2\rX-C: 3";
         o.completeHeaders = false;
       },
       "GET /p HTTP/1.1",
       {kAgentLine, "X-A: 1", "X-B: 2", "X-C: 3"}, ""},
      {"the path goes out byte for byte: spaces, 936 bytes, fragment",
       [](WebRequestOptions& o) { o.completeHeaders = false; },
       "GET /a b/\xD6\xD0?q=\xB0\xA1#top HTTP/1.1",
       {kAgentLine},
       "",
       "/a b/\xD6\xD0?q=\xB0\xA1#top"},
  };
  // The row with a path override passes the raw bytes, and the fragment goes out unchanged.
  return cases;
}

// The parameter is an index into WireCases().
class WireTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(WireTest, SendsExactlyTheCompletedRequest) {
  const WireCase& c = WireCases()[GetParam()];
  // A fresh server per case, so the single recorded request belongs to this row.
  LoopbackServer server([](const RecordedRequest&) { return Reply(200, "ok"); });
  const std::string url = server.Url(c.path);
  WebRequestOptions options;
  c.setup(options);
  Bytes reply = RequestWebPage(T(url), options);

  // A reply to HEAD carries no body, so only HEAD rows expect an empty result.
  EXPECT_EQ(reply, B(c.requestLine.starts_with("HEAD") ? "" : "ok")) << c.name;
  // ASSERT rather than EXPECT, so Requests()[0] is never read from an empty record.
  ASSERT_EQ(server.RequestCount(), 1u) << c.name;
  const RecordedRequest request = server.Requests()[0];
  // The recorded head ends with the CRLF of its last header; the blank line that closes the block
  // is not part of it.
  std::string expected = c.requestLine + "\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  // "{url}" becomes the full request URL, because the default Referer is the request's own URL.
  for (const std::string& line : c.lines) expected += Replaced(line, "{url}", url) + "\r\n";
  EXPECT_EQ(request.head, expected) << c.name;
  EXPECT_EQ(request.body, c.body) << c.name;
}

// The half-open range [0, size) gives exactly one instance per row.
INSTANTIATE_TEST_SUITE_P(RequestWebPage, WireTest,
                         ::testing::Range<std::size_t>(0, WireCases().size()));

// RequestWebPage writes the completed arguments back into options, not only into the wire request.
TEST(RequestWebPageTest, CompletesTheArgumentsInPlace) {
  LoopbackServer server([](const RecordedRequest&) { return Reply(200); });
  const std::string url = server.Url("/p");
  WebRequestOptions options;
  // HEAD with a text body and both switches off, so the block left behind holds only the cookie
  // line.
  options.method = 2;
  options.postText = "abc";
  options.completeHeaders = false;
  options.normalizeHeaderCase = false;
  options.submitCookies = Text("a=1");
  RequestWebPage(T(url), options);
  // The block that was sent, beginning with the line break before the cookie.
  EXPECT_EQ(options.extraHeaders, Text("\r\nCookie: a=1"));
  // postText is converted into postBytes, the bytes that were actually sent.
  EXPECT_EQ(options.postBytes, B("abc"));

  // A default GET sends no body, so its postBytes stays empty even though postText is set.
  WebRequestOptions get;
  get.postText = "abc";
  RequestWebPage(T(url), get);
  EXPECT_EQ(get.postBytes, Bytes());
  // The completed block has no leading line break and no trailing CRLF. The agent line is not part
  // of it.
  EXPECT_EQ(get.extraHeaders,
            T("Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn"));
}

TEST(RequestWebPageTest, PostsTheTranslationFormOverHttps) {
  // The handler echoes the received body inside a JSON string, so the result shows the body
  // arrived byte for byte.
  LoopbackServer server([](const RecordedRequest& request) { return Reply(200, "{\"echo\":\"" + request.body + "\"}"); },
                        {.tls = true});
  // Upper case still counts as secure: the test lower-cases the first 8 bytes.
  const std::string url = "HTTPS://127.0.0.1:" + std::to_string(server.port()) + "/trans/Do.do";
  WebRequestOptions options;
  options.method = 1;
  // 28 bytes: "from=en" is 7, "&to=zh-CHS" brings it to 17, "&text=Hello" to 28, which gives the
  // Content-Length below.
  options.postText = "from=en&to=zh-CHS&text=Hello";
  Bytes reply = RequestWebPage(T(url), options);

  EXPECT_EQ(reply, B("{\"echo\":\"from=en&to=zh-CHS&text=Hello\"}"));
  ASSERT_EQ(server.RequestCount(), 1u);
  const RecordedRequest request = server.Requests()[0];
  EXPECT_EQ(request.head, "POST /trans/Do.do HTTP/1.1\r\nHost: 127.0.0.1:" +
                              std::to_string(server.port()) + "\r\n" + kAgentLine +
                              "\r\nAccept: */*\r\nReferer: " + url +
                              "\r\nAccept-Language: zh-cn\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: 28\r\n");
  // Only the 17 bytes of the status line and its CRLF are checked. The headers after it are the
  // server's own.
  EXPECT_EQ(options.returnHeaders.view().substr(0, 17), "HTTP/1.1 200 OK\r\n");
  // The reply has no Set-Cookie, so returnCookies is empty.
  EXPECT_EQ(options.returnCookies, Text());
  // An absent submitCookies stays absent after the call.
  EXPECT_FALSE(options.submitCookies.has_value());
}

TEST(RequestWebPageTest, ReturnsTheBodyAndHeadersOfAnErrorReply) {
  LoopbackServer server([](const RecordedRequest&) {
    // A ScriptedReply sends these bytes as they are; the status line ends with a bare LF.
    return ScriptedReply{"HTTP/1.1 404 Not Found\nX-Bare-Lf: 1\r\nContent-Length: 9\r\n\r\nno such p"};
  });
  WebRequestOptions options;
  // The stale value is replaced, not appended to.
  options.returnHeaders = "stale";
  Bytes reply = RequestWebPage(T(server.Url("/missing")), options);
  // An error status still yields its body.
  EXPECT_EQ(reply, B("no such p"));
  // The bare LF comes back as CRLF, and the blank line closing the block is left out.
  EXPECT_EQ(options.returnHeaders,
            Text("HTTP/1.1 404 Not Found\r\nX-Bare-Lf: 1\r\nContent-Length: 9\r\n"));
}

TEST(RequestWebPageTest, CollectsAndMergesCookies) {
  LoopbackServer server([](const RecordedRequest& request) {
    if (request.target == "/none") return Reply(200);
    // The lower-case set-cookie line is the reason c=3 never appears in any expected cookie text.
    return Reply(200, "", {"Set-Cookie: a=1; path=/", "set-cookie: c=3", "Set-Cookie: b=2"});
  });
  // One row per combination of supplied or absent cookies and the merge switch, with what each
  // field must hold afterwards.
  struct Case {
    const char* name;
    const char* path;
    std::optional<Text> submitCookies;
    bool autoMergeCookies;
    Text returnCookies;
    std::optional<Text> submitCookiesAfter;
  };
  const std::vector<Case> cases = {
      {"supplied, no merge", "/set", Text(), false, Text("a=1; b=2"), Text()},
      {"merged: new values win", "/set", Text("b=9; z=0"), true, Text("a=1; b=2; z=0"),
       Text("a=1; b=2; z=0")},
      // Supplied but empty still merges; a reply without cookies gives nothing.
      {"empty merge of no cookies", "/none", Text(), true, Text(), Text()},
      {"absent: no merge, cookies returned", "/set", std::nullopt, true, Text("a=1; b=2"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    WebRequestOptions options;
    options.submitCookies = c.submitCookies;
    options.autoMergeCookies = c.autoMergeCookies;
    // Every row, "/none" included, must overwrite this value.
    options.returnCookies = "stale";
    RequestWebPage(T(server.Url(c.path)), options);
    EXPECT_EQ(options.returnCookies, c.returnCookies) << c.name;
    EXPECT_EQ(options.submitCookies, c.submitCookiesAfter) << c.name;
  }
}

TEST(RequestWebPageTest, KeepsTheProcessCookieStoreOnlyWhenNoCookiesAreSupplied) {
  // Cleared at the start and the end, so cookies from other tests in the process neither leak in
  // nor out.
  platform::ClearHttpCookieStore();
  LoopbackServer server([](const RecordedRequest& request) {
    if (request.target == "/set") return Reply(200, "", {"Set-Cookie: kept=1; Path=/"});
    if (request.target == "/set2") return Reply(200, "", {"Set-Cookie: other=2; Path=/"});
    return Reply(200);
  });
  WebRequestOptions supplied;
  supplied.submitCookies = Text("mine=1");
  // Its Set-Cookie other=2 must not enter the store, because cookies were supplied.
  RequestWebPage(T(server.Url("/set2")), supplied);  // not stored
  RequestWebPage(T(server.Url("/set")));            // stored
  // This request is expected to carry exactly "kept=1". The missing other=2 shows the /set2 reply
  // was not stored.
  RequestWebPage(T(server.Url("/look")));           // read
  WebRequestOptions suppliedAgain;
  suppliedAgain.submitCookies = Text("mine=1");
  // With supplied cookies the store is not read, so only "mine=1" goes out.
  RequestWebPage(T(server.Url("/look")), suppliedAgain);  // not read

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[2].Header("Cookie"), "kept=1");
  EXPECT_EQ(requests[3].Header("Cookie"), "mine=1");
  platform::ClearHttpCookieStore();
}

TEST(RequestWebPageTest, FollowsARedirectChainHopByHop) {
  LoopbackServer other([](const RecordedRequest&) { return Reply(200, "elsewhere"); });
  const std::string otherUrl = other.Url("/end?z=1");
  // The handler captures otherUrl by reference. Both live until the end of the test, after the
  // last request.
  LoopbackServer server([&otherUrl](const RecordedRequest& request) {
    // A relative target resolves against "/a/start" to "/a/next?x=1".
    if (request.target == "/a/start") return Redirect(302, "next?x=1");
    // The dot segments collapse, so the next hop asks for "/c".
    if (request.target == "/a/next?x=1") return Redirect(301, "/b/../c");
    // A hop to another origin; the fragment is dropped before the request, as the last target
    // shows.
    if (request.target == "/c") return Redirect(307, otherUrl + "#frag");
    return Reply(404);
  });
  WebRequestOptions options;
  options.method = 1;
  options.postText = "form=1";
  options.submitCookies = Text("s=1");
  // The caller's Authorization header shows whether credentials follow a hop to another origin.
  options.extraHeaders = "Authorization: Basic eA==";
  Bytes reply = RequestWebPage(T(server.Url("/a/start")), options);

  EXPECT_EQ(reply, B("elsewhere"));
  // returnHeaders are those of the last hop, not of the first 302.
  EXPECT_EQ(options.returnHeaders.view().substr(0, 17), "HTTP/1.1 200 OK\r\n");
  const auto hops = server.Requests();
  ASSERT_EQ(hops.size(), 3u);
  // Only the first hop is a POST with the body.
  EXPECT_EQ(hops[0].method + " " + hops[0].target, "POST /a/start");
  EXPECT_EQ(hops[0].body, "form=1");
  // 302 turns the POST into a GET without a body; the block stays as it was.
  EXPECT_EQ(hops[1].method + " " + hops[1].target, "GET /a/next?x=1");
  EXPECT_EQ(hops[1].body, "");
  // The body is still the caller's after a hop that dropped it.
  EXPECT_EQ(options.postBytes, B("form=1"));
  EXPECT_FALSE(hops[1].HasHeader("Content-Length"));
  // The completed block is reused unchanged, so the form Content-Type survives on the bodiless
  // GET.
  EXPECT_EQ(hops[1].Header("Content-Type"), "application/x-www-form-urlencoded");
  // Same origin, so the supplied cookie is sent again on the second hop.
  EXPECT_EQ(hops[1].Header("Cookie"), "s=1");
  EXPECT_EQ(hops[2].target, "/c");
  ASSERT_EQ(other.RequestCount(), 1u);
  const RecordedRequest last = other.Requests()[0];
  // The 307 keeps the method of the hop it answers, which is already GET after the 302.
  EXPECT_EQ(last.method + " " + last.target, "GET /end?z=1");
  // Credentials stay with the origin they were meant for.
  EXPECT_FALSE(last.HasHeader("Cookie"));
  EXPECT_FALSE(last.HasHeader("Authorization"));
  // The Referer stays the first URL of the chain, not the hop that redirected.
  EXPECT_EQ(last.Header("Referer"), server.Url("/a/start"));
}

TEST(RequestWebPageTest, RepeatsTheBodyOn307AndStopsWhenAskedOrLooping) {
  LoopbackServer server([](const RecordedRequest& request) {
    // A 307 to "/got" lets the echo show whether method and body were repeated.
    if (request.target == "/307") return Redirect(307, "/got");
    if (request.target == "/loop") return Redirect(302, "/loop");
    return Reply(200, request.method + ":" + request.body);
  });
  WebRequestOptions put;
  put.method = 3;
  put.postText = "data";
  // The echoed "PUT:data" shows that 307 kept both the method and the body.
  EXPECT_EQ(RequestWebPage(T(server.Url("/307")), put), B("PUT:data"));

  WebRequestOptions stay;
  stay.noRedirect = true;
  // With noRedirect the 307 reply's own body is the result.
  EXPECT_EQ(RequestWebPage(T(server.Url("/307")), stay), B("moved"));
  // 34 bytes take the status line, its CRLF and one byte of the next header line.
  EXPECT_EQ(stay.returnHeaders.view().substr(0, 34), "HTTP/1.1 307 Temporary Redirect\r\nL");

  // The count is taken here, so earlier requests of this test are not included.
  const std::size_t before = server.RequestCount();
  WebRequestOptions loop;
  EXPECT_EQ(RequestWebPage(T(server.Url("/loop")), loop), B("moved"));
  // 21 requests are one first request and 20 followed hops; the 21st 302 reply is then returned as
  // it is.
  EXPECT_EQ(server.RequestCount() - before, 21u);  // the first request and 20 hops
  EXPECT_EQ(loop.returnHeaders.view().substr(0, 18), "HTTP/1.1 302 Found");
}

TEST(RequestWebPageTest, DropsAHeaderBlockOf5000BytesOrMore) {
  // The block is counted in its CRLF form; the buffer also holds a terminator.
  auto blockOfSize = [](std::size_t size) {
    std::string block = "HTTP/1.1 200 OK\r\nSet-Cookie: big=1\r\nContent-Length: 2\r\nX-Pad: ";
    block += std::string(size - block.size() - 2, 'p') + "\r\n";
    return block;
  };
  for (std::size_t size : {4999u, 5000u, 20000u}) {
    LoopbackServer server([&](const RecordedRequest&) {
      // The extra "\r\n" closes the block, and "ok" is the 2-byte body its Content-Length
      // announces.
      return ScriptedReply{blockOfSize(size) + "\r\nok"};
    });
    WebRequestOptions options;
    // Supplied empty cookies keep the process store out of the test, and the reply cookie lands
    // only in returnCookies.
    options.submitCookies = Text();
    Bytes reply = RequestWebPage(T(server.Url("/")), options);
    // The body is returned at every size; only the header fields depend on the limit.
    EXPECT_EQ(reply, B("ok")) << size;
    if (size < 5000) {
      EXPECT_EQ(options.returnHeaders, T(blockOfSize(size))) << size;
      EXPECT_EQ(options.returnCookies, Text("big=1")) << size;
    } else {
      EXPECT_EQ(options.returnHeaders, Text()) << size;
      EXPECT_EQ(options.returnCookies, Text()) << size;
    }
  }
}

TEST(RequestWebPageTest, EarlyFailuresLeaveEveryArgumentAsGiven) {
  LoopbackServer server([](const RecordedRequest&) { return Reply(200, "reached"); });
  const std::string port = std::to_string(server.port());
  // A missing host, an empty https URL, ports out of range and a URL carrying CRLF are each
  // refused before anything is sent.
  const std::vector<std::string> urls = {"http:///p", "https://", "http://127.0.0.1:70000/p",
                                         "http://127.0.0.1:-1/p",
                                         "http://127.0.0.1:" + port + "/a\r\nX-Injected: 1"};
  for (const std::string& url : urls) {
    WebRequestOptions options;
    options.method = 1;
    options.postText = "body";
    options.submitCookies = Text("a=1");
    options.returnCookies = "rc";
    options.extraHeaders = "x-h: 1";
    options.returnHeaders = "rh";
    Bytes reply = RequestWebPage(T(url), options);
    EXPECT_EQ(reply, Bytes()) << url;
    EXPECT_EQ(options.submitCookies, Text("a=1")) << url;
    EXPECT_EQ(options.returnCookies, Text("rc")) << url;
    EXPECT_EQ(options.extraHeaders, Text("x-h: 1")) << url;
    EXPECT_EQ(options.returnHeaders, Text("rh")) << url;
    // postBytes stays empty: the arguments are not completed when the URL is refused.
    EXPECT_EQ(options.postBytes, Bytes()) << url;
  }
  // None of the five URLs reached the server.
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(RequestWebPageTest, AFailedSendGivesAnEmptyReplyAndCompletedArguments) {
  auto gone = std::make_unique<LoopbackServer>([](const RecordedRequest&) { return Reply(200); });
  const std::string url = gone->Url("/p");
  // The server is destroyed, so its address has nothing listening and the send fails.
  gone.reset();
  WebRequestOptions options;
  options.method = 1;
  options.postText = "body";
  options.returnHeaders = "rh";
  options.returnCookies = "rc";
  options.submitCookies = Text("a=1");
  EXPECT_EQ(RequestWebPage(T(url), options), Bytes());
  // A failed send clears the stale headers.
  EXPECT_EQ(options.returnHeaders, Text());
  EXPECT_EQ(options.returnCookies, Text("a=1"));  // the merge of "a=1" with nothing
  // The body and the completed block are written back before the send, so a failed send still
  // leaves them filled.
  EXPECT_EQ(options.postBytes, B("body"));
  EXPECT_EQ(options.extraHeaders.view().substr(0, 13), "Accept: */*\r\n");

  // Port 0 means the scheme's default port, which nothing answers here.
  WebRequestOptions zero;
  zero.returnHeaders = "rh";
  // The empty port after the colon is read as 0.
  EXPECT_EQ(RequestWebPage(Text("http://127.0.0.1:/p"), zero), Bytes());
  EXPECT_EQ(zero.returnHeaders, Text());
}

TEST(RequestWebPageTest, SendsPlainRequestsThroughTheProxyAndTunnelsHttps) {
  LoopbackProxy proxy;
  LoopbackServer plain([](const RecordedRequest&) { return Reply(200, "plain"); });
  LoopbackServer secure([](const RecordedRequest&) { return Reply(200, "secure"); }, {.tls = true});

  WebRequestOptions viaProxy;
  // A bare address applies to both schemes.
  viaProxy.proxy = T(proxy.Address());
  viaProxy.extraHeaders = "X-Caller: 1";
  // The plain request is expected to go to the proxy in absolute form.
  EXPECT_EQ(RequestWebPage(T(plain.Url("/p?q=1")), viaProxy), B("plain"));
  WebRequestOptions tunnel;
  tunnel.proxy = T(proxy.Address());
  tunnel.extraHeaders = "X-Caller: 1";
  // The https request is expected to go through a CONNECT tunnel.
  EXPECT_EQ(RequestWebPage(T(secure.Url("/s")), tunnel), B("secure"));
  // A list naming only http leaves https direct, and the other way round.
  WebRequestOptions httpOnly;
  httpOnly.proxy = T("http=" + proxy.Address());
  EXPECT_EQ(RequestWebPage(T(secure.Url("/direct")), httpOnly), B("secure"));
  WebRequestOptions httpsOnly;
  httpsOnly.proxy = T("https=" + proxy.Address());
  EXPECT_EQ(RequestWebPage(T(plain.Url("/direct")), httpsOnly), B("plain"));

  // Exactly two requests reach the proxy, so the two lists naming one scheme each sent the other
  // scheme directly.
  const auto seen = proxy.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method + " " + seen[0].target, "GET " + plain.Url("/p?q=1"));
  EXPECT_EQ(seen[0].Header("X-Caller"), "1");
  // The proxy request carries no Proxy-Connection header.
  EXPECT_FALSE(seen[0].HasHeader("Proxy-Connection"));
  EXPECT_EQ(seen[1].method + " " + seen[1].target, "CONNECT 127.0.0.1:" + std::to_string(secure.port()));
  // The caller's headers are not sent in the CONNECT; they travel inside the tunnel to the server,
  // as the last check shows.
  EXPECT_FALSE(seen[1].HasHeader("X-Caller"));
  EXPECT_EQ(plain.Requests()[0].target, "/p?q=1");
  EXPECT_EQ(secure.Requests()[0].target, "/s");
  EXPECT_EQ(secure.Requests()[0].Header("X-Caller"), "1");
}

TEST(RequestWebPageTest, APlainRequestThroughTheProxyNamesTheHostAndPortItWouldConnectTo) {
  LoopbackProxy proxy;
  LoopbackServer plain([](const RecordedRequest&) { return Reply(200, "plain"); });
  const std::string port = std::to_string(plain.port());
  struct Case {
    std::string url;
    std::string target;  // what the proxy must be asked for
  };
  // Each target is built from the host and port the request would connect to, not copied from the
  // URL.
  const std::vector<Case> cases = {
      // UrlHost stops at the first ":", UrlPort reads after the last one.
      {"http://user:pw@127.0.0.1:" + port + "/p", "http://user:" + port + "/p"},
      {"http://127.0.0.1:" + port + "x/p?q", "http://127.0.0.1:" + port + "/p?q"},
      {"http://LOCALHOST/a", "http://localhost/a"},
      {"http://localhost:/a", "http://localhost/a"},
  };
  for (const Case& c : cases) {
    WebRequestOptions options;
    options.proxy = T(proxy.Address());
    RequestWebPage(T(c.url), options);
  }
  const auto seen = proxy.Requests();
  ASSERT_EQ(seen.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(seen[i].target, cases[i].target) << cases[i].url;
  }
  // Only the second row reaches the real server.
  ASSERT_EQ(plain.RequestCount(), 1u);
  EXPECT_EQ(plain.Requests()[0].target, "/p?q");
}

TEST(RequestWebPageTest, RedirectsKeepTheProxySettingOfTheFirstUrl) {
  LoopbackProxy proxy;
  LoopbackServer secure([](const RecordedRequest&) { return Reply(200, "secure"); }, {.tls = true});
  LoopbackServer plain([&secure](const RecordedRequest& r) {
    // The plain server sends "/to-https" on to the secure server and answers any other path
    // itself.
    return r.target == "/to-https" ? Redirect(302, secure.Url("/s")) : Reply(200, "plain");
  });
  LoopbackServer secureFirst([&plain](const RecordedRequest&) {
    return Redirect(302, plain.Url("/from-https"));
  }, {.tls = true});

  // A plain call's session names a proxy for http only: its https hop goes direct.
  WebRequestOptions fromPlain;
  fromPlain.proxy = T(proxy.Address());
  EXPECT_EQ(RequestWebPage(T(plain.Url("/to-https")), fromPlain), B("secure"));
  auto seen = proxy.Requests();
  ASSERT_EQ(seen.size(), 1u);
  // The proxy sees only the first hop.
  EXPECT_EQ(seen[0].target, plain.Url("/to-https"));
  EXPECT_EQ(secure.RequestCount(), 1u);

  // A secure call's session keeps the whole list: its http hop uses the proxy too.
  WebRequestOptions fromSecure;
  fromSecure.proxy = T(proxy.Address());
  // A secure URL's session keeps the whole bare list, so the tunnel and the http hop after it both
  // use the proxy.
  EXPECT_EQ(RequestWebPage(T(secureFirst.Url("/")), fromSecure), B("plain"));
  // Requests() returns a copy, so seen is read again after each call.
  seen = proxy.Requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].method + " " + seen[1].target,
            "CONNECT 127.0.0.1:" + std::to_string(secureFirst.port()));
  EXPECT_EQ(seen[2].method + " " + seen[2].target, "GET " + plain.Url("/from-https"));

  // A secure call whose list names a proxy for https only: the http hop goes direct.
  WebRequestOptions httpsOnly;
  httpsOnly.proxy = T("https=" + proxy.Address());
  EXPECT_EQ(RequestWebPage(T(secureFirst.Url("/")), httpsOnly), B("plain"));
  seen = proxy.Requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[3].method, "CONNECT");
  // Three plain requests: one forwarded for fromPlain, one forwarded for fromSecure, and one sent
  // directly for httpsOnly.
  EXPECT_EQ(plain.RequestCount(), 3u);
}

TEST(RequestWebPageTest, AProxyRefusingTheTunnelGivesItsOwnReply) {
  struct Case {
    const char* name;
    std::string answer;  // the proxy's whole answer to CONNECT
    std::string headers;
    std::string body;
  };
  // Each row has the proxy's raw answer and the headers and body the caller must get from it. The
  // body is decoded by whichever framing the answer uses.
  const std::vector<Case> cases = {
      {"counted body",
       "HTTP/1.1 403 Forbidden\r\nSet-Cookie: p=1; path=/\r\nContent-Length: 6\r\n\r\ndenied",
       "HTTP/1.1 403 Forbidden\r\nSet-Cookie: p=1; path=/\r\nContent-Length: 6\r\n", "denied"},
      {"chunked body",
       "HTTP/1.1 407 Proxy Authentication Required\r\nTransfer-Encoding: chunked\r\n\r\n"
       "4\r\nwho \r\n7\r\nare you\r\n0\r\n\r\n",
       "HTTP/1.1 407 Proxy Authentication Required\r\nTransfer-Encoding: chunked\r\n",
       "who are you"},
      {"body up to the close", "HTTP/1.0 502 Bad Gateway\r\n\r\nno route",
       "HTTP/1.0 502 Bad Gateway\r\n", "no route"},
      {"no body", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n", ""},
  };
  LoopbackServer secure([](const RecordedRequest&) { return Reply(200, "secure"); }, {.tls = true});
  for (const Case& c : cases) {
    // A new proxy per row, built to give this answer to CONNECT, so each row sees exactly one
    // request.
    LoopbackProxy proxy(c.answer);
    WebRequestOptions options;
    options.proxy = T(proxy.Address());
    EXPECT_EQ(RequestWebPage(T(secure.Url("/s")), options), B(c.body)) << c.name;
    // The proxy's headers, Set-Cookie included, become returnHeaders as they are.
    EXPECT_EQ(options.returnHeaders, T(c.headers)) << c.name;
    ASSERT_EQ(proxy.Requests().size(), 1u) << c.name;
    EXPECT_EQ(proxy.Requests()[0].method, "CONNECT") << c.name;
  }
  // No row got past the refused tunnel.
  EXPECT_EQ(secure.RequestCount(), 0u);
}

TEST(RequestWebPageTest, AbandonsAStalledServer) {
  LoopbackServer server([](const RecordedRequest&) {
    // The headers promise 50 body bytes that never arrive.
    return ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n", true};
  });
  WebRequestOptions options;
  const auto started = std::chrono::steady_clock::now();
  // A stall limit of 1 second, with a connect limit of 5, keeps the wait well under the 8-second
  // bound checked below.
  Bytes reply = RequestWebPageWithLimits(T(server.Url("/")), options, {.connectSeconds = 5, .stallSeconds = 1});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, std::chrono::seconds(8));
  EXPECT_EQ(reply, Bytes());
  // The headers that did arrive are kept even though the body failed.
  EXPECT_EQ(options.returnHeaders, Text("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n"));
  EXPECT_EQ(server.RequestCount(), 1u);  // no retry
}

TEST(RequestWebPageTest, TwoThreadsRequestAtOnce) {
  platform::ClearHttpCookieStore();
  LoopbackServer server([](const RecordedRequest& request) {
    // The cookie name uses the thread digit of the path: t0 or t1.
    return Reply(200, request.target, {"Set-Cookie: t" + request.target.substr(1, 1) + "=1"});
  }, {.tls = true});
  // One failure list per thread, so the workers never write to the same vector.
  std::vector<std::string> failures[2];
  auto worker = [&](int id) {
    for (int i = 0; i < 20; ++i) {
      const std::string path = "/" + std::to_string(id) + "/" + std::to_string(i);
      WebRequestOptions options;
      options.method = 1;
      // The body is the path; the server echoes the target instead, so the check covers which
      // reply went to which caller.
      options.postText = T(path);
      // Even iterations use the shared store, so both threads use it at the same time.
      if (i % 2 == 1) options.submitCookies = Text("own=1");  // alternately the shared store
      Bytes reply = RequestWebPage(T(server.Url(path)), options);
      if (reply != Bytes(path)) failures[id].push_back(path + " gave " + reply.bytes());
    }
  };
  std::thread first(worker, 0);
  std::thread second(worker, 1);
  first.join();
  second.join();
  // The streamed message is evaluated only when the expectation fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(failures[0].empty()) << failures[0].front();
  EXPECT_TRUE(failures[1].empty()) << failures[1].front();
  // Forty requests: two threads of 20 each.
  EXPECT_EQ(server.RequestCount(), 40u);
  platform::ClearHttpCookieStore();
}

}  // namespace
}  // namespace cb
