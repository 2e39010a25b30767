/*
 * Checks that CardFilesOf spells the card word as code page 936 bytes and places it after the
 * folder with one "/" separator, followed by the number and each file's suffix.
 */
#include "files/card_files.h"

#include <gtest/gtest.h>

#include <string>

namespace cb {
namespace {

// "卡牌" in code page 936.
const std::string kCard = "\xBF\xA8\xC5\xC6";

TEST(CardFilesTest, NamesEachCardsThreeFilesIn936) {
  const CardFiles third = CardFilesOf(Text(std::string("D:/Configuration/\xBD\xA3\xCA\xA5")), 3);
  const std::string base = "D:/Configuration/\xBD\xA3\xCA\xA5/" + kCard + "3";
  EXPECT_EQ(third.picture, Text(base + ".jpg"));
  EXPECT_EQ(third.name, Text(base + ".card_name"));
  EXPECT_EQ(third.description, Text(base + ".card_description"));
  // A folder already ending in "/" is joined without a second separator, and a two-digit number is
  // spelled whole.
  EXPECT_EQ(CardFilesOf(Text("role/"), 16).name, Text("role/" + kCard + "16.card_name"));
}

}  // namespace
}  // namespace cb
