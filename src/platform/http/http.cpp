#include "platform/http/http.h"

#include "platform/http/abandon.h"
#include "platform/http/curl_library.h"
#include "platform/http/proxy_tunnel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <array>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>

namespace cb::platform {
namespace {

// Only called once the library is known to be loaded.
const CurlLibrary& Curl() { return *LoadCurlLibrary(); }

// The process-wide cookie store: one curl share handle holding the cookies,
// guarded by one mutex per kind of shared data. It lives until the process
// ends and never touches the disk (no cookie file is named anywhere).
class CookieStore {
 public:
  static CookieStore& Instance() {
    static CookieStore* store = new CookieStore();  // never destroyed: used until exit
    return *store;
  }
  CURLSH* share() const { return share_; }

 private:
  CookieStore() {
    share_ = Curl().share_init();
    if (share_ == nullptr) return;
    Curl().share_setopt(share_, CURLSHOPT_LOCKFUNC, &CookieStore::Lock);
    Curl().share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CookieStore::Unlock);
    Curl().share_setopt(share_, CURLSHOPT_USERDATA, this);
    Curl().share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }

  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<CookieStore*>(self)->MutexFor(data).lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CookieStore*>(self)->MutexFor(data).unlock();
  }
  std::mutex& MutexFor(curl_lock_data data) {
    auto index = static_cast<std::size_t>(data);
    return mutexes_[index < mutexes_.size() ? index : 0];
  }

  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

// The library loaded and the cookie store made; false when libcurl cannot
// be loaded, and then no exchange can be made.
bool EnsureCurlReady() {
  if (LoadCurlLibrary() == nullptr) return false;
  CookieStore::Instance();
  return true;
}

// What the callbacks fill during one exchange.
struct Collector {
  HttpReply* reply;
  bool blockDone = false;  // the final block's empty line has passed (trailers follow)
  // HEAD with a body: curl cannot both send the body and know that the reply
  // has none, so the exchange is ended right after the final header block.
  bool endAtHeaders = false;
  bool endedAtHeaders = false;
  bool interim = false;  // the block being read belongs to a 1xx response
  size_t maxBody = 0;  // the body stops growing here
  bool bodyCut = false;  // it did
  std::exception_ptr failure{};
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* collector = static_cast<Collector*>(user);
  const size_t total = size * count;
  try {
    std::string& body = collector->reply->body;
    const size_t room = collector->maxBody > body.size() ? collector->maxBody - body.size() : 0;
    if (total > room) {
      body.append(data, room);
      collector->bodyCut = true;
      return 0;  // what fits is kept; the rest of the reply is not read
    }
    body.append(data, total);
    return total;
  } catch (...) {
    collector->failure = std::current_exception();
    return 0;  // a short count makes curl abandon the transfer
  }
}

// Asked by curl while the exchange runs (at least once a second while it
// waits): non-zero ends it.
int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  try {
    return ExchangesAbandoned() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* collector = static_cast<Collector*>(user);
  const size_t total = size * count;
  try {
    std::string_view line(data, total);
    HttpReply& reply = *collector->reply;
    if (StartsWith(line, "HTTP/")) {
      // A new response begins (after a 1xx, or the first one): keep only it.
      reply.headerBlock.clear();
      reply.headerBlockCut = false;
      collector->blockDone = false;
      const auto space = line.find(' ');
      collector->interim = space != std::string_view::npos && line.size() > space + 1 &&
                           line[space + 1] == '1';
    }
    if (collector->blockDone) return total;  // trailers after a chunked body
    if (line == "\r\n" || line == "\n") {
      collector->blockDone = true;
      if (collector->endAtHeaders && !collector->interim) {
        collector->endedAtHeaders = true;
        return 0;
      }
      return total;
    }
    if (reply.headerBlock.size() + line.size() > HttpReply::kMaxHeaderBlock) {
      reply.headerBlockCut = true;
    } else {
      reply.headerBlock.append(line);
    }
    return total;
  } catch (...) {
    collector->failure = std::current_exception();
    return 0;
  }
}

// curl's header list from the caller's lines. A line with an empty value is
// written "Name;", curl's form for sending "Name:" (a bare "Name:" would only
// remove a header). The trailing bare entries stop curl adding its own
// defaults; a caller's line of the same name still goes out in its place.
curl_slist* HeaderList(const std::vector<std::string>& lines) {
  curl_slist* list = nullptr;
  auto add = [&list](const std::string& entry) {
    curl_slist* grown = Curl().slist_append(list, entry.c_str());
    if (grown == nullptr) {
      Curl().slist_free_all(list);
      throw std::bad_alloc();
    }
    list = grown;
  };
  for (const std::string& line : lines) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    const auto value = line.find_first_not_of(" \t", colon + 1);
    if (value == std::string::npos) {
      add(line.substr(0, colon) + ";");
    } else {
      add(line);
    }
  }
  for (const char* suppressed : {"Accept:", "Expect:", "Content-Type:", "Proxy-Connection:"}) {
    add(suppressed);
  }
  return list;
}

