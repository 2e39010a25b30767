/*
 * Tests the PO exchange end to end on a temporary configuration folder. An exported file is
 * checked with gettext's msgfmt and then planned for import unchanged. An edited copy is imported
 * through RunPoCommand and taken back with UndoNewest, and the command line's exit statuses are
 * checked. Each test reads its cards with ReadCardDescriptions over the folder SetUp fills, so the
 * PO contexts are the role folders and card numbers written there.
 */
#include "keep/po_exchange.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "keep/keep_test_data.h"
#include "keep/po_command.h"
#include "keep/undo_journal.h"
#include "platform/codepage/codepage.h"
#include "platform/po/po_file.h"
#include "testing/child_process.h"
#include "testing/temp_folder.h"

namespace cb {
namespace {

namespace fs = std::filesystem;
using keeptest::CardFile;
using keeptest::WriteFile;
using testsupport::ReadFileBytes;
using testsupport::TempFolder;

// Converts a UTF-8 literal with LocalText and returns its bytes. Role folders, card file names and
// translations are written in these bytes, while the PO side stays UTF-8.
std::string G(std::string_view utf8) { return LocalText(utf8).bytes(); }

// A data set whose descriptions try the PO rules: newlines at either end of
// the source or of its translation, CRLF, quotes, a raw GBK role name, an
// upper-case extension, three pieces, no translation.
class PoExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration = temp.MakeFolder("Configuration");
    const std::string raw = G("角色");
    const std::vector<std::pair<std::string, std::string>> descriptions = {
        {"Hero", "Deal 5 damage."},
        {"Hero", "Deal 5 damage.#FUGE#" + G("造成5点伤害。")},
        {"Hero", "Line one\r\nLine two\r\n#FUGE#" + G("第一行\r\n第二行")},
        {"Hero", "\nStarts with a newline#FUGE#" + G("译文")},
        {"Hero", "Ends plain#FUGE#" + G("译文\n")},
        {"Hero", "Say \"hi\" \\ now\n"},
        {"Hero", "a#FUGE#b#FUGE#c"},
        {raw, "Raw role.#FUGE#" + G("原始")},
    };
    // Cards are numbered from 1 in list order, so the n-th description becomes card n of its role:
    // the PO context "Hero/n", or the raw role's name followed by "/8".
    int n = 0;
    for (const auto& [role, text] : descriptions) {
      ++n;
      WriteFile(CardFile(configuration, role, n), text);
      WriteFile(configuration / role / (G("卡牌") + std::to_string(n) + ".card_name"), "Name " + std::to_string(n));
    }
    // Card 1 gets an upper-case extension after it is written; the round trip still expects eight
    // entries, so it must still be read as a description.
    fs::rename(CardFile(configuration, "Hero", 1),
               configuration / "Hero" / (G("卡牌") + "1.CARD_DESCRIPTION"));
  }

  std::vector<CardText> Cards() const { return ReadCardDescriptions(Text(configuration.string())); }

  std::map<fs::path, std::string> Snapshot() const {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(configuration))
      if (entry.is_regular_file()) files[entry.path()] = ReadFileBytes(entry.path());
    return files;
  }

  // Runs msgfmt with --check, discarding the compiled output and keeping stderr in msgfmt.err for
  // the failure message. It needs msgfmt on the PATH, and std::system gives 0 only when the
  // command succeeded.
  int Msgfmt(const std::string& po) const {
    const std::string command = "msgfmt --check -o /dev/null '" + po + "' 2>'" +
                                (temp.path() / "msgfmt.err").string() + "'";
    return std::system(command.c_str());
  }

  TempFolder temp;
  fs::path configuration;
  // Declared after temp, so temp is constructed first and its path exists when this is
  // initialised.
  std::string undo = temp.path() / "undo";
};

