// Numbers written as text and read from text.
#pragma once

#include <cstdint>

#include "base/types.h"

namespace cb {

// Full-width forms folded to ASCII first (full-width digits, signs and the
// full-width space); then leading whitespace (0x09..0x0D, 0x20) skipped, one
// optional sign and decimal digits up to the first non-digit. No digits gives
// 0; the value wraps around modulo 2^32 on overflow.
std::int32_t TextToInteger(const Text& text);

// Decimal, with "-" for negative values, no leading zeros ("%d").
Text IntegerToText(std::int32_t value);

// The "%.13g" form with a signed three-digit exponent: 3 -> '3',
// 1e13 -> '1e+013', 0.00001 -> '1e-005'.
Text DoubleToText(double value);

// Upper-case hexadecimal of the 32-bit value without leading zeros ("%X"):
// 255 -> 'FF', -1 -> 'FFFFFFFF'.
Text HexText(std::int32_t value);

}  // namespace cb
