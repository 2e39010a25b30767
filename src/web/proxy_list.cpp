/*
 * Picks one proxy server from a Windows-style list. ProxyForUrl walks the entries for the
 * request's scheme and normalises the chosen server through ServerAddress. SessionProxyList
 * narrows a plain request's list so that later https hops find no proxy.
 */
#include "web/proxy_list.h"

#include <string>
#include <string_view>

#include "base/concat.h"
#include "text/letter_case.h"

namespace cb {
namespace {

std::string ServerAddress(std::string_view server) {
  if (std::size_t scheme = server.find("://"); scheme != std::string_view::npos) {
    server.remove_prefix(scheme + 3);
  }
  while (!server.empty() && server.back() == '/') server.remove_suffix(1);
  if (server.empty()) return {};
  std::string address(server);
  if (server.find(':') == std::string_view::npos) address += ":80";
  return address;
}

}  // namespace

Text ProxyForUrl(const Text& proxyList, bool secure) {
  const std::string_view wanted = secure ? "https" : "http";
  std::string_view list = proxyList.view();
  std::string bare;
  while (!list.empty()) {
    const std::size_t end = list.find_first_of("; \t");
    const std::string_view entry = list.substr(0, end);
    // Moves past one separator, so a run of separators leaves empty entries, which are skipped
    // below.
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    if (entry.empty()) continue;
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      // Only the first bare entry with a non-empty address is kept, as the fallback when no scheme
      // entry matches.
      if (bare.empty()) bare = ServerAddress(entry);
      continue;
    }
    // Scheme names match in any letter case and the first match returns at once:
    // "http=px:80;https=py:81" with secure gives "py:81".
    if (TextLower(Text(entry.substr(0, equals))).view() == wanted) {
      return Text(ServerAddress(entry.substr(equals + 1)));
    }
  }
  return Text(bare);
}

Text SessionProxyList(const Text& proxyList, bool secure) {
  if (secure) return proxyList;
  const Text server = ProxyForUrl(proxyList, false);
  // The list "http=px:80" holds no https or bare entry, so ProxyForUrl for a secure hop returns
  // empty and that hop goes direct.
  return server.empty() ? Text() : TextConcat("http=", server);
}

}  // namespace cb
