#include "text/compare.h"

#include <string_view>

namespace cb {

int TextCompare(const Text& a, const Text& b) {
  // std::string_view compares chars as unsigned (char_traits<char>::compare).
  const int order = a.view().compare(b.view());
  return (order > 0) - (order < 0);
}

}  // namespace cb
