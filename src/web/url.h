// Taking a URL apart for a request: host, port and path with query. A URL
// without a scheme is read as "http://".
#pragma once

#include "base/types.h"

namespace cb {

// The host in lower case: the text after the scheme up to the next "/" (so a
// "?" or "#" before any "/" stays in it), with ":port" only when `keepPort`.
// A scheme-less URL that holds "http://" somewhere takes the host after it.
Text UrlHost(const Text& url, bool keepPort = false);

// The number after the last ":" of the host (the empty text gives 0); without
// one, 443 when `url` begins with "https" in any case, otherwise 80.
int UrlPort(const Text& url);

// Path, query and fragment from the first "/" after the host, in the letter
// case of `url`; "/" when no "/" follows the host.
Text UrlPath(const Text& url);

}  // namespace cb
