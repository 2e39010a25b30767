// Compares the character-stepping text operations with their plain
// character-walking versions on arbitrary bytes, and runs the byte-counting
// ones under the sanitizers.
//
// Input: a flags byte (bit 0 the case flag, bit 1 a start position given,
// bit 2 a count given), a start and a count of two bytes each (signed, high
// byte first; 0x7FFF and 0x8000 stand for the largest and smallest
// integers), then the text, the sought text and the replacement separated by
// zero bytes. Two bytes reach positions past 127 in long texts.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "testing/text_reference.h"
#include "text/char_code.h"
#include "text/compare.h"
#include "text/slice.h"

namespace {

using cb::fuzz::Check;

int SignedArgument(const std::uint8_t* bytes) {
  const int value = bytes[0] << 8 | bytes[1];
  if (value == 0x7FFF) return INT_MAX;
  if (value == 0x8000) return INT_MIN;
  return static_cast<std::int16_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = 5;
  if (size < kHead) return 0;
  const std::uint8_t flags = data[0];
  cb::text_reference::Case c;
  c.flag = (flags & 1) != 0;
  if (flags & 2) c.start = SignedArgument(data + 1);
  if (flags & 4) c.count = SignedArgument(data + 3);

  std::string_view rest(reinterpret_cast<const char*>(data) + kHead, size - kHead);
  std::string* fields[] = {&c.text, &c.sought, &c.replacement};
  for (std::string* field : fields) {
    const std::size_t zero = rest.find('\0');
    *field = std::string(rest.substr(0, zero));
    rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
  }

  const std::string problem = cb::text_reference::Disagreement(c);
  Check(problem.empty(), problem.c_str());

  const cb::Text text(c.text);
  const int start = c.start.value_or(1);
  const int count = c.count.value_or(INT_MAX);
  const std::size_t mid = cb::TextMid(text, start, count).size();
  const std::size_t left = cb::TextLeft(text, count).size();
  const std::size_t right = cb::TextRight(text, count).size();
  Check(mid <= text.size() && left <= text.size() && right <= text.size(), "slices within the text");
  (void)cb::TextCharCode(text, c.start);
  Check(cb::TextCompare(text, cb::Text(c.sought)) == -cb::TextCompare(cb::Text(c.sought), text),
        "comparison is antisymmetric");
  return 0;
}
