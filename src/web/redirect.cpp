/*
 * Finds a reply's Location header and resolves it against the requested URL. ResolveLocation cuts
 * fragments from both URLs and splits the base into scheme, authority, path and query. It then
 * picks a case by the reference's form. The helpers split the authority and remove dot segments
 * from paths, leaving queries untouched.
 */
#include "web/redirect.h"

#include <string>
#include <string_view>
#include <vector>

#include "text/letter_case.h"
#include "text/spaces.h"
#include "text/split.h"
#include "text/text_between.h"

namespace cb {
namespace {

// A scheme's first character must be a letter; later ones may also be digits, '+', '-' or '.'.
bool IsSchemeChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// The length of a leading "scheme:" (colon included), or 0.
std::size_t SchemeLength(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ':') return i > 0 ? i + 1 : 0;
    if (!IsSchemeChar(text[i], i == 0)) return 0;
  }
  return 0;
}

// The path with "." and ".." segments worked out (RFC 3986, 5.2.4).
std::string WithoutDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  std::size_t start = path.empty() || path[0] != '/' ? 0 : 1;
  bool endsInDirectory = false;
  // The inclusive bound turns a trailing '/' into a final empty segment, which keeps that slash:
  // "a/" gives "a/".
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    std::string_view segment = path.substr(start, end == std::string_view::npos ? end : end - start);
    endsInDirectory = false;
    if (segment == ".") {
      endsInDirectory = true;
    } else if (segment == "..") {
      // A ".." above the root is dropped: "/../c" gives "/c".
      if (!kept.empty()) kept.pop_back();
      endsInDirectory = true;
    } else {
      kept.push_back(segment);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::string result = path.empty() || path[0] != '/' ? "" : "/";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result += '/';
    result += kept[i];
  }
  // A path ending in "." or ".." still names a directory: "/a/b/.." gives "/a/".
  if (endsInDirectory && !result.empty() && result.back() != '/') result += '/';
  return result;
}

std::string_view WithoutFragment(std::string_view text) { return text.substr(0, text.find('#')); }

// The path part of a reference, made free of dot segments; query kept.
std::string NormalisedReference(std::string_view reference) {
  std::size_t queryStart = reference.find('?');
  std::string result = WithoutDotSegments(reference.substr(0, queryStart));
  // The query goes on untouched: "/a/../b?x=../y" gives "/b?x=../y".
  if (queryStart != std::string_view::npos) result += reference.substr(queryStart);
  return result;
}

// What follows a scheme's ":": "//" and the authority kept as they are, the
// path freed of dot segments, the query kept.
std::string WithAuthorityNormalised(std::string_view afterScheme) {
  std::size_t pathStart = 0;
  if (afterScheme.substr(0, 2) == "//") {
    // The authority ends at the first '/' or '?' after "//", or at the end, since min turns npos
    // into the size: "//o/p/../q" gives "//o/q".
    pathStart = std::min(afterScheme.find_first_of("/?", 2), afterScheme.size());
  }
  return std::string(afterScheme.substr(0, pathStart)) +
         NormalisedReference(afterScheme.substr(pathStart));
}

}  // namespace

Text RedirectLocation(const Text& replyHeaders) {
  const TextList lines = TextSplit(replyHeaders, Text("\r\n"));
  for (const Text& line : lines.items()) {
    const std::size_t colon = line.view().find(':');
    if (colon == std::string_view::npos) continue;
    // The name before the first colon is trimmed and lower-cased. Lines without a colon, such as
    // the status line, are skipped, and the first match wins.
    if (TextLower(TextTrim(Text(line.view().substr(0, colon)))) == Text("location")) {
      return TextTrim(Text(line.view().substr(colon + 1)));
    }
  }
  return Text();
}

Text ResolveLocation(const Text& base, const Text& location) {
  const std::string_view reference = WithoutFragment(location.view());
  // A fragment-only location such as "#f" is not empty here and resolves to the base below.
  if (location.empty()) return Text();
  if (const std::size_t length = SchemeLength(reference); length > 0) {
    return Text(std::string(reference.substr(0, length)) +
                WithAuthorityNormalised(reference.substr(length)));
  }

  std::string_view rest = WithoutFragment(base.view());
  std::string scheme = "http:";
  // A base's scheme counts only when "//" follows it; otherwise "http:" is used, so "h/a" reads as
  // authority "h" with path "/a".
  if (std::size_t length = SchemeLength(rest); length > 0 && rest.substr(length, 2) == "//") {
    scheme = std::string(rest.substr(0, length));
    rest.remove_prefix(length + 2);
  } else if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
  }
  const std::size_t authorityEnd = rest.find_first_of("/?");
  const std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view pathAndQuery =
      authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  const std::string_view path = pathAndQuery.substr(0, pathAndQuery.find('?'));
  const std::string origin = scheme + "//" + std::string(authority);

  if (reference.substr(0, 2) == "//") return Text(scheme + WithAuthorityNormalised(reference));
  // The base's path counts as a browser reads it, dot segments worked out.
  if (reference.empty()) return Text(origin + NormalisedReference(pathAndQuery));
  if (reference[0] == '/') return Text(origin + NormalisedReference(reference));
  if (reference[0] == '?') {
    return Text(origin + (path.empty() ? std::string("/") : WithoutDotSegments(path)) +
                std::string(reference));
  }
  // A non-empty path here always starts with '/', and the directory runs to its last '/': "/a/b"
  // with "c" gives "/a/c".
  std::string directory = path.empty() ? "/" : std::string(path.substr(0, path.rfind('/') + 1));
  return Text(origin + NormalisedReference(directory + std::string(reference)));
}

}  // namespace cb
