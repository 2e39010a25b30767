/*
 * Tests the 936 and UTF-8 conversions, the file-name rules, upper-casing and zh-CN collation of
 * codepage.h against fixed units and bytes. Decode936 is checked for every single byte and every
 * lead/trail pair, and its two-step form against the one-step result. Encode936, the UTF-8 pair,
 * the shorthands and the file-name functions go through tables of cases. The thread-local encoder
 * and collator, with the shared pair table, are run on four threads at once.
 */
#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace cb::platform {
namespace {

// Two raw bytes; the trail may be zero.
std::string Pair(int lead, int trail) {
  return {static_cast<char>(lead), static_cast<char>(trail)};
}

TEST(Decode936, SingleBytes) {
  // Every byte below 0x80, zero included, gives the same unit.
  for (int b = 0; b < 0x80; ++b) {
    EXPECT_EQ(Decode936(std::string(1, static_cast<char>(b))),
              std::u16string(1, static_cast<char16_t>(b)))
        << b;
  }
  EXPECT_EQ(Decode936("\x80"), u"\u20AC");
  EXPECT_EQ(Decode936("\xFF"), u"\uF8F5");
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    // A lead byte at the end has no pair.
    EXPECT_EQ(Decode936(std::string(1, static_cast<char>(lead))), u"?") << lead;
  }
}

TEST(Decode936, EveryPairRoundTripsOrGivesQuestionMark) {
  int mapped = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    // Trail 0 is included to check that a zero byte never pairs.
    for (int trail = 0; trail <= 0xFF; ++trail) {
      const std::string pair = Pair(lead, trail);
      const std::u16string decoded = Decode936(pair);
      if (trail == 0) {
        // The zero byte is no pair: the lead stands alone, the zero passes.
        ASSERT_EQ(decoded, std::u16string(u"?\0", 2)) << lead;
        continue;
      }
      // Windows always reads the two bytes as one character.
      ASSERT_EQ(decoded.size(), 1u) << lead << " " << trail;
      // Windows maps trails 0x40 to 0xFE except 0x7F. That is 190 for each of the 126 leads, so
      // 126 × 190 = 23940, the count checked at the end.
      const bool windows_maps = trail >= 0x40 && trail != 0x7F && trail != 0xFF;
      if (windows_maps) {
        ++mapped;
        ASSERT_NE(decoded, u"?") << lead << " " << trail;
        // A mapped pair encodes back to the same two bytes.
        ASSERT_EQ(Encode936(decoded), pair) << lead << " " << trail;
      } else {
        // An unmapped pair is still one unit, "?", never two.
        ASSERT_EQ(decoded, u"?") << lead << " " << trail;
      }
    }
  }
  EXPECT_EQ(mapped, 23940);
}

