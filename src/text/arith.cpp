/*
 * Truncating division that turns a zero divisor into a fatal stop instead of returning a value.
 */
#include "text/arith.h"

#include <cmath>
#include <string_view>

#include "text/fatal.h"

namespace cb {

double IntegerDivide(double a, double b) {
  // A divisor of -0.0 also compares equal to 0, so it takes the fatal path too.
  if (b == 0) {
    // "不能整除于零"
    RaiseFatalError(0, Text(std::string_view("\xB2\xBB\xC4\xDC\xD5\xFB\xB3\xFD\xD3\xDA\xC1\xE3")), 0,
                    0);
  }
  return std::trunc(a / b);
}

}  // namespace cb