TEST_F(PoExchange, ExportPassesMsgfmtAndImportingItBackChangesNothing) {
  const std::string po = temp.path() / "cards.po";
  const PoExportOutcome exported = ExportPo(Cards(), po);
  ASSERT_TRUE(exported.error.empty());
  // No machine translation is passed, so every entry is either stored or left empty.
  EXPECT_EQ(exported.entries, 8u);
  EXPECT_EQ(exported.stored, 5u);
  ASSERT_EQ(Msgfmt(po), 0) << ReadFileBytes(temp.path() / "msgfmt.err") << ReadFileBytes(po);

  // Taken before planning, so the comparison at the end shows PlanPoImport wrote nothing.
  const auto before = Snapshot();
  const ImportPlan plan = PlanPoImport(po, Cards());
  ASSERT_TRUE(plan.error.empty());
  EXPECT_TRUE(plan.writes.empty());
  // Cards without a translation come back untranslated. Cards 4 and 5, whose translation's leading
  // or trailing newline differs from the source, must read back as the translation they were
  // exported from.
  for (const ImportItem& item : plan.items) {
    EXPECT_TRUE(item.status == ImportStatus::kUnchanged || item.status == ImportStatus::kUntranslated)
        << platform::Cp936ToUtf8(item.place.view()) << " " << static_cast<int>(item.status);
  }
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(PoExchange, AnEditedEntryChangesExactlyItsFileAndAStaleOneIsReported) {
  const std::string po = temp.path() / "cards.po";
  ASSERT_TRUE(ExportPo(Cards(), po).error.empty());
  platform::PoRead read = platform::ReadPoFile(po);
  // The raw role's context is its folder name converted from 936 to UTF-8, as the PO file holds
  // it.
  const std::string rawPlace = platform::Cp936ToUtf8(G("角色")) + "/8";
  for (platform::PoEntry& entry : read.entries) {
    if (entry.context == rawPlace) entry.translation = "新的原始";
    if (entry.context == "Hero/6") entry.translation = "说\"嗨\"\n";
    // With the msgid changed, the source no longer matches the card's, so the entry is reported
    // and not written.
    if (entry.context == "Hero/5") entry.source = "Ends plain, changed";  // stale
    // A fuzzy entry, skipped because the command runs without --fuzzy.
    if (entry.context == "Hero/2") {
      entry.translation = "待审";
      entry.fuzzy = true;
    }
  }
  // WritePoFile gives a value that tests false when the write succeeded.
  ASSERT_FALSE(platform::WritePoFile(po, "Content-Type: text/plain; charset=UTF-8\n", read.entries));
  auto expected = Snapshot();
  // Only cards 8 and 6 should change; card 6 had no translation, so the separator and the new
  // translation follow its source.
  expected[CardFile(configuration, G("角色"), 8)] = "Raw role.#FUGE#" + G("新的原始");
  expected[CardFile(configuration, "Hero", 6)] = "Say \"hi\" \\ now\n#FUGE#" + G("说\"嗨\"\n");

  std::ostringstream out, err;
  // The folder resolver hands the given folder back unchanged.
  const int status = RunPoCommand({"--import-po", po, configuration.string()},
                                  [](const Text& folder) { return std::optional<Text>(folder); }, undo, out, err);
  // Exit status 1 comes from the stale entry, although the two other files were written.
  EXPECT_EQ(status, 1) << err.str();  // the stale entry
  EXPECT_NE(err.str().find("Hero/5"), std::string::npos) << err.str();
  EXPECT_NE(out.str().find("写入 2 个文件"), std::string::npos) << out.str();
  EXPECT_EQ(Snapshot(), expected);

  // The import left one undo record for both files; undoing it must restore their exact earlier
  // bytes, including card 6 without any separator.
  ASSERT_FALSE(UndoNewest(undo).empty);
  expected[CardFile(configuration, G("角色"), 8)] = "Raw role.#FUGE#" + G("原始");
  expected[CardFile(configuration, "Hero", 6)] = "Say \"hi\" \\ now\n";
  EXPECT_EQ(Snapshot(), expected);
}

TEST_F(PoExchange, CommandLineStatuses) {
  const auto run = [&](const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    return RunPoCommand(arguments,
                        [&](const Text& folder) -> std::optional<Text> {
                          // An empty folder stands for the default one, here the test's
                          // configuration; a path that is not a directory resolves to nothing.
                          if (folder.empty()) return Text(configuration.string());
                          if (!fs::is_directory(folder.bytes())) return std::nullopt;
                          return folder;
                        },
                        undo, out, err);
  };
  const std::string po = temp.path() / "cards.po";
  // Status 2 for a missing PO path, too many arguments, or a folder the resolver refuses. Status 0
  // for exporting to the default folder and for importing that file with --fuzzy. Status 1 when
  // the PO file to import does not exist.
  EXPECT_EQ(run({"--export-po"}), 2);
  EXPECT_EQ(run({"--export-po", po, "a", "b"}), 2);
  EXPECT_EQ(run({"--export-po", po, (temp.path() / "nowhere").string()}), 2);
  EXPECT_EQ(run({"--export-po", po}), 0);
  EXPECT_EQ(run({"--import-po", po, "--fuzzy"}), 0);
  EXPECT_EQ(run({"--import-po", (temp.path() / "missing.po").string()}), 1);
}

}  // namespace
}  // namespace cb