TEST(Decode936, ExceptionsInsideLongerTexts) {
  struct Case {
    std::string bytes;
    std::u16string expected;
  };
  const Case cases[] = {
      {"a\xD6\xD0" "b", u"a\u4E2Db"},
      {"\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},
      {std::string("\xD6\0x", 3), std::u16string(u"?\0x", 3)},
      {"ab\xD6", u"ab?"},
      {"\x80\xD6\xD0\xFF", u"\u20AC\u4E2D\uF8F5"},
      // An invalid trail byte is still taken as the pair: "A" is swallowed.
      {"\x81\x30" "A", u"?A"},
      {"\x81\x7F" "A", u"?A"},
      {"\xD6\xFF", u"?"},
      {"\xD6\x80", u"\u8B24"},
      {"", u""},
  };
  // The failure message shows the bytes decoded to UTF-8.
  for (const Case& c : cases) {
    EXPECT_EQ(Decode936(c.bytes), c.expected) << Cp936ToUtf8(c.bytes);
    // The two-step form: the count, then exactly that many units.
    ASSERT_EQ(Decode936Units(c.bytes), c.expected.size()) << Cp936ToUtf8(c.bytes);
    // One unit more than expected, filled with '#', so a write past the counted units would show
    // in the last place.
    std::u16string into(c.expected.size() + 1, u'#');
    Decode936Into(c.bytes, into.data());
    EXPECT_EQ(into, c.expected + u"#") << Cp936ToUtf8(c.bytes);
  }
}

TEST(Encode936, FallbacksAndUnmapped) {
  struct Case {
    std::u16string units;
    std::string expected;
  };
  // Each line pairs units with 936 bytes. 0x80 and 0xFF come back from the units Decode936 gives
  // them, and a zero unit stays a zero byte.
  const Case cases[] = {
      {u"abc", "abc"},
      {u"\u4E2D\u6587", "\xD6\xD0\xCE\xC4"},
      {u"\u00B2", "2"},                   // best fit
      {u"\U0001F600", "??"},              // one "?" per unit of the pair
      {u"x\U0001F600y", "x??y"},
      {u"\u20AC", "\x80"},
      {u"\uF8F5", "\xFF"},
      {std::u16string(1, u'\xD800'), "?"},  // lone surrogate
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {u"\u0E01", "?"},                   // Thai: no mapping, no best fit
      {u"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode936(c.units), c.expected) << EncodeUtf8(c.units);
  }
}

TEST(Encode936, LongTextGrowsTheBuffer) {
  std::u16string units(5000, u'\u4E2D');
  units += u"\U0001F600";
  const std::string bytes = Encode936(units);
  ASSERT_EQ(bytes.size(), 10002u);
  EXPECT_EQ(bytes.substr(0, 2), "\xD6\xD0");
  EXPECT_EQ(bytes.substr(10000), "??");
}

TEST(Utf8, InvalidInputGivesReplacement) {
  struct Case {
    std::string utf8;
    std::u16string units;
  };
  // An overlong form gives one U+FFFD per byte, and the encoded surrogate gives three.
  const Case cases[] = {
      {"abc", u"abc"},
      {"\xE4\xB8\xAD", u"\u4E2D"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xE4\xB8", u"\uFFFD"},                 // truncated sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeUtf8(c.utf8), c.units);
  }
  EXPECT_EQ(EncodeUtf8(u"\u4E2D\U0001F600"), "\xE4\xB8\xAD\xF0\x9F\x98\x80");
  // A lone low surrogate becomes the three UTF-8 bytes of U+FFFD.
  EXPECT_EQ(EncodeUtf8(std::u16string(1, u'\xDC00') + u"x"), "\xEF\xBF\xBDx");
  // Long texts of one-, three- and four-byte characters and a lone
  // surrogate at the very end come out whole, in exactly their own length.
  std::string utf8;
  // i = 0 gives the 7-byte pair of characters and i = 1 and 2 give "ab". That makes 6667 × 7 +
  // 13333 × 2 = 73335 bytes, which must round-trip exactly.
  for (int i = 0; i < 20000; ++i) utf8 += i % 3 ? "ab" : "\xE4\xB8\xAD\xF0\x9F\x98\x80";
  const std::string encoded = EncodeUtf8(DecodeUtf8(utf8) + std::u16string(1, u'\xD800'));
  EXPECT_EQ(encoded, utf8 + "\xEF\xBF\xBD");
}

TEST(Utf8, ShorthandsThrough936) {
  EXPECT_EQ(Utf8To936("中文 ok"), "\xD6\xD0\xCE\xC4 ok");
  // The emoji is two UTF-16 units, so two "?".
  EXPECT_EQ(Utf8To936("😀"), "??");
  EXPECT_EQ(Cp936ToUtf8("\xD6\xD0\xCE\xC4 ok"), "中文 ok");
  // A lead byte at the end decodes to "?".
  EXPECT_EQ(Cp936ToUtf8("\xD6"), "?");
}

TEST(FileNames, UnicodeFirstThenRaw936ThenQuestionMarks) {
  struct Case {
    const char* what;
    std::string name;
    bool utf8;
    bool cp936;
    std::string expected;  // FileNameTo936
    std::u16string units;  // FileNameUnits
  };
  // utf8 and cp936 are the expected IsValidUtf8 and IsValid936 results. For "unmapped pair",
  // neither holds, so the name is taken as UTF-8: 0x81 becomes U+FFFD, then "?", and 0x7F stays.
  const Case cases[] = {
      {"ASCII", "Card 1.jpg", true, true, "Card 1.jpg", u"Card 1.jpg"},
      {"UTF-8 that also reads as 936", "剑圣", true, true, "\xBD\xA3\xCA\xA5", u"剑圣"},
      {"raw 936 folder", "\xBD\xA3\xCA\xA5", false, true, "\xBD\xA3\xCA\xA5", u"剑圣"},
      {"raw 936 file", "\xBF\xA8\xC5\xC6" "1.jpg", false, true, "\xBF\xA8\xC5\xC6" "1.jpg",
       u"卡牌1.jpg"},
      {"overlong UTF-8 is a 936 pair", "\xC0\xAF", false, true, "\xC0\xAF", u"蜡"},
      {"UTF-8 Latin-1", "é", true, true, "\xA8\xA6", u"é"},
      {"UTF-8 beyond 936", "a😀", true, true, "a??", u"a😀"},
      {"lead byte at the end", "a\x81", false, false, "a?", u"a\uFFFD"},
      {"Latin-1 byte alone", "caf\xE9", false, false, "caf?", u"caf\uFFFD"},
      {"unmapped pair", "\x81\x7F" "x", false, false, "?\x7F" "x", u"\uFFFD\x7F" "x"},
      {"0xFF then a lone lead", "\xFF\xFE", false, false, "??", u"\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.name), c.utf8) << c.what;
    EXPECT_EQ(IsValid936(c.name), c.cp936) << c.what;
    EXPECT_EQ(FileNameTo936(c.name), c.expected) << c.what;
    EXPECT_EQ(FileNameUnits(c.name), c.units) << c.what;
  }
  // Each component of a path on its own: a UTF-8 folder above a raw one.
  EXPECT_EQ(FilePathTo936("/home/数据/\xBD\xA3\xCA\xA5/x\x81"),
            "/home/\xCA\xFD\xBE\xDD/\xBD\xA3\xCA\xA5/x?");
}

TEST(UpcaseUnits, SimpleMappingPerUnit) {
  const struct {
    std::u16string in;
    std::u16string out;
  } cases[] = {
      {u"abc XYZ 09_", u"ABC XYZ 09_"},
      {u"éà", u"ÉÀ"},
      {u"ß", u"ß"},            // no single upper-case unit
      {u"ÿı", u"\u0178I"},     // y with diaeresis; dotless i
      {u"\u01C6", u"\u01C4"},  // dž
      {u"剑圣", u"剑圣"},
      {u"😀𐐨", u"😀𐐨"},       // surrogates stay, even a letter's (Deseret)
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(UpcaseUnits(c.in), c.out);
}

TEST(CollateZhCn, DigitsThenLatinThenHanInPinyinOrder) {
  // "10" sorts before "2": the texts are compared character by character, not as numbers.
  const std::vector<std::u16string> expected = {
      u"1", u"10", u"2", u"a", u"B", u"z", u"阿", u"白", u"陈", u"李", u"王", u"张",
  };
  std::vector<std::u16string> shuffled = {
      u"张", u"z", u"李", u"10", u"阿", u"B", u"王", u"1", u"白", u"a", u"陈", u"2",
  };
  std::sort(shuffled.begin(), shuffled.end(),
            [](const auto& a, const auto& b) { return CollateZhCn(a, b) < 0; });
  EXPECT_EQ(shuffled, expected);
  EXPECT_EQ(CollateZhCn(u"abc", u"abc"), 0);
  // At equal letters lower case comes first; a text sorts after its own prefix.
  EXPECT_LT(CollateZhCn(u"a", u"A"), 0);  // lower case first at equal letters
  EXPECT_GT(CollateZhCn(u"张三", u"张"), 0);
}

TEST(CollateZhCn, WorksOnSeveralThreads) {
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so the results need no lock.
  std::vector<int> results(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&results, t] {
      int ok = 0;
      for (int i = 0; i < 200; ++i) {
        ok += CollateZhCn(u"阿", u"白") < 0;
        ok += Encode936(u"\u4E2D") == "\xD6\xD0";
        ok += Decode936("\xD6\xD0") == u"\u4E2D";
      }
      results[t] = ok;
    });
  }
  for (auto& thread : threads) thread.join();
  // 200 rounds of three checks give 600 per thread.
  for (int ok : results) EXPECT_EQ(ok, 600);
}

}  // namespace
}  // namespace cb::platform
