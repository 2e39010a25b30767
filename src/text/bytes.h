// Operations on Bytes, the counted byte runs that file contents, request
// bodies and replies travel in. Positions are 1-based; lengths and counts are
// 32-bit integers, as everywhere in the program.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>

#include "base/types.h"

namespace cb {

// Number of bytes; 0 for the empty value.
int BytesLength(const Bytes& bytes);

// The first min(count, length) bytes; a count of 0 or less gives empty.
Bytes BytesLeft(const Bytes& bytes, int count);

// The count bytes from the start position; a start below 1 acts as 1, one
// beyond the end or a negative count gives empty, and the count is cut to
// what remains.
Bytes BytesMid(const Bytes& bytes, int start, int count);

// count bytes 0x00 (an output buffer); a count of 0 or less gives empty.
Bytes ZeroBytes(int count);

// The arguments one after the other; empty ones contribute nothing.
template <typename... More>
  requires(std::same_as<More, Bytes> && ...)
Bytes BytesConcat(const Bytes& first, const More&... more) {
  std::string joined;
  joined.reserve(first.size() + (std::size_t{0} + ... + more.size()));
  joined.append(first.view());
  (joined.append(more.view()), ...);
  return Bytes(std::move(joined));
}

// True when both hold the same bytes (two empty values are equal).
bool BytesEqual(const Bytes& a, const Bytes& b);

// The bytes of the text, without a terminator.
Bytes TextToBytes(const Text& text);

// The bytes up to, not including, the first zero byte (all when none is zero).
Text BytesToText(const Bytes& bytes);

// A copy of count bytes starting at address; a count of 0 or less gives
// empty (the address is then not read).
Bytes BytesFromMemory(const void* address, int count);

}  // namespace cb
