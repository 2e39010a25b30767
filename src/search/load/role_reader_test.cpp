/*
 * Builds a temporary role folder whose card files are missing, misplaced, or saved in 936 or
 * UTF-8. It then checks each card field ReadRoleBlock gives back.
 */
#include "search/load/role_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/temp_folder.h"
#include "text/local.h"

namespace cb::search {
namespace {

// Converts the source file's UTF-8 literals to 936 bytes, the form the reader returns.
std::string Utf8To936(std::string_view utf8) { return LocalText(utf8).bytes(); }

TEST(ReadRoleBlock, ReadsNamesAndSplitsDescriptionsLeavingMissingFilesEmpty) {
  testsupport::TempFolder temp;
  temp.MakeFolder("角色");
  temp.Write("角色/卡牌1.card_name", "Fireball");
  // The text before "#FUGE#" becomes the source and the text after it the stored translation.
  temp.Write("角色/卡牌1.card_description", "Deal 2#FUGE#" + Utf8To936("造成2点"));
  temp.Write("角色/卡牌2.card_name", "Only a name");
  // An unreadable path leaves the name empty without failing the read.
  temp.MakeFolder("角色/卡牌3.card_name");  // a folder where the file should be
  // With two markers, the whole text stays the source and the stored translation stays empty.
  temp.Write("角色/卡牌3.card_description", "a#FUGE#b#FUGE#c");
  // Card 16 checks the last number in the range.
  temp.Write("角色/卡牌16.card_description", "Last");
  // Saved by UTF-8 editors, with and without the mark; a 936 name that is
  // valid UTF-8 by chance stays 936.
  temp.Write("角色/卡牌5.card_name", "\xEF\xBB\xBF冰霜新星");
  temp.Write("角色/卡牌5.card_description", "Freeze.#FUGE#冻结所有敌人。");
  temp.Write("角色/卡牌6.card_name", Utf8To936("毛驴"));

  const Text folder = LocalText(temp.path().string() + "/角色");
  const RoleBlock block = ReadRoleBlock(folder, LocalText("火焰法师"));

  EXPECT_EQ(block.Title().text, LocalText("火焰法师").view());
  const struct {
    int card;
    CardField field;
    std::string text;
  } cases[] = {
      {1, CardField::kName, "Fireball"},
      {1, CardField::kSource, "Deal 2"},
      {1, CardField::kStoredTranslation, Utf8To936("造成2点")},
      {2, CardField::kName, "Only a name"},
      {2, CardField::kSource, ""},
      {3, CardField::kName, ""},
      {3, CardField::kSource, "a#FUGE#b#FUGE#c"},
      {3, CardField::kStoredTranslation, ""},
      {4, CardField::kName, ""},
      {16, CardField::kSource, "Last"},
      {5, CardField::kName, Utf8To936("冰霜新星")},
      {5, CardField::kSource, "Freeze."},
      {5, CardField::kStoredTranslation, Utf8To936("冻结所有敌人。")},
      {6, CardField::kName, Utf8To936("毛驴")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(block.Card(c.card, c.field).text, c.text) << c.card << "/" << static_cast<int>(c.field);
  }
  // The folded form of the source is lowercased.
  EXPECT_EQ(block.Card(1, CardField::kSource).folded, "deal 2");
}

}  // namespace
}  // namespace cb::search
