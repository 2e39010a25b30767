// Redirects on arbitrary bytes: the Location is the trimmed value of the
// first line a plain reading calls "Location"; a resolved location carries
// no fragment and no "." or ".." path segment, keeps an absolute location's
// scheme and authority and a relative one's base authority, keeps the
// location's query, and resolves to itself again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/letter_case.h"
#include "text/spaces.h"
#include "web/redirect.h"

namespace {

using cb::fuzz::Check;

// A byte from 0x80 up starts a two-byte character, so the scan skips the byte after it. The step
// may pass the end, and the callers' bounds stop it there.
std::size_t Step(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]) >= 0x80 ? 2 : 1;
}

// A separate reading of the Location rule: lines split at "\r\n" found only at character starts,
// the name before the first ':' trimmed and compared without case, and the first match's value
// trimmed.
std::string PlainLocation(std::string_view headers) {
  std::size_t lineStart = 0;
  while (lineStart < headers.size()) {
    std::size_t lineEnd = std::string_view::npos;
    // In "\xA1\r\nX" the "\r" is the second byte of a character, so the scan lands on "\n" and
    // finds no break.
    for (std::size_t at = lineStart; at < headers.size(); at += Step(headers, at)) {
      if (headers.substr(at, 2) == "\r\n") {
        lineEnd = at;
        break;
      }
    }
    // When no break is found, npos less the start still takes the rest of the block.
    const std::string_view line = headers.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd == std::string_view::npos ? headers.size() : lineEnd + 2;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const cb::Text name = cb::TextLower(cb::TextTrim(cb::Text(line.substr(0, colon))));
    if (name.view() == "location") return cb::TextTrim(cb::Text(line.substr(colon + 1))).bytes();
  }
  // No Location line gives an empty value.
  return {};
}

bool SchemeByte(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// The length of "scheme://" at the start, or 0.
std::size_t SchemeAndSlashes(std::string_view url) {
  // Only the first "://" is looked at. An empty scheme, or any byte before it that a scheme may
  // not hold, gives 0.
  const std::size_t colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return 0;
  for (std::size_t i = 0; i < colon; ++i)
    if (!SchemeByte(url[i], i == 0)) return 0;
  return colon + 3;
}

std::string_view Authority(std::string_view url) {
  const std::size_t start = SchemeAndSlashes(url);
  if (start == 0) return {};
  const std::string_view rest = url.substr(start);
  return rest.substr(0, rest.find_first_of("/?#"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cb;
  FuzzedDataProvider input(data, size);
  const Text headers(input.ConsumeRandomLengthString(200));
  const Text base(input.ConsumeRandomLengthString(100));
  const Text location(input.ConsumeRemainingBytesAsString());

  Check(RedirectLocation(headers).view() == PlainLocation(headers.view()),
        "the first Location line's value");

  const Text resolved = ResolveLocation(base, location);
  Check(resolved.empty() == location.empty(), "empty only for an empty location");
  if (resolved.empty()) return 0;
  const std::string_view url = resolved.view();
  Check(url.find('#') == std::string_view::npos, "no fragment");
  // A location with a scheme must keep one. A relative one may stay relative when the base has
  // none.
  Check(SchemeAndSlashes(url) > 0 || SchemeAndSlashes(location.view()) == 0,
        "a scheme and an authority");
  const std::size_t afterAuthority = SchemeAndSlashes(url) + Authority(url).size();
  // The path runs from the authority's end to the first '?'. The min keeps the length from
  // wrapping, and without a '?' the rest is taken.
  const std::string_view path = url.substr(afterAuthority, url.find('?') - std::min(url.find('?'), afterAuthority));
  // "/a/./b" splits into "", "a", "." and "b", and fails at ".".
  for (std::size_t at = 0; at < path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(at, end - at);
    Check(segment != "." && segment != "..", "no dot segment");
    at = end + 1;
  }
  // The location's fragment is cut off first, since the resolved form holds none.
  const std::string_view withoutFragment = location.view().substr(0, location.view().find('#'));
  // For a location "x?q=1#f" the resolved text must end "?q=1".
  if (const std::size_t query = withoutFragment.find('?'); query != std::string_view::npos)
    Check(url.ends_with(withoutFragment.substr(query)), "the location's query kept");
  if (SchemeAndSlashes(withoutFragment) > 0) {
    Check(Authority(url) == Authority(withoutFragment), "an absolute location's authority");
  } else if (!withoutFragment.starts_with("//") && SchemeAndSlashes(base.view()) > 0 &&
             withoutFragment.find(':') == std::string_view::npos) {
    // Reached only when the location is not scheme-relative, holds no ':' that could read as a
    // scheme, and the base has a scheme.
    Check(Authority(url) == Authority(base.view()), "a relative location keeps the base's authority");
  }
  Check(ResolveLocation(base, resolved) == resolved, "a resolved location resolves to itself");
  // The resolved text must also stand unchanged against an unrelated base.
  Check(ResolveLocation(Text("http://elsewhere/x/y"), resolved) == resolved,
        "against any base");
  return 0;
}
