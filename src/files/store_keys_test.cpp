#include "files/store_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "files/fingerprint.h"

namespace cb {
namespace {

constexpr std::size_t kFile = 10000;
const std::string kContent(kFile, 'j');
const PictureDrawing kCard{190, 140, 1000, 0};

std::string WithByte(std::size_t at, char byte) {
  std::string content = kContent;
  content[at] = byte;
  return content;
}

TEST(PictureStoreKeyTest, AnythingThatDiffersGivesAnotherKey) {
  struct Case {
    const char* name;
    std::string content;
    PictureDrawing drawing;
    const char* tag;
  };
  const Case cases[] = {
      {"last byte changed", WithByte(kFile - 1, 'k'), kCard, "raw1"},
      {"first byte changed", WithByte(0, 'k'), kCard, "raw1"},
      {"a middle byte changed", WithByte(kFile / 2, 'k'), kCard, "raw1"},
      {"one byte more", kContent + "j", kCard, "raw1"},
      {"one byte less", kContent.substr(1), kCard, "raw1"},
      {"a zero byte more", kContent + '\0', kCard, "raw1"},
      {"another width", kContent, {191, 140, 1000, 0}, "raw1"},
      {"another height", kContent, {190, 141, 1000, 0}, "raw1"},
      {"width and height swapped", kContent, {140, 190, 1000, 0}, "raw1"},
      {"another ratio", kContent, {190, 140, 2000, 0}, "raw1"},
      {"a ratio a thousandth off", kContent, {190, 140, 1001, 0}, "raw1"},
      {"another aspect mode", kContent, {190, 140, 1000, 1}, "raw1"},
      {"another format", kContent, kCard, "raw2"},
  };
  const Bytes base = PictureStoreKey(kContent, kCard, "raw1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(PictureStoreKey(c.content, c.drawing, c.tag), base);
  }
}

TEST(PictureStoreKeyTest, TheSameContentGivesTheSameKey) {
  // A copy under another name is the same bytes: nothing else is asked for.
  const std::string copy(kContent);
  EXPECT_EQ(PictureStoreKey(copy, kCard, "raw1"), PictureStoreKey(kContent, kCard, "raw1"));
}

TEST(TranslationStoreKeyTest, AddressAndTextCannotRunIntoEachOther) {
  struct Case {
    const char* address;
    const char* text;
  };
  const Case cases[] = {
      {"http://a/t", "Deal 2 damage."},
      {"http://a/t", "Deal 2 damage. "},
      {"http://a/t", "deal 2 damage."},
      {"http://b/t", "Deal 2 damage."},
      {"http://a/tD", "eal 2 damage."},
      {"http://a/", "tDeal 2 damage."},
      {"", "http://a/tDeal 2 damage."},
      {"http://a/t", ""},
  };
  for (const Case& a : cases)
    for (const Case& b : cases) {
      const bool same = &a == &b;
      EXPECT_EQ(TranslationStoreKey(a.address, a.text) == TranslationStoreKey(b.address, b.text),
                same)
          << a.address << " | " << a.text << " vs " << b.address << " | " << b.text;
    }
}

TEST(FingerprintTest, EverySingleBitFlipChangesBothHalves) {
  // Lengths around the 8-byte steps, so the tail is covered too.
  for (const std::size_t length : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 65u}) {
    const std::string base(length, '\x5A');
    const Fingerprint original = FingerprintOf(base);
    EXPECT_EQ(FingerprintOf(std::string(base)), original);
    EXPECT_NE(FingerprintOf(base + '\0'), original) << length;
    for (std::size_t byte = 0; byte < length; ++byte)
      for (int bit = 0; bit < 8; ++bit) {
        std::string changed = base;
        changed[byte] = static_cast<char>(changed[byte] ^ (1 << bit));
        const Fingerprint other = FingerprintOf(changed);
        EXPECT_NE(other.high, original.high) << length << " " << byte << " " << bit;
        EXPECT_NE(other.low, original.low) << length << " " << byte << " " << bit;
      }
  }
  EXPECT_EQ(HexOf({0x0123456789ABCDEFull, 0xFEDCBA9876543210ull}),
            "0123456789abcdeffedcba9876543210");
}

}  // namespace
}  // namespace cb
