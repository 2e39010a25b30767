// A 128-bit fingerprint of a run of bytes: names stored entries and stands
// for a whole file's content in keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cb {

// Two 64-bit halves computed by independent lanes over every byte and the
// length. Not cryptographic: it tells apart the contents a user has, it is not
// meant to resist someone crafting collisions. Each lane is a bijection of its
// state per word, so two inputs of one length that differ in a single 8-byte
// word never collide.
struct Fingerprint {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

Fingerprint FingerprintOf(std::string_view bytes);

// 32 lowercase hexadecimal digits, the high half first.
std::string HexOf(const Fingerprint& fingerprint);

}  // namespace cb
