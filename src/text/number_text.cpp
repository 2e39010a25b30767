/*
 * Converts between Text and numbers: it parses a 32-bit integer after folding full-width ASCII
 * forms, and formats integers, doubles and hex values.
 */
#include "text/number_text.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "text/char_walk.h"

namespace cb {
namespace {

// Full-width forms of ASCII become ASCII; other two-byte characters stay and
// a dangling byte goes.
std::string FoldFullWidth(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t p = 0; p < s.size();) {
    if (!char_walk::IsLeadByte(s[p])) {
      out.push_back(s[p++]);
      continue;
    }
    // A lead byte at the very end has no second byte, so it is dropped and folding ends.
    if (p + 1 == s.size()) break;
    const auto lead = static_cast<unsigned char>(s[p]);
    const auto trail = static_cast<unsigned char>(s[p + 1]);
    // Lead 0xA3 with a second byte from 0xA1 to 0xFE maps to that byte minus 0x80, which falls in
    // 0x21..0x7E.
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
      out.push_back(static_cast<char>(trail - 0x80));
    } else if (lead == 0xA1 && trail == 0xA1) {
      out.push_back(' ');
    } else if (lead == 0xA1 && trail == 0xAB) {
      out.push_back('~');
    } else if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF)) {
      out.push_back('*');
    } else {
      out.append(s.substr(p, 2));
    }
    p += 2;
  }
  return out;
}

}  // namespace

std::int32_t TextToInteger(const Text& text) {
  const std::string folded = FoldFullWidth(text.view());
  std::size_t p = 0;
  while (p < folded.size() && (folded[p] == ' ' || (folded[p] >= '\t' && folded[p] <= '\r'))) ++p;
  bool negative = false;
  if (p < folded.size() && (folded[p] == '+' || folded[p] == '-')) negative = folded[p++] == '-';
  std::uint32_t value = 0;  // unsigned: overflow wraps around by definition
  for (; p < folded.size() && folded[p] >= '0' && folded[p] <= '9'; ++p) {
    value = value * 10u + static_cast<std::uint32_t>(folded[p] - '0');
  }
  // Negation and overflow both wrap modulo 2^32: "4294967297" gives 1, and "-2147483648" gives
  // INT_MIN.
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

Text IntegerToText(std::int32_t value) {
  char buffer[16];
  // The longest int32, "-2147483648", is 11 characters and fits the 16 bytes.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return Text(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

Text DoubleToText(double value) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, "%.13g", value);
  std::string out(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  // The C library here writes at least two exponent digits; this program's
  // numbers always carry three ('1e+013').
  if (const std::size_t e = out.find('e'); e != std::string::npos && e + 2 < out.size()) {
    const std::size_t digits = out.size() - (e + 2);
    if (digits < 3) out.insert(e + 2, 3 - digits, '0');
  }
  return Text(std::move(out));
}

Text HexText(std::int32_t value) {
  char buffer[16];
  // With a 32-bit unsigned, negative values print in two's complement, so -1 gives FFFFFFFF.
  const int n = std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value));
  return Text(std::string_view(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
}

}  // namespace cb
