// A translation service's address, read once for both its check and the
// requests made to it.
#pragma once

#include <optional>

#include "base/types.h"

namespace cb {

// Where requests to an address go, exactly as RequestWebPage reads the URL.
struct ServiceAddress {
  bool secure = false;
  Text host;  // lower case, without the port
  int port = 0;
  Text path;  // with the query, beginning with "/"

  friend bool operator==(const ServiceAddress&, const ServiceAddress&) = default;
};

struct ServiceAddressReading {
  std::optional<ServiceAddress> address;  // set when usable
  Text problem;  // otherwise one line in Chinese (936) the user can act on
};

// The address when a request to it reaches what the URL means: "http://" or
// "https://" (any letter case), a host of letters, digits, "-", "." and "_",
// an optional port 1..65535, and a path with an optional query. Refused with
// a reason: no scheme, an empty host, a user part ("user@"), a query or
// fragment right after the host (write "/" before "?"), a fragment anywhere
// (it would be sent), a bracketed IPv6 literal (not reachable yet), a port
// that is not a number in range, spaces or control bytes.
ServiceAddressReading ReadServiceAddress(const Text& url);

}  // namespace cb
