/*
 * Checks that ReadCardText tells 936, plain UTF-8 and marked UTF-8 files apart, including 936
 * names that happen to be valid UTF-8. It also checks that reading stops at a zero byte, that utf8
 * keeps what 936 cannot hold, and that CardTextFileBytes rebuilds each file byte for byte.
 * MatchesUtf8Rule must refuse malformed UTF-8 under every rule. Gbk turns UTF-8 literals into
 * their 936 bytes through LocalText; Utf8Bytes keeps them as they are.
 */
#include "translate/card_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "base/concat.h"
#include "text/local.h"

namespace cb {
namespace {

using Encoding = CardTextEncoding;

Bytes Utf8Bytes(std::string_view utf8) { return Bytes(utf8); }
Bytes Gbk(std::string_view utf8) { return Bytes(LocalText(utf8).view()); }

TEST(ReadCardText, TellsTheEncodingOfEachFile) {
  struct Case {
    const char* name;
    Bytes file;
    Encoding encoding;
    // Compared only for UTF-8 files. A 936 file is checked against its own bytes instead, so the
    // "Pokémon" row can leave this empty.
    std::string utf8Text;  // the text as UTF-8, whatever the file's encoding
  };
  const std::vector<Case> cases = {
      {"936 description", Gbk("造成3点伤害。"), Encoding::Gbk, "造成3点伤害。"},
      {"ASCII stays 936", Bytes(std::string_view("Raise Dead")), Encoding::Gbk, "Raise Dead"},
      {"empty", Bytes(), Encoding::Gbk, ""},
      // These 936 names are valid UTF-8 by chance (two-byte sequences).
      {"936 name that is valid UTF-8", Gbk("毛驴"), Encoding::Gbk, "毛驴"},
      {"another", Gbk("陆路"), Encoding::Gbk, "陆路"},
      {"936 with a stored translation",
       Bytes(std::string("Taunt#FUGE#") + LocalText("嘲讽").bytes()), Encoding::Gbk,
       "Taunt#FUGE#嘲讽"},
      {"UTF-8 without a mark", Utf8Bytes("抽一张牌，然后弃一张牌。"), Encoding::Utf8,
       "抽一张牌，然后弃一张牌。"},
      {"UTF-8 with English and a stored translation",
       Utf8Bytes("Draw a card.#FUGE#抽一张牌。"), Encoding::Utf8,
       "Draw a card.#FUGE#抽一张牌。"},
      {"UTF-8 behind the mark", Utf8Bytes("\xEF\xBB\xBF冻结"), Encoding::Utf8Bom, "冻结"},
      {"the mark alone", Utf8Bytes("\xEF\xBB\xBF"), Encoding::Utf8Bom, ""},
      {"the mark before ASCII", Utf8Bytes("\xEF\xBB\xBFTaunt"), Encoding::Utf8Bom, "Taunt"},
      // UTF-8 of Latin letters is what a 936 text of two-byte sequences looks like.
      {"UTF-8 without Han stays 936", Utf8Bytes("Pokémon"), Encoding::Gbk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedCardText decoded = ReadCardText(c.file);
    EXPECT_EQ(decoded.encoding, c.encoding);
    // A file read as 936 must come back unchanged in text, with no UTF-8 kept. A UTF-8 file must
    // give both the 936 conversion and the UTF-8 without the mark.
    if (c.encoding == Encoding::Gbk) {
      EXPECT_EQ(decoded.text.view(), c.file.view());
      EXPECT_TRUE(decoded.utf8.empty());
    } else {
      EXPECT_EQ(decoded.text, LocalText(c.utf8Text));
      EXPECT_EQ(decoded.utf8, c.utf8Text);
    }
  }
}

TEST(ReadCardText, RareCharactersThatMojibakeMakesStay936) {
  // "濡佃工" in 936 is well-formed UTF-8 for two rare Han characters.
  const Bytes file = Gbk("濡佃工");
  // Confirms the case sits between the two rules: accepted by the wider one, refused by the one
  // ReadCardText uses.
  ASSERT_TRUE(MatchesUtf8Rule(file.view(), Utf8Rule::HanAndPunctuation));
  EXPECT_FALSE(MatchesUtf8Rule(file.view(), Utf8Rule::CommonHanAndPunctuation));
  EXPECT_EQ(ReadCardText(file).encoding, Encoding::Gbk);
}

TEST(ReadCardText, EndsAtTheFirstZeroByte) {
  // The explicit length 10 keeps the zero byte and the bytes after it inside the string.
  const DecodedCardText decoded =
      ReadCardText(Bytes(std::string("\xEF\xBB\xBF\xE5\x86\xBB\0junk", 10)));
  EXPECT_EQ(decoded.utf8, "\xE5\x86\xBB");
  EXPECT_EQ(decoded.text, LocalText("冻"));
}

TEST(ReadCardText, KeepsWhat936CannotHoldInTheUtf8) {
  // U+9FB0 has no 936 form; U+724C ("牌") has.
  const std::string utf8 = "\xE9\xBE\xB0\xE7\x89\x8C";
  const DecodedCardText decoded = ReadCardText(Bytes("\xEF\xBB\xBF" + utf8));
  EXPECT_EQ(decoded.utf8, utf8);
  // U+9FB0 becomes one "?" in the 936 text, while the file written back still holds its three
  // UTF-8 bytes.
  EXPECT_EQ(decoded.text, TextConcat(Text("?"), LocalText("牌")));
  EXPECT_EQ(CardTextFileBytes(decoded).view(), "\xEF\xBB\xBF" + utf8);
}

TEST(CardTextFileBytes, WritesInTheFilesOwnEncoding) {
  const Text text = LocalText("抽一张牌。");
  EXPECT_EQ(CardTextFileBytes(text, Encoding::Gbk).view(), text.view());
  EXPECT_EQ(CardTextFileBytes(text, Encoding::Utf8).view(), "抽一张牌。");
  EXPECT_EQ(CardTextFileBytes(text, Encoding::Utf8Bom).view(), "\xEF\xBB\xBF抽一张牌。");
  // Each file read and written back is the same bytes.
  for (const Bytes& file : {Gbk("毛驴"), Utf8Bytes("冻结"), Utf8Bytes("\xEF\xBB\xBF冻结"),
                            Bytes(std::string_view("Raise Dead"))}) {
    const DecodedCardText decoded = ReadCardText(file);
    EXPECT_EQ(CardTextFileBytes(decoded).view(), file.view());
    // Rebuilding from the 936 text and the encoding also round-trips, since none of these texts
    // holds a character 936 lacks.
    EXPECT_EQ(CardTextFileBytes(decoded.text, decoded.encoding).view(), file.view());
  }
}

TEST(MatchesUtf8Rule, RefusesMalformedUtf8) {
  // Malformed inputs: a cut sequence, an overlong form, a surrogate, a value past U+10FFFF, a
  // stray continuation after a whole character, and a lone continuation byte.
  for (const char* bytes : {"\xE5\x86", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\xE5\x86\xBB\xBB", "\x80"}) {
    SCOPED_TRACE(bytes);
    for (Utf8Rule rule : {Utf8Rule::AnyMultiByte, Utf8Rule::HanOnly,
                          Utf8Rule::HanAndPunctuation, Utf8Rule::CommonHanAndPunctuation}) {
      EXPECT_FALSE(MatchesUtf8Rule(bytes, rule));
    }
  }
  EXPECT_FALSE(MatchesUtf8Rule("plain", Utf8Rule::AnyMultiByte));
  EXPECT_FALSE(MatchesUtf8Rule("\xE3\x80\x82", Utf8Rule::HanAndPunctuation));  // "。" alone
  // Any well-formed non-ASCII character satisfies AnyMultiByte.
  EXPECT_TRUE(MatchesUtf8Rule("\xC3\xA9", Utf8Rule::AnyMultiByte));
}

}  // namespace
}  // namespace cb
