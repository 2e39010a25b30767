/*
 * Table-driven checks of UrlHost, UrlPort and UrlPath: each UrlCase pairs a URL with its four
 * expected results, TakesApart runs the readers on it, and the name field becomes the test name.
 * Many cases fix lenient readings rather than valid URLs.
 */
#include "web/url.h"

#include <gtest/gtest.h>

#include <string_view>

namespace cb {
namespace {

// name must hold only letters, digits and underscores, as gtest requires of parameter names.
struct UrlCase {
  const char* name;
  Text url;
  Text host, hostWithPort;
  int port;
  Text path;
};

class UrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlTest, TakesApart) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(UrlHost(c.url), c.host);
  // The host runs to the first "/" with its port. Without the port, UrlHost cuts at the first
  // colon, so "[::1]:8080" gives "[".
  EXPECT_EQ(UrlHost(c.url, true), c.hostWithPort);
  // The port follows the last colon and uses leading digits only: "h:81x" gives 81 and "h:" gives
  // 0. Without a colon the first five letters decide, so "httpsite.com/" gets 443.
  EXPECT_EQ(UrlPort(c.url), c.port);
  EXPECT_EQ(UrlPath(c.url), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlTest,
    testing::Values(
        UrlCase{"HttpsWithPort", Text("https://Example.COM:444/a?b"), Text("example.com"),
                Text("example.com:444"), 444, Text("/a?b")},
        UrlCase{"NoSchemeNoSlash", Text("Example.com"), Text("example.com"), Text("example.com"), 80,
                Text("/")},
        UrlCase{"UpperCaseScheme", Text("HTTPS://h/x"), Text("h"), Text("h"), 443, Text("/x")},
        UrlCase{"QueryStaysInHost", Text("https://h?x=1"), Text("h?x=1"), Text("h?x=1"), 443, Text("/")},
        UrlCase{"EmptyPort", Text("http://h:/p"), Text("h"), Text("h:"), 0, Text("/p")},
        UrlCase{"PortWithTail", Text("http://h:81x/"), Text("h"), Text("h:81x"), 81, Text("/")},
        UrlCase{"Short", Text("http://t/x"), Text("t"), Text("t"), 80, Text("/x")},
        UrlCase{"LaterHttpInQuery", Text("a.com/?u=http://b.com/"), Text("b.com"), Text("b.com"), 80,
                Text("/")},
        UrlCase{"PathKeepsCase", Text("HTTP://Host.Com/Path/File?Q=A#F"), Text("host.com"), Text("host.com"),
                80, Text("/Path/File?Q=A#F")},
        UrlCase{"NoSchemeWithPortAndPath", Text("example.com:8080/x"), Text("example.com"),
                Text("example.com:8080"), 8080, Text("/x")},
        UrlCase{"HttpsLaterInText", Text("a.com/?u=https://b.com/"), Text("a.com"), Text("a.com"), 80,
                Text("/?u=https://b.com/")},
        UrlCase{"Empty", Text(), Text(), Text(), 80, Text("/")},
        UrlCase{"EmptyHost", Text("http:///abc"), Text(), Text(), 80, Text("/abc")},
        UrlCase{"LastColonIsPort", Text("http://[::1]:8080/x"), Text("["), Text("[::1]:8080"), 8080,
                Text("/x")},
        UrlCase{"UserInfo", Text("http://user@h:8/"), Text("user@h"), Text("user@h:8"), 8, Text("/")},
        // Five characters decide the default port, eight the scheme marker.
        UrlCase{"HttpsPrefixOnly", Text("httpsite.com/"), Text("httpsite.com"), Text("httpsite.com"), 443,
                Text("/")},
        UrlCase{"OtherScheme", Text("ftp://h/x"), Text("ftp"), Text("ftp:"), 0, Text("//h/x")},
        UrlCase{"SchemeWithoutSlashes", Text("http:"), Text("http"), Text("http:"), 0, Text("/")},
        // The second byte 'A' of 0xB0 0x41 is not lower-cased; the path keeps its bytes.
        UrlCase{"TwoByteHost", Text(std::string_view("http://\xB0\x41" "B/P")),
                Text(std::string_view("\xB0\x41" "b")), Text(std::string_view("\xB0\x41" "b")), 80, Text("/P")},
        // The last byte decides whether "/" is appended; as the second byte of
        // a character that "/" then cannot end the host.
        UrlCase{"TrailingSlashAsSecondByte", Text(std::string_view("http://h\xB0/")), Text(), Text(), 80,
                Text("/")},
        // A "/" that is the second byte of a character does not end the host.
        UrlCase{"SlashAsSecondByte", Text(std::string_view("http://h\xB0/x")),
                Text(std::string_view("h\xB0/x")), Text(std::string_view("h\xB0/x")), 80, Text("/")}),
    [](const testing::TestParamInfo<UrlCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace cb
