#include "web/header_text.h"

#include <string>

#include "base/concat.h"
#include "text/find.h"
#include "text/letter_case.h"
#include "text/slice.h"
#include "text/spaces.h"
#include "text/split.h"

namespace cb {

namespace {

// Each "-"-separated word capitalised. Splitting drops a trailing empty
// piece, so the bytes the rejoined pieces do not reach (a trailing "-") are
// copied back: only first letters may change.
Text NormalizeName(const Text& name) {
  if (TextFind(name, Text("-")) == -1) return CapitalizeFirst(name);
  std::string joined;
  bool first = true;
  const TextList words = TextSplit(name, Text("-"));
  for (const Text& word : words.items()) {
    if (!first) joined += '-';
    first = false;
    joined += CapitalizeFirst(word).view();
  }
  Text rejoined(std::move(joined));
  return TextConcat(rejoined, TextRight(name, TextLength(name) - TextLength(rejoined)));
}

}  // namespace

Text HeaderValue(const Text& text) {
  const int colon = TextFind(text, Text(":"));
  if (colon == -1) return Text();
  return TextTrim(TextRight(text, TextLength(text) - colon));
}

Text NormalizeHeaderNames(const Text& headers) {
  std::string out;
  const TextList lines = TextSplit(headers, Text("\r\n"));
  for (const Text& line : lines.items()) {
    const int colon = TextFind(line, Text(":"));
    if (colon == -1) continue;
    if (!out.empty()) out += "\r\n";
    out += NormalizeName(TextLeft(line, colon - 1)).view();
    out += TextRight(line, TextLength(line) - colon + 1).view();
  }
  return Text(std::move(out));
}

Text CapitalizeFirst(const Text& text) {
  return TextConcat(TextUpper(TextLeft(text, 1)), TextMid(text, 2, TextLength(text)));
}

}  // namespace cb
