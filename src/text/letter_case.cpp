#include "text/letter_case.h"

#include <string>

#include "text/char_walk.h"

namespace cb {
namespace {

// Walks whole characters so that a second byte in A-Z or a-z keeps its value.
template <char kFrom, char kTo>
Text ChangeCase(const Text& text) {
  std::string out(text.bytes());
  for (std::size_t p = 0; p < out.size();) {
    if (char_walk::IsLeadByte(out[p])) {
      p += 2;
      continue;
    }
    if (out[p] >= kFrom && out[p] <= static_cast<char>(kFrom + 25)) {
      out[p] = static_cast<char>(out[p] - kFrom + kTo);
    }
    ++p;
  }
  return Text(std::move(out));
}

}  // namespace

Text TextUpper(const Text& text) { return ChangeCase<'a', 'A'>(text); }

Text TextLower(const Text& text) { return ChangeCase<'A', 'a'>(text); }

}  // namespace cb
