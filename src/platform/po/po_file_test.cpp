/*
 * Checks that entries written by WritePoFile come back unchanged through ReadPoFile. It also
 * checks that a broken file, a missing file or an unwritable path gives complaints instead of a
 * crash.
 */
#include "platform/po/po_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/child_process.h"
#include "testing/temp_folder.h"

namespace cb::platform {
namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;

// The UTF-8 charset here is what the first test expects ReadPoFile to report back.
const char kHeader[] =
    "Project-Id-Version: test\nLanguage: zh_CN\nMIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n";

TEST(PoFile, EntriesComeBackAsWritten) {
  TempFolder temp;
  const std::string po = temp.path() / "cards.po";
  // The entries cover multi-line extracted comments, CRLF, quotes and backslashes that need
  // escaping, an empty translation and a fuzzy entry.
  const std::vector<PoEntry> entries = {
      {"角色/1", "Deal 5 damage.", "造成5点伤害。", false, "角色：角色\n卡牌：火球"},
      {"角色/2", "Line\r\nwith \"quotes\" and \\ back\r\n", "", false, ""},
      {"Hero/16", "Draw a card.", "抽一张牌。", true, "卡牌：抽"},
  };
  // Success is an empty optional, hence ASSERT_FALSE.
  ASSERT_FALSE(WritePoFile(po, kHeader, entries));
  const PoRead read = ReadPoFile(po);
  EXPECT_TRUE(read.errors.empty());
  EXPECT_EQ(read.charset, "UTF-8");
  ASSERT_EQ(read.entries.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(read.entries[i].context, entries[i].context);
    EXPECT_EQ(read.entries[i].source, entries[i].source);
    EXPECT_EQ(read.entries[i].translation, entries[i].translation);
    EXPECT_EQ(read.entries[i].fuzzy, entries[i].fuzzy);
    EXPECT_EQ(read.entries[i].extractedComments, entries[i].extractedComments);
  }
  // Reads the raw text to check that the fuzzy flag and each comment line appear in gettext's own
  // form.
  EXPECT_NE(ReadFileBytes(po).find("#, fuzzy"), std::string::npos);
  EXPECT_NE(ReadFileBytes(po).find("#. 卡牌：火球"), std::string::npos);
}

TEST(PoFile, ABrokenOrMissingFileIsAComplaintNotACrash) {
  TempFolder temp;
  // The msgstr string is left unterminated, so the file cannot parse.
  const auto broken = temp.Write("broken.po", "msgid \"a\"\nmsgstr \"b\nmsgid\n\"\"\"\n");
  EXPECT_FALSE(ReadPoFile(broken).errors.empty());
  EXPECT_FALSE(ReadPoFile(temp.path() / "missing.po").errors.empty());
  // The folder "gone" is never created, so the write is expected to return a complaint.
  EXPECT_TRUE(WritePoFile(temp.path() / "gone/out.po", kHeader, {}));
}

}  // namespace
}  // namespace cb::platform
