#include "keep/description_edit.h"

#include <gtest/gtest.h>

#include "text/local.h"

namespace cb {
namespace {

Bytes B(std::string_view bytes) { return Bytes(bytes); }

struct ComposeCase {
  const char* name;
  std::string file;
  std::string translation;  // UTF-8, made 936
  std::optional<std::string> expected;  // 936 bytes; nothing: refused
};

// Each case composed: the file bytes expected, or a refusal with a reason.
template <std::size_t N>
void ExpectComposed(const ComposeCase (&cases)[N]) {
  for (const ComposeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ComposedDescription composed = ComposeDescription(B(c.file), LocalText(c.translation));
    if (c.expected) {
      ASSERT_TRUE(composed.bytes) << composed.reason;
      EXPECT_EQ(composed.bytes->bytes(), *c.expected);
      EXPECT_EQ(StoredTranslationIn(*composed.bytes), LocalText(c.translation));
    } else {
      EXPECT_FALSE(composed.bytes);
      EXPECT_FALSE(composed.reason.empty());
    }
  }
}

TEST(ComposeDescription, KeepsTheSourceByteForByteAndRefusesWhatWouldNotReadBack) {
  const std::string tr = LocalText("译文").bytes();
  const std::string old = LocalText("旧译文").bytes();
  const ComposeCase cases[] = {
      {"plain source", "Deal 5 damage.", "译文", "Deal 5 damage.#FUGE#" + tr},
      {"stored translation replaced", "Deal 5.#FUGE#" + old, "译文", "Deal 5.#FUGE#" + tr},
      {"CRLF and trailing newline kept", "Line one\r\nLine two\r\n", "译文",
       "Line one\r\nLine two\r\n#FUGE#" + tr},
      {"empty source before the separator", "#FUGE#" + old, "译文", "#FUGE#" + tr},
      {"empty translation", "Deal 5.", "", std::nullopt},
      {"empty file", "", "译文", std::nullopt},
      {"separator in the translation", "Deal 5.", "甲#FUGE#乙", std::nullopt},
      {"three pieces", "a#FUGE#b#FUGE#c", "译文", std::nullopt},
      {"separator closing a one-piece file", "Deal 5.#FUGE#", "译文", std::nullopt},
      {"zero byte in the file", std::string("Deal\0 5.", 8), "译文", std::nullopt},
      {"source ending in half a character", "Deal 5.\x81", "译文", std::nullopt},
  };
  ExpectComposed(cases);
}

// A file an editor saved in UTF-8 stays UTF-8: the translation joins it in
// UTF-8 behind the source's own bytes, the mark kept.
TEST(ComposeDescription, KeepsAUtf8FileInUtf8) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string han = "造成伤害";  // UTF-8, common characters
  const ComposeCase cases[] = {
      {"with mark, one piece", bom + "Deal 5 " + han, "译文", bom + "Deal 5 " + han + "#FUGE#译文"},
      {"with mark, stored translation replaced", bom + "Deal 5.#FUGE#旧译文", "新译文",
       bom + "Deal 5.#FUGE#新译文"},
      {"without mark", han + "。\n", "译文", han + "。\n#FUGE#译文"},
      {"three pieces", bom + "a#FUGE#" + han + "#FUGE#c", "译文", std::nullopt},
      // A rare character would make the file read as 936 afterwards.
      {"rare character turns the file into 936", han, "\xE4\xB8\x8F", std::nullopt},
  };
  ExpectComposed(cases);
}

TEST(DescriptionSource, IsTheFirstOfTwoPiecesElseTheWholeText) {
  EXPECT_EQ(DescriptionSource(B("a\r\n#FUGE#b")), Text("a\r\n"));
  EXPECT_EQ(DescriptionSource(B("a#FUGE#b#FUGE#c")), Text("a#FUGE#b#FUGE#c"));
  EXPECT_EQ(DescriptionSource(B("plain")), Text("plain"));
  EXPECT_EQ(StoredTranslationIn(B("a#FUGE#b#FUGE#c")), Text());
}

TEST(TranslationFrom, RefusesCharactersCodePage936CannotHoldAndNamesThem) {
  const Translation936 fine = TranslationFromUtf8("造成5点伤害。");
  ASSERT_TRUE(fine.text);
  EXPECT_EQ(*fine.text, LocalText("造成5点伤害。"));

  // An emoji, a Korean syllable, and "²", which 936 writes as a stand-in "2".
  const Translation936 refused = TranslationFromUtf8("伤害😀한²😀");
  EXPECT_FALSE(refused.text);
  EXPECT_EQ(refused.unrepresentable, (std::vector<char32_t>{0x1F600, 0xD55C, 0xB2}));
  EXPECT_NE(refused.reason.bytes().find("U+1F600"), std::string::npos);
  EXPECT_NE(refused.reason.bytes().find("U+00B2"), std::string::npos);

  EXPECT_FALSE(TranslationFromUtf16(std::u16string_view(u"a\0b", 3)).text);
  EXPECT_FALSE(TranslationFromUtf8("\xC3(").text);
  EXPECT_TRUE(TranslationFromUtf16(u"€").text);  // 936 holds the euro as 0x80
}

}  // namespace
}  // namespace cb
