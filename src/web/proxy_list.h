// Choosing the proxy for a request from a Windows-style proxy list.
#pragma once

#include "base/types.h"

namespace cb {

// The "host:port" of the proxy a request uses, from a list of entries
// separated by ";" or spaces, each "scheme=server" or a bare "server": the
// entry for the request's scheme ("https" when `secure`, else "http"), else
// the first bare entry, else none (empty). A server without a port gets ":80";
// a leading "http://" and a trailing "/" are dropped.
Text ProxyForUrl(const Text& proxyList, bool secure);

// The proxy list a request's session is opened with, for the whole call and
// every redirect it follows: empty for no proxy; for a secure first URL the
// caller's list as it is; for a plain one only the proxy that list names for
// http, as "http=server", so that a redirect to https goes direct.
Text SessionProxyList(const Text& proxyList, bool secure);

}  // namespace cb