// Host names curl would read as something else ("user@host", "h/x", "h?q")
// never reach it: such an exchange fails like an unknown host.
bool IsPlainHost(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!plain) return false;
  }
  return true;
}

struct SlistFree {
  void operator()(curl_slist* list) const { Curl().slist_free_all(list); }
};

// A secure exchange through a proxy: curl is sent to the proxy's address in
// place of the origin's (a connect-to entry) and given a socket on which the
// tunnel is already open, so it runs TLS with the origin over it as if
// connected directly. A refusal is kept as the reply.
struct TunnelRoute {
  const HttpExchange* exchange = nullptr;
  std::string authority;  // "host:port" of the origin
  std::chrono::steady_clock::time_point deadline;
  std::optional<TunnelAnswer> refusal;
  std::exception_ptr failure{};
};

curl_socket_t OpenTunnelSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
  auto* route = static_cast<TunnelRoute*>(user);
  if (purpose != CURLSOCKTYPE_IPCXN || route->refusal || route->failure) return CURL_SOCKET_BAD;
  const int fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd < 0) return CURL_SOCKET_BAD;
  try {
    TunnelAnswer answer =
        OpenTunnel(fd, &address->addr, address->addrlen, route->authority,
                   route->exchange->agent, route->exchange->limits, route->deadline);
    if (answer.open) return fd;
    if (answer.answered) route->refusal = std::move(answer);
  } catch (...) {
    route->failure = std::current_exception();
  }
  close(fd);
  return CURL_SOCKET_BAD;
}

int TunnelAlreadyConnected(void*, curl_socket_t, curlsocktype) {
  return CURL_SOCKOPT_ALREADY_CONNECTED;
}

// "host:port:proxyhost:proxyport": curl connects to the proxy for the origin.
std::string ConnectToEntry(const std::string& host, int port, std::string proxy) {
  if (const auto scheme = proxy.find("://"); scheme != std::string::npos) {
    proxy.erase(0, scheme + 3);
  }
  while (!proxy.empty() && proxy.back() == '/') proxy.pop_back();
  const auto colon = proxy.rfind(':');
  const bool hasPort = colon != std::string::npos && proxy.find(']', colon) == std::string::npos;
  return host + ":" + std::to_string(port) + ":" + (hasPort ? proxy : proxy + ":80");
}

}  // namespace

HttpFailure HttpFailureOf(int curlCode, long osError) {
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK:
      return HttpFailure::None;
    case CURLE_FAILED_INIT:
    case CURLE_URL_MALFORMAT:
      return HttpFailure::Unusable;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailure::NameNotFound;
    case CURLE_COULDNT_CONNECT:
      return osError == ECONNREFUSED ? HttpFailure::Refused : HttpFailure::Unreachable;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return HttpFailure::Tls;
    case CURLE_UNSUPPORTED_PROTOCOL:  // a reply that is no HTTP (an HTTP/0.9 one)
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return HttpFailure::Broken;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpFailure::Abandoned;
    default:
      return HttpFailure::Other;
  }
}

