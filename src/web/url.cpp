#include "web/url.h"

#include "base/concat.h"
#include "text/find.h"
#include "text/letter_case.h"
#include "text/number_text.h"
#include "text/slice.h"
#include "text/text_between.h"

namespace cb {

namespace {

struct HostPlace {
  Text host;          // lower case, port included
  int position = 1;   // where the host begins in the original URL
};

// The host with its port and where it stands in the URL. The lower-cased copy
// keeps every byte position of the URL (only ASCII letters change and "/" is
// appended at the end), so positions found in it hold for the URL itself.
HostPlace LocateHost(const Text& url) {
  Text copy = TextLower(url);
  if (TextRight(copy, 1) != Text("/")) copy = TextConcat(copy, "/");
  if (TextLeft(copy, 8) == Text("https://")) {
    return {TextBetween(copy, Text("https://"), Text("/")), 9};
  }
  const int scheme = TextFind(copy, Text("http://"));
  if (scheme == -1) {
    // No scheme anywhere: read as "http://" + URL, so the host starts at byte 1.
    return {TextBetween(TextConcat("http://", copy), Text("http://"), Text("/")), 1};
  }
  return {TextBetween(copy, Text("http://"), Text("/")), scheme + 7};
}

Text WithoutPort(const Text& host) {
  const int colon = TextFind(host, Text(":"));
  return colon == -1 ? host : TextLeft(host, colon - 1);
}

}  // namespace

Text UrlHost(const Text& url, bool keepPort) {
  Text host = LocateHost(url).host;
  return keepPort ? host : WithoutPort(host);
}

int UrlPort(const Text& url) {
  const Text host = UrlHost(url, true);
  const int colon = TextFindBackward(host, Text(":"));
  if (colon != -1) return TextToInteger(TextRight(host, TextLength(host) - colon));
  return TextLeft(TextLower(url), 5) == Text("https") ? 443 : 80;
}

Text UrlPath(const Text& url) {
  const HostPlace place = LocateHost(url);
  const int hostEnd = place.position + TextLength(WithoutPort(place.host));
  const int slash = TextFind(url, Text("/"), hostEnd);
  if (slash == -1) return Text("/");
  return TextRight(url, TextLength(url) - slash + 1);
}

}  // namespace cb
