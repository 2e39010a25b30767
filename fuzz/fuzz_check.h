// How a fuzz target fails: a property that does not hold is named on stderr
// and the run aborts, which libFuzzer reports together with the input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace cb::fuzz {

inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

}  // namespace cb::fuzz
