// Service addresses on arbitrary bytes: an address that passes its check
// gives the host, port and path a plain reading of "scheme://host[:port]
// [/path]" gives, and the same the request's own URL reading gives; one that
// fails has a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/letter_case.h"
#include "web/service_address.h"
#include "web/url.h"

namespace {

using cb::fuzz::Check;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cb;
  const Text url(std::string_view(reinterpret_cast<const char*>(data), size));
  const ServiceAddressReading reading = ReadServiceAddress(url);
  Check(reading.address.has_value() == reading.problem.empty(), "an address or a reason");
  if (!reading.address) return 0;
  const ServiceAddress& address = *reading.address;

  const std::string_view text = url.view();
  const bool secure = Lower(text.substr(0, 8)) == "https://";
  Check(secure || Lower(text.substr(0, 7)) == "http://", "a web scheme");
  const std::string_view rest = text.substr(secure ? 8 : 7);
  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  const std::size_t colon = authority.find(':');
  const int port = colon == std::string_view::npos ? (secure ? 443 : 80)
                                                   : std::stoi(std::string(authority.substr(colon + 1)));
  Check(address.secure == secure, "secure as the scheme says");
  Check(address.host.view() == Lower(authority.substr(0, colon)), "the host a plain reading gives");
  Check(address.port == port, "the port a plain reading gives");
  Check(address.path.view() == (slash == std::string_view::npos ? "/" : rest.substr(slash)),
        "the path a plain reading gives");

  // The request's own reading (RequestWebPage takes these three).
  Check(UrlHost(url) == address.host, "the request's host");
  const int requestPort = UrlPort(url);
  Check((requestPort == 0 ? (secure ? 443 : 80) : requestPort) == address.port, "the request's port");
  Check(UrlPath(url) == address.path, "the request's path");
  return 0;
}
