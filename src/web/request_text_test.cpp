// The text work around an exchange: reply header blocks, reply cookies,
// redirect targets and the proxy list.
#include <gtest/gtest.h>

#include "web/proxy_list.h"
#include "web/redirect.h"
#include "web/reply_headers.h"

namespace cb {
namespace {

TEST(ReplyHeaderBlockTest, EndsEveryLineWithCrLf) {
  // A bare LF becomes CRLF, and an already-CRLF ending is kept.
  EXPECT_EQ(ReplyHeaderBlock("HTTP/1.1 200 OK\r\nA: 1\nB: 2\r\n"),
            Text("HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\n"));
  // A block without a final line break gets one.
  EXPECT_EQ(ReplyHeaderBlock("HTTP/1.1 200 OK"), Text("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(ReplyHeaderBlock(""), Text());
  // The length passes the zero byte in. The result stops at that byte, leaving out "y" and the
  // CRLF after it.
  EXPECT_EQ(ReplyHeaderBlock(std::string_view("HTTP/1.1 200 OK\r\nA: x\0y\r\n", 26)),
            Text("HTTP/1.1 200 OK\r\nA: x"));
}

// Only lines whose name is exactly "Set-Cookie" count. The pair before the first ";" is trimmed of
// spaces and joined with "; ".
TEST(ReplyCookiesTest, TakesTheFirstPairOfEachExactCaseSetCookieLine) {
  struct Case {
    const char* headers;
    const char* cookies;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n", "a=1; b=2"},
      {"HTTP/1.1 200 OK\r\nset-cookie: c=3\r\nSET-COOKIE: d=4\r\n", ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", ""},
      {"", ""},
      // The name is what stands before ": ", so a line without the space is no cookie.
      {"HTTP/1.1 200 OK\r\nSet-Cookie:e=5\r\n", ""},
      {"HTTP/1.1 200 OK\r\nSet-Cookie:  f=6  \r\n", "f=6"},
      {"HTTP/1.1 200 OK\r\nSet-Cookie: g=7;\r\nSet-Cookie: h=8 ; Secure\r\n", "g=7; h=8"},
      {"HTTP/1.1 200 OK\r\nSet-Cookie: x=set-cookie:y\r\n", "x=y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplyCookies(Text(std::string_view(c.headers))), Text(std::string_view(c.cookies))) << c.headers;
  }
}

TEST(RedirectTest, FindsTheLocationInAnyLetterCase) {
  // The name matches in any case, and the value is trimmed of spaces on both sides.
  EXPECT_EQ(RedirectLocation(Text("HTTP/1.1 302 Found\r\nlocation:  /next \r\n")), Text("/next"));
  // "X-Location" is a different name, so only the exact Location line counts.
  EXPECT_EQ(RedirectLocation(Text("HTTP/1.1 302 Found\r\nX-Location: a\r\nLocation: b\r\n")),
            Text("b"));
  // With no Location line the result is empty.
  EXPECT_EQ(RedirectLocation(Text("HTTP/1.1 302 Found\r\n")), Text());
}

TEST(RedirectTest, ResolvesAgainstTheCurrentUrl) {
  struct Case {
    const char* base;
    const char* location;
    const char* resolved;
  } cases[] = {
      {"http://h:81/a/b?q=1", "https://o/x#f", "https://o/x"},
      {"http://h:81/a/b?q=1", "//o:9/y", "http://o:9/y"},
      {"https://h/a/b?q=1", "/c/./d/../e?z", "https://h/c/e?z"},
      {"http://h/a/b?q=1", "c", "http://h/a/c"},
      {"http://h/a/b", "../../../c", "http://h/c"},
      {"http://h/a/b/", "./", "http://h/a/b/"},
      {"http://h/a/b", "..", "http://h/"},
      // A last segment that is not a folder: "." and ".." name folders.
      {"http://h/a/b/c", "..", "http://h/a/"},
      {"http://h/a/b/c", ".", "http://h/a/b/"},
      {"http://h/a/b/c", "../..", "http://h/"},
      {"http://h/a/b/c?q", "./..", "http://h/a/"},
      {"http://h/a/b?q=1", "?r=2", "http://h/a/b?r=2"},
      {"http://h", "c", "http://h/c"},
      {"http://h/a#frag", "#other", "http://h/a"},
      {"h.com/a/b", "c", "http://h.com/a/c"},
      {"HTTP://H/a b/\xD6\xD0", "\xB0\xA1 c", "HTTP://H/a b/\xB0\xA1 c"},
      {"http://h/a", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveLocation(Text(std::string_view(c.base)), Text(std::string_view(c.location))), Text(std::string_view(c.resolved)))
        << c.base << " + " << c.location;
  }
}

TEST(ProxyListTest, PicksTheEntryOfTheUrlsScheme) {
  struct Case {
    const char* list;
    bool secure;
    const char* proxy;
  } cases[] = {
      {"", false, ""},
      {"px:80", false, "px:80"},
      {"px:80", true, "px:80"},
      {"http=px:80", false, "px:80"},
      {"http=px:80", true, ""},
      {"HTTPS=py:81", true, "py:81"},
      {"http=px:80;https=py:81", true, "py:81"},
      {"http=px:80 https=py:81", false, "px:80"},
      {"ftp=f:21; bare:3128", true, "bare:3128"},
      {"bare:1;http=px:80", false, "px:80"},
      {"px", false, "px:80"},
      {"http://px:8080/", false, "px:8080"},
      {"https=http://py:81", true, "py:81"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProxyForUrl(Text(std::string_view(c.list)), c.secure), Text(std::string_view(c.proxy))) << c.list << " " << c.secure;
  }
}

// A plain URL keeps only its http proxy, written as "http=" with its port filled in. A secure URL
// keeps the list as given, and an empty list stays empty.
TEST(ProxyListTest, ASessionOfAPlainUrlNamesOnlyItsHttpProxy) {
  struct Case {
    const char* list;
    bool secure;
    const char* session;
  } cases[] = {
      {"", false, ""},
      {"", true, ""},
      {"px:80", false, "http=px:80"},
      {"px:80", true, "px:80"},
      {"https=py:81", false, ""},
      {"http=px:80;https=py:81", false, "http=px:80"},
      {"http=px:80;https=py:81", true, "http=px:80;https=py:81"},
      {"px", false, "http=px:80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SessionProxyList(Text(std::string_view(c.list)), c.secure),
              Text(std::string_view(c.session)))
        << c.list << " " << c.secure;
  }
}

}  // namespace
}  // namespace cb