struct HttpClient::Handle {
  CURL* curl = nullptr;
  ~Handle() {
    if (curl != nullptr) Curl().easy_cleanup(curl);
  }
};

HttpClient::HttpClient() : handle_(std::make_unique<Handle>()) {
  if (EnsureCurlReady()) handle_->curl = Curl().easy_init();
}

HttpClient::~HttpClient() = default;

bool HttpClient::IsOpen() const { return handle_->curl != nullptr; }

HttpReply HttpClient::Exchange(const HttpExchange& exchange) {
  HttpReply reply;
  CURL* curl = handle_->curl;
  if (curl == nullptr) {
    reply.errorCode = CURLE_FAILED_INIT;
    reply.errorText = "no curl handle";
    reply.failure = HttpFailure::Unusable;
    return reply;
  }
  if (ExchangesAbandoned()) {
    reply.errorCode = CURLE_ABORTED_BY_CALLBACK;
    reply.errorText = "abandoned before it began";
    reply.failure = HttpFailure::Abandoned;
    return reply;
  }
  if (!IsPlainHost(exchange.host) || exchange.port < 1 || exchange.port > 65535) {
    reply.errorCode = CURLE_URL_MALFORMAT;
    reply.errorText = "unusable host or port";
    reply.failure = HttpFailure::Unusable;
    return reply;
  }
  // Every exchange starts from curl's defaults; open connections survive.
  Curl().easy_reset(curl);

  std::unique_ptr<curl_slist, SlistFree> headers(HeaderList(exchange.headerLines));
  Collector collector{.reply = &reply, .maxBody = exchange.limits.maxBodyBytes};
  char errorBuffer[CURL_ERROR_SIZE] = {};

  const std::string url = std::string(exchange.secure ? "https://" : "http://") + exchange.host +
                          ":" + std::to_string(exchange.port) + "/";
  Curl().easy_setopt(curl, CURLOPT_URL, url.c_str());
  Curl().easy_setopt(curl, CURLOPT_REQUEST_TARGET, exchange.target.c_str());
  Curl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  Curl().easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  Curl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  Curl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  Curl().easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

  // The verb goes out as given; the body, when there is one, with its exact
  // bytes and length.
  if (exchange.replyHasNoBody) {
    if (exchange.body) {
      collector.endAtHeaders = true;
    } else {
      Curl().easy_setopt(curl, CURLOPT_NOBODY, 1L);
    }
  }
  if (exchange.body) {
    Curl().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(exchange.body->size()));
    Curl().easy_setopt(curl, CURLOPT_POSTFIELDS, exchange.body->data());
  }
  Curl().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, exchange.verb.c_str());

  Curl().easy_setopt(curl, CURLOPT_USERAGENT,
                     exchange.agent.empty() ? nullptr : exchange.agent.c_str());
  Curl().easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  Curl().easy_setopt(curl, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);

  // Only the caller's proxy counts: an explicit (possibly empty) proxy and an
  // empty no-proxy list keep curl away from the environment variables.
  const bool tunnelled = exchange.secure && !exchange.proxy.empty();
  std::string proxy = tunnelled ? std::string() : exchange.proxy;
  if (!proxy.empty() && proxy.find("://") == std::string::npos) proxy = "http://" + proxy;
  Curl().easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
  // A proxy named without a port listens on 80, as for a tunnel.
  Curl().easy_setopt(curl, CURLOPT_PROXYPORT, 80L);
  Curl().easy_setopt(curl, CURLOPT_NOPROXY, "");
  TunnelRoute route;
  route.exchange = &exchange;
  route.authority = exchange.host + ":" + std::to_string(exchange.port);
  route.deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(exchange.limits.totalSeconds);
  std::unique_ptr<curl_slist, SlistFree> connectTo;
  if (tunnelled) {
    connectTo.reset(Curl().slist_append(
        nullptr, ConnectToEntry(exchange.host, exchange.port, exchange.proxy).c_str()));
    if (!connectTo) throw std::bad_alloc();
    Curl().easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo.get());
    Curl().easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &OpenTunnelSocket);
    Curl().easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &route);
    Curl().easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &TunnelAlreadyConnected);
  }

  // Lenient certificates unless asked otherwise: neither the peer nor the
  // host name is checked.
  const CertificateCheck& check = exchange.certificateCheck;
  Curl().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, check.verify ? 1L : 0L);
  Curl().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, check.verify ? 2L : 0L);
  if (check.verify && !check.authorityFile.empty()) {
    // That file's authorities alone: the system's folder of them is left out.
    Curl().easy_setopt(curl, CURLOPT_CAINFO, check.authorityFile.c_str());
    Curl().easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }

  Curl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, exchange.limits.connectSeconds);
  Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, exchange.limits.stallSeconds);
  Curl().easy_setopt(curl, CURLOPT_TIMEOUT, exchange.limits.totalSeconds);

  CURLSH* share = exchange.useCookieStore ? CookieStore::Instance().share() : nullptr;
  Curl().easy_setopt(curl, CURLOPT_SHARE, share);
  if (share != nullptr) {
    Curl().easy_setopt(curl, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing loaded
  }

  // A thread that may give up its exchanges is asked about it while the
  // exchange waits; any other leaves curl's progress reports off.
  if (AbandonCheckInForce()) {
    Curl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  }

  Curl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  Curl().easy_setopt(curl, CURLOPT_WRITEDATA, &collector);
  Curl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
  Curl().easy_setopt(curl, CURLOPT_HEADERDATA, &collector);

  CURLcode result = Curl().easy_perform(curl);
  if (collector.endedAtHeaders && result == CURLE_WRITE_ERROR) result = CURLE_OK;
  // The store must not stay attached past the exchange: the next one decides.
  // The cookie file list is dropped by hand: this curl's reset forgets it
  // without freeing it.
  if (share != nullptr) Curl().easy_setopt(curl, CURLOPT_COOKIEFILE, nullptr);
  Curl().easy_setopt(curl, CURLOPT_SHARE, nullptr);
  Curl().easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  if (collector.failure) std::rethrow_exception(collector.failure);
  if (route.failure) std::rethrow_exception(route.failure);

  if (route.refusal) {
    reply.received = true;
    reply.fromProxy = true;
    reply.status = route.refusal->status;
    reply.headerBlock = std::move(route.refusal->headerBlock);
    reply.headerBlockCut = route.refusal->headerBlockCut;
    reply.body = std::move(route.refusal->body);
    return reply;
  }
  reply.errorCode = static_cast<int>(result);
  if (result != CURLE_OK) {
    reply.errorText = errorBuffer[0] != '\0' ? errorBuffer : Curl().easy_strerror(result);
    long osError = 0;
    Curl().easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
    reply.failure = collector.bodyCut ? HttpFailure::TooLong : HttpFailureOf(result, osError);
  }
  long status = 0;
  Curl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  reply.status = status;
  // Interim (1xx) replies alone are no reply: the final one never came.
  reply.received = status > 0 && !collector.interim;
  if (!reply.received) reply.headerBlock.clear();
  return reply;
}

void ClearHttpCookieStore() {
  if (!EnsureCurlReady()) return;
  CURL* curl = Curl().easy_init();
  if (curl == nullptr) return;
  Curl().easy_setopt(curl, CURLOPT_SHARE, CookieStore::Instance().share());
  Curl().easy_setopt(curl, CURLOPT_COOKIELIST, "ALL");
  Curl().easy_setopt(curl, CURLOPT_SHARE, nullptr);
  Curl().easy_cleanup(curl);
}

}  // namespace cb::platform
