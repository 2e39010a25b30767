/*
 * Trims and removes ASCII and full-width spaces, walking the text one character at a time so that
 * 0xA1 0xA1 counts as a space only when it starts on a character boundary. A byte that
 * char_walk::IsLeadByte accepts consumes the byte after it as well. A lead byte in the last
 * position dangles and is dropped.
 */
#include "text/spaces.h"

#include <string>
#include <string_view>

#include "text/char_walk.h"

namespace cb {
namespace {

constexpr char kFullWidthSpaceByte = '\xA1';

// Requires both bytes to be present, so a lone 0xA1 at the end is never taken as a space.
bool IsFullWidthSpaceAt(std::string_view s, std::size_t p) {
  return p + 1 < s.size() && s[p] == kFullWidthSpaceByte && s[p + 1] == kFullWidthSpaceByte;
}

}  // namespace

Text TextTrim(const Text& text) {
  const std::string_view s = text.view();
  std::size_t begin = 0;
  while (begin < s.size()) {
    if (s[begin] == ' ') {
      ++begin;
    } else if (IsFullWidthSpaceAt(s, begin)) {
      begin += 2;
    } else {
      break;
    }
  }
  // keepEnd marks the byte after the last non-space character. Trailing spaces are passed over
  // without moving it, so they fall outside the result.
  std::size_t keepEnd = begin;
  for (std::size_t p = begin; p < s.size();) {
    if (s[p] == ' ') {
      ++p;
    } else if (!char_walk::IsLeadByte(s[p])) {
      keepEnd = ++p;
    } else if (p + 1 == s.size()) {
      // Only the dangling byte goes; the spaces before it stay.
      keepEnd = p;
      break;
    } else {
      const bool space = IsFullWidthSpaceAt(s, p);
      p += 2;
      if (!space) keepEnd = p;
    }
  }
  return Text(s.substr(begin, keepEnd - begin));
}

Text TextRemoveSpaces(const Text& text) {
  const std::string_view s = text.view();
  std::string out;
  out.reserve(s.size());
  for (std::size_t p = 0; p < s.size();) {
    if (s[p] == ' ') {
      ++p;
    } else if (!char_walk::IsLeadByte(s[p])) {
      out.push_back(s[p++]);
    } else if (p + 1 == s.size()) {
      break;  // a dangling byte is left out
    } else {
      if (!IsFullWidthSpaceAt(s, p)) out.append(s.substr(p, 2));
      p += 2;
    }
  }
  return Text(std::move(out));
}

Text TextOfSpaces(int count) {
  if (count <= 0) return Text();
  return Text(std::string(static_cast<std::size_t>(count), ' '));
}

}  // namespace cb
