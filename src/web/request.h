// One complete HTTP or HTTPS exchange: header completion, cookies, proxy,
// redirects, and the reply body with its raw header block.
#pragma once

#include <optional>

#include "base/types.h"
#include "platform/http/http.h"

namespace cb {

// How a request ended, beside its body: for telling the user why nothing
// useful came back.
struct WebRequestEnding {
  bool received = false;   // the final reply's status line came
  long status = 0;         // its status
  bool fromProxy = false;  // the reply is a proxy's refusal of the tunnel
  // Why the last exchange brought no whole reply (None when it ran to its
  // end), and the HTTP library's own words for it.
  platform::HttpFailure failure = platform::HttpFailure::None;
  Text failureText;
  Text host;  // the host the last exchange went to (lower case; empty when none)
};

// The arguments of RequestWebPage after the URL. Fields marked in/out or out
// are written back; on the early failures (no session, no connection, no
// request) none of them is touched but `ending`.
struct WebRequestOptions {
  // Index into GET, POST, HEAD, PUT, OPTIONS, DELETE, TRACE, CONNECT; any
  // other value means GET.
  int method = 0;
  // Body text, sent when postBytes is empty and the method is not GET.
  Text postText;
  // in/out: cookies to send. Supplied (even empty) means the process cookie
  // store is neither read nor written; absent means it is both. Receives the
  // merged cookies when autoMergeCookies runs.
  std::optional<Text> submitCookies;
  // out: the cookies the reply set, "; "-separated (merged when autoMergeCookies runs).
  Text returnCookies;
  // in/out: the caller's header lines, "\r\n"-separated; on return the exact
  // completed block that was sent.
  Text extraHeaders;
  // out: the final reply's status line and headers, each line ending "\r\n";
  // empty when no reply came or its block was 5000 bytes or more.
  Text returnHeaders;
  bool noRedirect = false;
  // in/out: body bytes, ahead of postText; replaced by postText's bytes when
  // empty and the method is not GET.
  Bytes postBytes;
  // Windows-style proxy list ("px:80", "http=px:80;https=py:81"); empty: direct.
  // The URL's scheme picks the setting for the whole call: a secure URL keeps
  // the list, a plain one only its http proxy, and redirects follow that.
  // A proxy's refusal of a tunnel is the reply (returnHeaders and body).
  Text proxy;
  // Merge submitCookies with the reply's cookies (only when submitCookies is supplied).
  bool autoMergeCookies = true;
  // Add the Accept, Referer, Accept-Language and (POST) Content-Type lines that are missing.
  bool completeHeaders = true;
  // Upper-case the first letter of each word of the header names.
  bool normalizeHeaderCase = true;
  // Check the server's certificate; off by default, so that a request is
  // lenient about certificates unless asked.
  platform::CertificateCheck certificateCheck;
  // out: how the request ended, written on every return.
  WebRequestEnding ending;
};

// Performs the exchange for `url` and returns the reply body (of any status);
// empty when the request cannot be made or the reply does not come. Redirects
// are followed unless noRedirect. Never throws (memory exhaustion aside).
Bytes RequestWebPage(const Text& url, WebRequestOptions& options);
Bytes RequestWebPage(const Text& url, WebRequestOptions&& options = {});

// RequestWebPage with other limits than the defaults: 60 s to connect, 30 s
// without data, 120 s for the whole exchange with its redirects, a body of
// at most 64 MiB (a longer body is cut there, as a broken read cuts it).
Bytes RequestWebPageWithLimits(const Text& url, WebRequestOptions& options,
                               const platform::HttpLimits& limits);

}  // namespace cb
