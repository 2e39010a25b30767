/*
 * Table-driven tests of the Bytes helpers: argument clamping in BytesLeft and BytesMid, lengths,
 * zero-filled buffers, concatenation, equality, the cut at the first zero byte when converting to
 * Text, and copying from raw memory. The s literal suffix keeps embedded zeros in the std::string
 * sources.
 */
#include "text/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace cb {
namespace {

using namespace std::string_literals;

// Wraps a std::string, embedded zeros included, into Bytes so that the tables can be written as
// plain strings.
Bytes B(const std::string& s) { return Bytes(s); }

TEST(BytesTest, LeftAndMidClampTheirArguments) {
  struct Case {
    std::string source;
    int start;  // 0 means BytesLeft
    int count;
    std::string expected;
  };
  const Case cases[] = {
      {"abcde", 0, 9, "abcde"}, {"abcde", 0, 0, ""},     {"abcde", 0, -1, ""},
      {"abcde", 0, 2, "ab"},    {"", 0, 3, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BytesLeft(B(c.source), c.count), B(c.expected)) << c.source << " " << c.count;
  }
  // Start -5 clamps to the first byte, start 7 is one past the end and gives empty, and "a\0b"
  // from 2 shows that a zero byte is kept like any other byte.
  const Case mids[] = {
      {"abcdef", 0, 2, "ab"},  {"abcdef", -5, 3, "abc"}, {"abcdef", 5, 9, "ef"},
      {"abcdef", 7, 1, ""},    {"abcdef", 2, -3, ""},    {"abcdef", 2, 3, "bcd"},
      {"abcdef", 6, 1, "f"},   {"", 1, 1, ""},           {"a\0b"s, 2, 2, "\0b"s},
  };
  for (const auto& c : mids) {
    EXPECT_EQ(BytesMid(B(c.source), c.start, c.count), B(c.expected))
        << c.source << " " << c.start << " " << c.count;
  }
}

TEST(BytesTest, LengthZeroBytesAndConcat) {
  EXPECT_EQ(BytesLength(TextToBytes(Text())), 0);
  EXPECT_TRUE(TextToBytes(Text()).empty());
  EXPECT_EQ(BytesLength(B("a\0b"s)), 3);
  EXPECT_EQ(ZeroBytes(3), B("\0\0\0"s));
  EXPECT_TRUE(ZeroBytes(0).empty());
  EXPECT_TRUE(ZeroBytes(-4).empty());
  EXPECT_EQ(BytesLength(ZeroBytes(1024)), 1024);
  EXPECT_EQ(BytesConcat(B("ab"), Bytes(), B("\0c"s)), B("ab\0c"s));
  EXPECT_TRUE(BytesConcat(Bytes(), Bytes()).empty());
  EXPECT_EQ(BytesConcat(B("x")), B("x"));
}

// A shared prefix with a different length is unequal, and bytes after an embedded zero still take
// part in the comparison.
TEST(BytesTest, EqualityComparesLengthThenBytes) {
  EXPECT_TRUE(BytesEqual(Bytes(), Bytes()));
  EXPECT_FALSE(BytesEqual(B("a"), B("ab")));
  EXPECT_FALSE(BytesEqual(B("ab"), B("ac")));
  EXPECT_TRUE(BytesEqual(B("a\0b"s), B("a\0b"s)));
  EXPECT_FALSE(BytesEqual(B("a\0b"s), B("a\0c"s)));
}

TEST(BytesTest, TextConversionsStopAtTheFirstZero) {
  EXPECT_EQ(BytesToText(B("ab\0cd"s)), Text("ab"));
  EXPECT_EQ(BytesToText(B("abcd")), Text("abcd"));
  EXPECT_EQ(BytesToText(B("\0ab"s)), Text());
  // UTF-16 text files come out cut at their first zero byte.
  EXPECT_EQ(BytesToText(B("a\0b\0"s)), Text("a"));
  // A text made of two-byte characters should survive the round trip to Bytes and back unchanged.
  const Text chinese(std::string_view("\xD6\xD0\xCE\xC4"));
  EXPECT_EQ(TextToBytes(chinese), B("\xD6\xD0\xCE\xC4"));
  EXPECT_EQ(BytesToText(TextToBytes(chinese)), chinese);
}

TEST(BytesTest, FromMemoryCopiesTheGivenCount) {
  const unsigned char block[4] = {0x01, 0x00, 0xFF, 0x7F};
  const Bytes copy = BytesFromMemory(block, 4);
  EXPECT_EQ(copy, B("\x01\0\xFF\x7F"s));
  EXPECT_TRUE(BytesFromMemory(block, 0).empty());
  // A null address with count 0 returns empty without the memory being read.
  EXPECT_TRUE(BytesFromMemory(nullptr, 0).empty());
}

}  // namespace
}  // namespace cb
