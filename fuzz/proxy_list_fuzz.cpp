// Proxy lists: a list made from generated entries gives the proxy a plain
// reading of the rule picks (the entry for the request's scheme, else the
// first bare one, a missing port as ":80"); on arbitrary bytes the choice is
// one server address taken from the list and the session list names it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/letter_case.h"
#include "web/proxy_list.h"

namespace {

using cb::fuzz::Check;

// Builds a list from up to six generated entries and, while writing each one, records what the
// picks should be: the first entry whose scheme reads "http" in any case, the first reading
// "https", and the first bare one, each as "host:port".
void CheckGenerated(FuzzedDataProvider& input) {
  using namespace cb;
  // The empty scheme writes a bare entry. "HTTP" and "Https" test that schemes compare without
  // case, and "ftp" and "socks" entries must never be picked.
  static constexpr const char* kSchemes[] = {"", "http", "HTTP", "https", "Https", "ftp", "socks"};
  // Doubled separators leave empty stretches between entries, and the reading must skip them.
  static constexpr const char* kSeparators[] = {";", " ", "; ", ";;", "  ", "\t"};
  const int count = input.ConsumeIntegralInRange(0, 6);
  std::string list;
  std::string forHttp, forHttps, bare;
  for (int i = 0; i < count; ++i) {
    const std::string scheme = input.PickValueInArray(kSchemes);
    // Hosts differ by index, so a matching address names exactly one entry.
    std::string host = "h" + std::to_string(i);
    host += input.ConsumeBool() ? ".example" : "";
    const bool withPort = input.ConsumeBool();
    const std::string port = std::to_string(input.ConsumeIntegralInRange(1, 65535));
    const bool withPrefix = input.ConsumeBool(), withSlash = input.ConsumeBool();
    const std::string server = (withPrefix ? "http://" : "") + host + (withPort ? ":" + port : "") +
                               (withSlash ? "/" : "");
    const std::string address = host + ":" + (withPort ? port : "80");
    if (i > 0) list += input.PickValueInArray(kSeparators);
    list += scheme.empty() ? server : scheme + "=" + server;
    const std::string lower = TextLower(Text(scheme)).bytes();
    // Only the first entry of each kind is kept, so later entries of the same scheme must lose to
    // it.
    if (scheme.empty() && bare.empty()) bare = address;
    if (lower == "http" && forHttp.empty()) forHttp = address;
    if (lower == "https" && forHttps.empty()) forHttps = address;
  }
  const Text proxyList(list);
  Check(ProxyForUrl(proxyList, false).view() == (forHttp.empty() ? bare : forHttp),
        "a plain request takes the http entry, else the first bare one");
  Check(ProxyForUrl(proxyList, true).view() == (forHttps.empty() ? bare : forHttps),
        "a secure request takes the https entry, else the first bare one");
  // With no http entry and no bare one, the plain session list is empty.
  const std::string plainServer = forHttp.empty() ? bare : forHttp;
  Check(SessionProxyList(proxyList, false).view() ==
            (plainServer.empty() ? "" : "http=" + plainServer),
        "a plain session names only the http proxy");
}

}  // namespace

// The first byte chooses between the generated lists and a list of raw bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cb;
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    CheckGenerated(input);
    return 0;
  }
  const bool secure = input.ConsumeBool();
  const Text list(input.ConsumeRemainingBytesAsString());
  const Text proxy = ProxyForUrl(list, secure);
  const std::string_view server = proxy.view();
  // None of the separator bytes may appear, so the pick is at most one entry.
  Check(server.find_first_of("; \t") == std::string_view::npos, "one entry's server");
  Check(server.empty() || (server.find(':') != std::string_view::npos && !server.ends_with('/')),
        "a server address with its port");
  // Without its added ":80", the address stands in the list.
  const std::string_view named =
      server.ends_with(":80") && list.view().find(server) == std::string_view::npos
          ? server.substr(0, server.size() - 3)
          : server;
  // For the raw list "h1", the pick "h1:80" is not in the list, so "h1" is looked up instead.
  Check(list.view().find(named) != std::string_view::npos, "the server comes from the list");
  // A secure session hands on the list unchanged, whatever it holds.
  Check(SessionProxyList(list, true) == list, "a secure session keeps the whole list");
  const Text plain = SessionProxyList(list, false);
  const Text plainProxy = ProxyForUrl(list, false);
  Check(plain.view() == (plainProxy.empty() ? std::string() : "http=" + plainProxy.bytes()),
        "a plain session names the plain request's proxy");
  return 0;
}
