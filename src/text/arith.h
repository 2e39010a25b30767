// The two number operations of the program.
#pragma once

#include <concepts>
#include <cstdint>

namespace cb {

// a / b truncated toward zero (7, 2 -> 3; -7, 2 -> -3); b exactly 0 is the
// fatal stop "不能整除于零".
double IntegerDivide(double a, double b);

// Bitwise OR of two or more 32-bit flag words (unsigned constants such as
// 0x80000000 are taken by their 32 bits).
template <std::integral A, std::integral B, std::integral... Rest>
constexpr std::int32_t BitOr(A a, B b, Rest... rest) {
  const std::uint32_t bits = static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) |
                             (std::uint32_t{0} | ... | static_cast<std::uint32_t>(rest));
  return static_cast<std::int32_t>(bits);
}

}  // namespace cb
