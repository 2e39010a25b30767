#include "web/cookie_text.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "text/find.h"
#include "text/list.h"
#include "text/slice.h"
#include "text/spaces.h"
#include "text/split.h"

namespace cb {

namespace {

// Each item once in first-seen order, each kept one followed by the
// separator, which is then taken off the end once.
Text JoinFirstOccurrences(const std::vector<std::string_view>& items, std::string_view separator) {
  std::unordered_set<std::string_view> seen;
  std::string out;
  for (std::string_view item : items) {
    if (!seen.insert(item).second) continue;
    out += item;
    out += separator;
  }
  out.resize(out.size() - std::min(out.size(), separator.size()));
  return Text(std::move(out));
}

// The characters of a text for duplicate removal: a byte from 0x81 up takes
// the next byte with it (when there is one), and "\r\n" is one item.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t width = 1;
    if (byte >= 0x81 || (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) width = 2;
    width = std::min(width, text.size() - i);
    out.push_back(text.substr(i, width));
    i += width;
  }
  return out;
}

}  // namespace

Text MergeCookies(Text& oldCookies, Text& newCookies) {
  oldCookies = TextRemoveSpaces(oldCookies);
  newCookies = TextRemoveSpaces(newCookies);

  // New items first, so they win; an old item only fills a name not yet there.
  TextList working = TextSplit(newCookies, Text(";"));
  std::unordered_set<std::string> names;
  for (const Text& item : working.items()) names.insert(CookieName(item).bytes());
  const TextList oldItems = TextSplit(oldCookies, Text(";"));
  for (const Text& item : oldItems.items()) {
    if (names.insert(CookieName(item).bytes()).second) ListAppend(working, item);
  }

  std::string joined;
  for (const Text& item : working.items()) {
    if (TextRight(item, 8) == Text("=deleted")) continue;
    joined += item.view();
    joined += "; ";
  }
  const Text merged(std::move(joined));
  oldCookies = RemoveDuplicateItems(TextLeft(merged, TextLength(merged) - 2), Text("; "), true);
  return oldCookies;
}

Text CookieName(const Text& item) {
  const int equals = TextFind(item, Text("="));
  return TextTrim(equals == -1 ? item : TextLeft(item, equals - 1));
}

Text RemoveDuplicateItems(const Text& text, const Text& separator, bool splitBySeparator) {
  if (!splitBySeparator) return JoinFirstOccurrences(Characters(text.view()), separator.view());
  const TextList pieces = TextSplit(text, separator);
  std::vector<std::string_view> items;
  items.reserve(pieces.size());
  for (const Text& piece : pieces.items()) items.push_back(piece.view());
  return JoinFirstOccurrences(items, separator.view());
}

}  // namespace cb
