#include "web/request.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "base/concat.h"
#include "text/bytes.h"
#include "text/find.h"
#include "text/letter_case.h"
#include "text/number_text.h"
#include "text/slice.h"
#include "text/spaces.h"
#include "text/text_between.h"
#include "web/cookie_text.h"
#include "web/header_text.h"
#include "web/proxy_list.h"
#include "web/redirect.h"
#include "web/reply_headers.h"
#include "web/url.h"

namespace cb {
namespace {

constexpr std::array<const char*, 8> kVerbs = {"GET",     "POST",   "HEAD",  "PUT",
                                               "OPTIONS", "DELETE", "TRACE", "CONNECT"};
constexpr int kGet = 0;
constexpr int kPost = 1;
constexpr int kHead = 2;
constexpr char kDefaultAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
// The reply header block is read into a buffer of this size, terminator included.
constexpr int kReplyHeaderBuffer = 5000;
// Browsers give up after 20 hops; so do we, returning the last redirect.
constexpr int kMaxRedirects = 20;

bool ContainsIgnoringCase(const Text& text, const Text& sought) {
  return TextFind(text, sought, std::nullopt, /*ignoreCase=*/true) != -1;
}

bool IsSecure(const Text& url) { return TextLower(TextLeft(url, 8)) == Text("https://"); }

// Where one exchange goes, taken from its URL.
struct Place {
  bool secure = false;
  Text host;  // lower case, without the port
  int port = 0;
  Text path;

  bool SameOrigin(const Place& other) const {
    return secure == other.secure && host == other.host && port == other.port;
  }
};

// The place of `url`, or nothing when no connection or request can be made
// for it: an empty host, a port outside 1..65535, or a line break in the path
// (which would end the request line early).
std::optional<Place> Locate(const Text& url) {
  Place place;
  place.secure = IsSecure(url);
  place.host = UrlHost(url);
  place.port = UrlPort(url);
  place.path = UrlPath(url);
  // Port 0 ("http://h:/") asks for the service's default port.
  if (place.port == 0) place.port = place.secure ? 443 : 80;
  if (place.host.empty() || place.port < 1 || place.port > 65535) return std::nullopt;
  if (place.path.view().find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  return place;
}

// The agent: the caller's User-Agent line when there is one (exact-case
// name, else the value after the first ":" of the block), else the default.
Text AgentFor(const Text& extraHeaders) {
  if (!ContainsIgnoringCase(extraHeaders, Text("User-Agent:"))) return Text(kDefaultAgent);
  Text agent = TextTrim(
      TextBetween(TextConcat(extraHeaders, "\r\n"), Text("User-Agent:"), Text("\r\n")));
  if (agent.empty()) agent = HeaderValue(extraHeaders);
  return agent;
}

Text CompletedHeaders(Text headers, const Text& url, int method) {
  if (headers.empty()) headers = Text("Accept: */*");
  if (!ContainsIgnoringCase(headers, Text("Accept:"))) {
    headers = TextConcat(headers, "\r\nAccept: */*");
  }
  if (!ContainsIgnoringCase(headers, Text("Referer:"))) {
    headers = TextConcat(headers, "\r\nReferer: ", url);
  }
  if (!ContainsIgnoringCase(headers, Text("Accept-Language:"))) {
    headers = TextConcat(headers, "\r\nAccept-Language: zh-cn");
  }
  if (method == kPost && !ContainsIgnoringCase(headers, Text("Content-Type:"))) {
    headers = TextConcat(headers, "\r\nContent-Type: application/x-www-form-urlencoded");
  }
  return headers;
}

std::string LowerName(std::string_view line) {
  std::string_view name = line.substr(0, line.find(':'));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  return std::string(TextLower(Text(name)).view());
}

// The header block as the lines that go on the wire. Any CR or LF ends a line,
// so no line can smuggle another in; empty pieces fall away. A caller's
// Content-Length never goes out: the true length of the body does. Cookie
// and Authorization lines stay behind when a redirect leaves the origin.
std::vector<std::string> WireLines(const Text& block, bool forOtherOrigin) {
  std::vector<std::string> lines;
  std::string_view rest = block.view();
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty()) continue;
    const std::string name = LowerName(line);
    if (name == "content-length") continue;
    if (forOtherOrigin && (name == "cookie" || name == "authorization")) continue;
    lines.emplace_back(line);
  }
  return lines;
}

// A plain request through a proxy names the whole URL, built from the host
// and port the exchange would connect to directly (never from the URL's raw
// text, which may carry user names or a port with trailing junk).
Text ProxyTarget(const Place& place) {
  const Text port = place.port == 80 ? Text() : TextConcat(":", IntegerToText(place.port));
  return TextConcat("http://", place.host, port, place.path);
}

bool IsFollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsWebUrl(const Text& url) {
  const Text start = TextLower(TextLeft(url, 8));
  return TextLeft(start, 7) == Text("http://") || start == Text("https://");
}

}  // namespace

Bytes RequestWebPage(const Text& url, WebRequestOptions& options) {
  return RequestWebPageWithLimits(url, options, platform::HttpLimits{});
}

Bytes RequestWebPage(const Text& url, WebRequestOptions&& options) {
  return RequestWebPage(url, options);
}

