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

// The same fingerprint taken piece by piece, for content too big to hold at
// once: told the whole length first, given every piece in order, it
// finishes with what FingerprintOf gives for the pieces joined.
class FingerprintPieces {
 public:
  explicit FingerprintPieces(std::uint64_t length);
  void Add(std::string_view piece);
  Fingerprint Finish();

 private:
  void Word(std::uint64_t word);
  std::uint64_t a_, b_;
  char partial_[8] = {};
  std::size_t partialBytes_ = 0;
};

// 32 lowercase hexadecimal digits, the high half first.
std::string HexOf(const Fingerprint& fingerprint);

}  // namespace cb
