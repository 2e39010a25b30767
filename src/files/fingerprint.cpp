#include "files/fingerprint.h"

#include <cstring>

namespace cb {
namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

constexpr std::uint64_t Rotl(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

// The lanes differ in how a word enters (add vs xor), the rotation and the
// multipliers, so a difference one lane happens to absorb the other does not.
constexpr std::uint64_t LaneA(std::uint64_t state, std::uint64_t word) {
  return Rotl(state + word * kPrime2, 31) * kPrime1;
}
constexpr std::uint64_t LaneB(std::uint64_t state, std::uint64_t word) {
  return Rotl(state ^ (word * kPrime4), 27) * kPrime3 + kPrime5;
}

// Spreads every input bit over the whole word.
constexpr std::uint64_t Avalanche(std::uint64_t value) {
  value = (value ^ (value >> 33)) * kPrime2;
  value = (value ^ (value >> 29)) * kPrime3;
  return value ^ (value >> 32);
}

}  // namespace

Fingerprint FingerprintOf(std::string_view bytes) {
  FingerprintPieces pieces(bytes.size());
  pieces.Add(bytes);
  return pieces.Finish();
}

FingerprintPieces::FingerprintPieces(std::uint64_t length)
    : a_(0x6A09E667F3BCC908ull + length * kPrime5),
      b_(0xBB67AE8584CAA73Bull ^ (length * kPrime1)) {}

void FingerprintPieces::Word(std::uint64_t word) {
  a_ = LaneA(a_, word);
  b_ = LaneB(b_, word);
}

void FingerprintPieces::Add(std::string_view piece) {
  const char* at = piece.data();
  const char* const end = at + piece.size();
  // A word begun by the previous piece is completed first.
  while (partialBytes_ > 0 && partialBytes_ < 8 && at < end) partial_[partialBytes_++] = *at++;
  std::uint64_t word;
  if (partialBytes_ == 8) {
    std::memcpy(&word, partial_, 8);
    Word(word);
    partialBytes_ = 0;
  }
  for (; end - at >= 8; at += 8) {
    std::memcpy(&word, at, 8);
    Word(word);
  }
  while (at < end) partial_[partialBytes_++] = *at++;
}

Fingerprint FingerprintPieces::Finish() {
  // The length is in the seeds, so zero padding cannot make two inputs equal.
  std::uint64_t word = 0;
  std::memcpy(&word, partial_, partialBytes_);
  Word(word);
  partialBytes_ = 0;
  return {Avalanche(a_ ^ Rotl(b_, 23)), Avalanche(b_ + Avalanche(a_))};
}

std::string HexOf(const Fingerprint& fingerprint) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(32, '0');
  for (int i = 0; i < 16; ++i) {
    hex[15 - i] = kDigits[(fingerprint.high >> (4 * i)) & 0xF];
    hex[31 - i] = kDigits[(fingerprint.low >> (4 * i)) & 0xF];
  }
  return hex;
}

}  // namespace cb