Bytes RequestWebPageWithLimits(const Text& url, WebRequestOptions& options,
                               const platform::HttpLimits& limits) {
  const int method = options.method < 0 || options.method > 7 ? kGet : options.method;
  const Text agent = AgentFor(options.extraHeaders);

  // Session, connection and request: a failure here leaves every argument
  // as given, but for the account of how it ended.
  options.ending = WebRequestEnding{};
  platform::HttpClient client;
  if (!client.IsOpen()) {
    options.ending.failure = platform::HttpFailure::Unusable;
    options.ending.failureText = Text("the HTTP library cannot be loaded");
    return Bytes();
  }
  const std::optional<Place> first = Locate(url);
  if (!first) {
    options.ending.failure = platform::HttpFailure::Unusable;
    options.ending.failureText = Text("no host, port or path can be taken from the address");
    return Bytes();
  }

  // From here on the request is open: the arguments are completed in place.
  Text& headers = options.extraHeaders;
  if (options.completeHeaders) headers = CompletedHeaders(headers, url, method);
  if (options.normalizeHeaderCase) headers = NormalizeHeaderNames(headers);
  if (options.submitCookies && !options.submitCookies->empty()) {
    const Text& cookies = *options.submitCookies;
    headers = TextFind(cookies, Text("Cookie:")) != -1 ? TextConcat(headers, "\r\n", cookies)
                                                       : TextConcat(headers, "\r\nCookie: ", cookies);
  }
  // The body goes to the exchange by move (a form can be megabytes) and
  // comes back into postBytes when the exchanges are over.
  std::optional<std::string> body;
  if (method != kGet) {
    if (options.postBytes.empty()) options.postBytes = TextToBytes(options.postText);
    if (!options.postBytes.empty()) body = options.postBytes.Take();
  }
  const auto giveBodyBack = [&options](platform::HttpExchange& exchange) {
    if (exchange.body) options.postBytes = Bytes(std::move(*exchange.body));
    exchange.body.reset();
  };

  platform::HttpExchange exchange;
  exchange.verb = kVerbs[static_cast<std::size_t>(method)];
  exchange.replyHasNoBody = method == kHead;
  exchange.body = std::move(body);
  // A header value cannot hold a line break; the agent ends at the first one.
  exchange.agent = std::string(agent.view().substr(0, agent.view().find_first_of("\r\n")));
  exchange.useCookieStore = !options.submitCookies.has_value();
  exchange.limits = limits;
  exchange.certificateCheck = options.certificateCheck;

  // One proxy setting for the whole call, redirects included.
  const Text sessionProxy = SessionProxyList(options.proxy, first->secure);

  // One exchange per hop: curl's own following would resend the first
  // request target on every hop.
  Text hopUrl = url;
  Place place = *first;
  platform::HttpReply reply;
  // The time bound covers the whole chain, not each hop.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(limits.totalSeconds);
  for (int hop = 0;; ++hop) {
    const auto left = std::chrono::ceil<std::chrono::seconds>(deadline - Clock::now());
    exchange.limits.totalSeconds = std::max<long>(1, static_cast<long>(left.count()));
    exchange.secure = place.secure;
    exchange.host = std::string(place.host.view());
    exchange.port = place.port;
    exchange.proxy = std::string(ProxyForUrl(sessionProxy, place.secure).view());
    // https through a proxy goes through a tunnel and names the path only.
    exchange.target = std::string(
        (!exchange.proxy.empty() && !place.secure) ? ProxyTarget(place).view() : place.path.view());
    exchange.headerLines = WireLines(headers, !place.SameOrigin(*first));
    reply = client.Exchange(exchange);

    // A proxy's refusal is the reply: its redirect would not be the origin's.
    if (options.noRedirect || !reply.received || reply.fromProxy ||
        !IsFollowedRedirect(reply.status) ||
        hop == kMaxRedirects || Clock::now() >= deadline) {
      break;
    }
    const Text next = ResolveLocation(
        hopUrl, RedirectLocation(ReplyHeaderBlock(reply.headerBlock)));
    if (next.empty() || !IsWebUrl(next)) break;
    const std::optional<Place> nextPlace = Locate(next);
    if (!nextPlace) break;
    // 303 asks for a GET (HEAD stays HEAD); 301 and 302 turn POST into GET
    // as browsers do; 307 and 308 repeat the request as it was.
    if (reply.status == 303 ||
        ((reply.status == 301 || reply.status == 302) && exchange.verb == "POST")) {
      if (exchange.verb != "HEAD") exchange.verb = "GET";
      giveBodyBack(exchange);
    }
    hopUrl = next;
    place = *nextPlace;
  }

  giveBodyBack(exchange);

  WebRequestEnding& ending = options.ending;
  ending.received = reply.received;
  ending.status = reply.status;
  ending.fromProxy = reply.fromProxy;
  ending.failure = reply.failure;
  ending.failureText = Text(std::string_view(reply.errorText));
  ending.host = place.host;

  Text replyHeaders;
  if (reply.received && !reply.headerBlockCut) {
    replyHeaders = ReplyHeaderBlock(reply.headerBlock);
    if (TextLength(replyHeaders) >= kReplyHeaderBuffer) replyHeaders = Text();
  }
  options.returnHeaders = replyHeaders;
  options.returnCookies = ReplyCookies(replyHeaders);
  if (options.autoMergeCookies && options.submitCookies) {
    options.returnCookies = MergeCookies(*options.submitCookies, options.returnCookies);
  }
  return Bytes(std::move(reply.body));
}

}  // namespace cb
