// URL decomposition on arbitrary bytes: no crash or overread, and the pieces
// keep their promises (lower-case host without "/" or port, path a tail of
// the URL beginning with "/", a default port only without ":"). The same
// bytes also make a URL with an explicit port, whose decomposition must give
// back that port, host and path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/concat.h"
#include "fuzz/fuzz_check.h"
#include "text/find.h"
#include "text/letter_case.h"
#include "text/slice.h"
#include "web/url.h"

namespace {

using cb::fuzz::Check;

bool HostByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

// "http[s]://" + a host of letters, digits, dots and dashes + ":" + the port
// from bytes 1 and 2 + "/" + what follows the host in the input.
void CheckExplicitPort(const std::uint8_t* data, std::size_t size) {
  using namespace cb;
  if (size < 3) return;
  const bool secure = (data[0] & 1) != 0;
  const int port = data[1] << 8 | data[2];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  std::string host;
  std::size_t at = 0;
  for (; at < rest.size() && rest[at] != '/'; ++at)
    if (HostByte(rest[at])) host += rest[at];
  const Text tail(rest.substr(at < rest.size() ? at + 1 : at));
  const Text url(std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port) +
                 "/" + tail.bytes());
  Check(UrlPort(url) == port, "an explicit port comes back as written");
  Check(UrlHost(url) == TextLower(Text(host)), "the host before the port, lower case");
  Check(UrlHost(url, true) == TextLower(Text(host + ":" + std::to_string(port))),
        "the host with its port");
  Check(UrlPath(url) == TextConcat("/", tail), "the path after the port");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cb;
  const Text url(std::string_view(reinterpret_cast<const char*>(data), size));

  const Text host = UrlHost(url);
  const Text hostWithPort = UrlHost(url, true);
  const int port = UrlPort(url);
  const Text path = UrlPath(url);

  Check(TextLower(host) == host, "host is lower case");
  Check(TextFind(host, Text(":")) == -1, "host without port has no ':'");
  Check(TextFind(hostWithPort, Text("/")) == -1, "host holds no '/'");
  Check(TextLeft(hostWithPort, TextLength(host)) == host, "host is a prefix of host with port");
  if (TextFind(hostWithPort, Text(":")) == -1) {
    Check(host == hostWithPort, "no port: both hosts equal");
    Check(port == 80 || port == 443, "no port: a default port");
  }
  Check(TextLeft(path, 1) == Text("/"), "path begins with '/'");
  Check(path == Text("/") || TextRight(url, TextLength(path)) == path, "path is a tail of the URL");

  CheckExplicitPort(data, size);
  return 0;
}
