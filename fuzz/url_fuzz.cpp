// URL decomposition on arbitrary bytes: no crash or overread, and the pieces
// keep their promises (lower-case host without "/" or port, path a tail of
// the URL beginning with "/", a default port only without ":").
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/find.h"
#include "text/letter_case.h"
#include "text/slice.h"
#include "web/url.h"

namespace {

using cb::fuzz::Check;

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
  return 0;
}
