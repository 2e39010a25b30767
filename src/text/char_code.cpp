/*
 * Maps bytes to character codes and back; high bytes are read as negative values, and a code whose
 * low byte is zero gives the empty text.
 */
#include "text/char_code.h"

#include <string>

namespace cb {

int TextCharCode(const Text& text, std::optional<int> position) {
  const int at = position.value_or(1);
  if (at < 1 || static_cast<std::size_t>(at) > text.size()) return 0;
  return static_cast<signed char>(text.at(static_cast<std::size_t>(at) - 1));
}

Text TextFromCharCode(int code) {
  // Only the low byte counts: 256 + 66 gives 'B', and -80 gives the byte 0xB0.
  const auto byte = static_cast<unsigned char>(code & 0xFF);
  if (byte == 0) return Text();
  return Text(std::string(1, static_cast<char>(byte)));
}

}  // namespace cb
