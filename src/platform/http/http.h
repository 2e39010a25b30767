// One synchronous HTTP/1.1 exchange over libcurl. The layer moves bytes only:
// what to send (verb, target, header lines, body, proxy) is decided by the
// caller, and the reply comes back as the raw header lines and body. It never
// follows redirects, verifies certificates only when asked, never reads the
// proxy environment variables and never writes anything to disk.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cb::platform {

// How long an exchange may take to connect and how long it may go without
// receiving a byte before it is abandoned (no retry follows). A server that
// sends forever, or trickles a byte now and then, must not hold the caller
// for good: the whole exchange is abandoned after `totalSeconds`, and the
// body stops growing at `maxBodyBytes`; either ends the body as a broken
// read does, with what arrived until then.
struct HttpLimits {
  long connectSeconds = 60;
  long stallSeconds = 30;
  long totalSeconds = 120;
  std::size_t maxBodyBytes = std::size_t{64} << 20;
};

// Whether the server's certificate is checked. Off, the exchange is lenient:
// neither the chain nor the host name is looked at. On, both are checked
// against the system's store of authorities, or against the authorities of
// `authorityFile` (PEM) alone when it is named.
struct CertificateCheck {
  bool verify = false;
  std::string authorityFile;
};

// Why an exchange brought no (whole) reply, by the kind of thing that went wrong.
enum class HttpFailure {
  None,          // the exchange ran to its end
  Unusable,      // no library handle, or a host or port that cannot be asked for
  NameNotFound,  // the host's (or the proxy's) name did not resolve
  Refused,       // nothing listens there: the connection was refused
  Unreachable,   // the connection could not be made for another reason
  Tls,           // the TLS handshake or the certificate check failed
  TimedOut,      // a time limit of HttpLimits ran out
  Broken,        // the connection broke off, or the server sent nothing or no HTTP
  TooLong,       // the body reached HttpLimits::maxBodyBytes
  Abandoned,     // the thread gave its exchanges up (abandon.h)
  Other,
};

// The kind of a curl result; `osError` is the errno of the failed connect
// (it tells a refused connection from others). None for CURLE_OK.
HttpFailure HttpFailureOf(int curlCode, long osError);

struct HttpExchange {
  std::string verb;  // sent as it is: "GET", "POST", "HEAD", ...
  // Where to connect. A host other than letters, digits, "-", "." and "_"
  // (or a port outside 1..65535) fails the exchange without sending it.
  bool secure = false;
  std::string host;
  int port = 80;
  std::string target;  // request target, sent unchanged (no encoding, no checks)
  std::string agent;   // User-Agent value; empty sends none
  // Header lines "Name: value", sent in this order and letter case after Host
  // and User-Agent. A line "Name:" with an empty value is sent as it is; a
  // line without ":" is not sent. A line of a name suppresses the library's
  // own header of that name (Accept, Expect, Content-Type, ...).
  std::vector<std::string> headerLines;
  // Sent with a Content-Length line when present (an empty body included).
  std::optional<std::string> body;
  bool replyHasNoBody = false;  // HEAD: the reply carries no body whatever it announces
  // "host:port" of an HTTP proxy; empty: direct. A plain exchange goes to
  // the proxy with the target as given; a secure one through a tunnel.
  std::string proxy;
  // Read and write the process-wide in-memory cookie store; when false no
  // cookie is taken from it or put into it.
  bool useCookieStore = false;
  HttpLimits limits;
  CertificateCheck certificateCheck;
};

struct HttpReply {
  // False when no reply status line arrived (connection, TLS or send failure).
  bool received = false;
  long status = 0;
  // The final response's header lines exactly as received (status line first,
  // each with its own line ending), without the closing empty line. Earlier
  // (1xx) responses and a proxy's consent to a tunnel are not included.
  std::string headerBlock;
  bool headerBlockCut = false;  // longer than kMaxHeaderBlock: only its start is kept
  std::string body;             // as much as arrived, even when the exchange broke off
  // The proxy refused the tunnel: its own answer (status, headers, body) is
  // the reply, and the origin was never reached.
  bool fromProxy = false;
  int errorCode = 0;            // 0 or the CURLcode that ended the exchange
  std::string errorText;        // curl's own words for it (its error buffer)
  HttpFailure failure = HttpFailure::None;  // the kind of errorCode

  static constexpr std::size_t kMaxHeaderBlock = 64 * 1024;
};

// A client for the exchanges of one request (a redirect chain): it may keep a
// connection open between them. Not to be shared between threads.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // False when the library could not make a handle; Exchange then fails.
  bool IsOpen() const;

  // Sends one request and reads its whole reply; never throws except
  // std::bad_alloc when memory runs out while storing the reply.
  HttpReply Exchange(const HttpExchange& exchange);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// Forgets every cookie of the process-wide store (tests start from a clean one).
void ClearHttpCookieStore();

}  // namespace cb::platform
