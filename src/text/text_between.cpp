#include "text/text_between.h"

#include <string_view>

#include "text/find.h"
#include "text/replace.h"
#include "text/slice.h"

namespace cb {

namespace {

// "#引号" in code page 936: callers write a double quote inside a marker this way.
Text QuoteMarkerWord() { return Text(std::string_view("#\xD2\xFD\xBA\xC5")); }

Text WithQuotes(const Text& marker) {
  return TextReplace(marker, QuoteMarkerWord(), Text("\""), std::nullopt, std::nullopt, true);
}

}  // namespace

Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker,
                 int startPosition, bool ignoreCase) {
  const Text start = WithQuotes(startMarker);
  const Text end = WithQuotes(endMarker);
  const int found = TextFind(text, start, startPosition, ignoreCase);
  if (found == -1) return Text();
  const int contentStart = found + TextLength(start);
  const int endFound = TextFind(text, end, contentStart, ignoreCase);
  if (endFound == -1) return Text();
  // An empty end marker is "found" at position 1, before the content: empty.
  return TextMid(text, contentStart, endFound - contentStart);
}

Text TextLeftOf(const Text& text, const Text& marker, int startPosition, bool ignoreCase) {
  const int found = TextFind(text, marker, startPosition < 1 ? 1 : startPosition, ignoreCase);
  if (found == -1) return Text();
  return TextLeft(text, found - 1);
}

}  // namespace cb
