#include "translate/code_page.h"

#include <gtest/gtest.h>

#include <string>

#include "text/local.h"

namespace cb {
namespace {

Text T(std::string_view bytes) { return Text(bytes); }
Bytes B(std::string_view bytes) { return Bytes(bytes); }
Bytes B(const char* bytes, std::size_t n) { return Bytes(std::string_view(bytes, n)); }

TEST(TextToUtf8, Table) {
  const std::pair<Text, Text> cases[] = {
      {"abc", "abc"},
      {LocalText("中文"), T("\xE4\xB8\xAD\xE6\x96\x87")},
      {T("a\xD6"), T("a?")},             // lead byte at the end
      {T("\x81\x30"), T("?")},           // invalid pair: one "?"
      {T("\xFF"), T("\xEF\xA3\xB5")},    // U+F8F5
      // One byte in 936, three in UTF-8: more than a buffer sized from the
      // system code page would hold; the whole text still comes back.
      {T("\x80\x80\x80\x80"), T("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC")},
  };
  for (const auto& [text, utf8] : cases) {
    EXPECT_EQ(TextToUtf8(text), utf8) << text;
  }
  // It is the round trip through the two-byte units, for every byte pair.
  std::string every;
  for (int lead = 1; lead < 256; ++lead)
    for (int trail = 1; trail < 256; trail += 7) every += {static_cast<char>(lead), static_cast<char>(trail)};
  EXPECT_EQ(TextToUtf8(Text(every)), Utf16ToCodePage(CodePageToUtf16(Text(every), kCodePage936), kCodePageUtf8));
}

TEST(CodePageToUtf16, SizedFromTheSystemCodePage) {
  // 936 reading: one unit and the zero unit.
  EXPECT_EQ(CodePageToUtf16(LocalText("中"), kCodePage936), B("\x2D\x4E\0\0", 4));
  // Default 65001: "ab" is the same in both.
  EXPECT_EQ(CodePageToUtf16("ab"), B("a\0b\0\0\0", 6));
  // E4 B8 AD reads as two units in 936 (a pair and a lone lead) but one in
  // UTF-8, so the buffer keeps a zero unit of padding.
  EXPECT_EQ(CodePageToUtf16(T("\xE4\xB8\xAD")), B("\x2D\x4E\0\0\0\0", 6));
  // D6 D0 is one unit in 936 and two replacements in UTF-8: the buffer of
  // two units falls short, and the whole conversion is kept.
  EXPECT_EQ(CodePageToUtf16(T("\xD6\xD0")), B("\xFD\xFF\xFD\xFF\0\0", 6));
  // An unknown code page converts nothing.
  EXPECT_EQ(CodePageToUtf16("ab", 12345), B("\0\0\0\0\0\0", 6));
}

TEST(Utf16ToCodePage, StopsAtTheZeroUnit) {
  EXPECT_EQ(Utf16ToCodePage(B("\x2D\x4E\0\0", 4)), LocalText("中"));
  EXPECT_EQ(Utf16ToCodePage(B("\x2D\x4E\0\0", 4), kCodePageUtf8), T("\xE4\xB8\xAD"));
  EXPECT_EQ(Utf16ToCodePage(B("a\0\0\0b\0", 6)), "a");
  // No zero unit: read to the end, never past it; an odd byte is left out.
  EXPECT_EQ(Utf16ToCodePage(B("a\0b", 3)), "a");
  EXPECT_EQ(Utf16ToCodePage(B("\x3D\xD8\x00\xDE", 4), kCodePageUtf8),
            T("\xF0\x9F\x98\x80"));
  EXPECT_EQ(Utf16ToCodePage(B("\x3D\xD8\x00\xDE", 4)), "??");
  EXPECT_EQ(Utf16ToCodePage(B("\xB2\0", 2)), "2");  // best fit
  EXPECT_EQ(Utf16ToCodePage(Bytes()), Text());
  EXPECT_EQ(Utf16ToCodePage(B("a\0\0\0", 4), 12345), Text());
  // Thai takes one byte ("?") in 936 and three in UTF-8.
  EXPECT_EQ(Utf16ToCodePage(B("\x01\x0E\x01\x0E\x01\x0E", 6), kCodePageUtf8),
            T("\xE0\xB8\x81\xE0\xB8\x81\xE0\xB8\x81"));
}

TEST(LocalTextToUtf16, CountsTheZeroUnit) {
  EXPECT_EQ(LocalTextToUtf16("ab"), B("a\0b\0\0\0", 6));
  EXPECT_EQ(LocalTextToUtf16(Text()), B("\0\0", 2));
  EXPECT_EQ(LocalTextToUtf16(LocalText("宋体")), B("\x8B\x5B\x53\x4F\0\0", 6));
  EXPECT_EQ(LocalTextToUtf16(T("\x80x\xD6")), B("\xAC\x20x\0?\0\0\0", 8));
}

TEST(Utf8BytesToText, Table) {
  const std::pair<Bytes, Text> cases[] = {
      {Bytes(), Text()},
      {B("\xE4\xB8\xAD"), T("\xD6\xD0")},
      {B("{\"a\":1}"), "{\"a\":1}"},
      {B("\xF0\x9F\x98\x80!"), "??" "!"},                  // no 936 form: "?" per unit
      {B("a\xFF" "b"), "a?b"},                           // U+FFFD has no 936 form
      {B("\xC2\xB2"), "2"},                              // best fit
      {B("ab\0cd", 5), "ab"},                            // ends before a zero byte
      {B("\0", 1), Text()},
      {B("\xE2\x82\xAC"), T("\x80")},
      {B("\xE4\xB8"), "?"},                              // truncated sequence
  };
  for (const auto& [utf8, text] : cases) {
    EXPECT_EQ(Utf8BytesToText(utf8), text) << utf8;
  }
}

}  // namespace
}  // namespace cb
