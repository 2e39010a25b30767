/*
 * Implements the clamping Bytes helpers by slicing the value's string view, so out-of-range
 * positions and counts give empty or shortened results instead of errors.
 */
#include "text/bytes.h"

#include <algorithm>
#include <climits>

namespace cb {

int BytesLength(const Bytes& bytes) {
  // A size above INT_MAX is reported as INT_MAX, so the 32-bit length never wraps negative.
  return static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
}

Bytes BytesLeft(const Bytes& bytes, int count) {
  if (count <= 0) return {};
  return Bytes(bytes.view().substr(0, static_cast<std::size_t>(count)));
}

Bytes BytesMid(const Bytes& bytes, int start, int count) {
  const long long length = static_cast<long long>(bytes.size());
  // Computed in long long so that start - 1 cannot overflow at INT_MIN; start 7 on 6 bytes gives
  // offset 6, and the count is then cut to 0.
  const long long offset = std::clamp(static_cast<long long>(start) - 1, 0LL, length);
  // A negative count becomes 0, and any count is capped at the bytes left after offset; for
  // example "abcdef", 5, 9 gives offset 4 and n 2.
  const long long n = std::min<long long>(std::max(count, 0), length - offset);
  return Bytes(bytes.view().substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(n)));
}

Bytes ZeroBytes(int count) {
  if (count <= 0) return {};
  return Bytes(std::string(static_cast<std::size_t>(count), '\0'));
}

bool BytesEqual(const Bytes& a, const Bytes& b) { return a.view() == b.view(); }

Bytes TextToBytes(const Text& text) { return Bytes(text.view()); }

Text BytesToText(const Bytes& bytes) { return Text(bytes.view()); }

Bytes BytesFromMemory(const void* address, int count) {
  if (count <= 0 || address == nullptr) return {};
  return Bytes(address, static_cast<std::size_t>(count));
}

}  // namespace cb
