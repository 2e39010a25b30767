/*
 * Tests the undo journal. A record must round-trip through EncodeUndoRecord and DecodeUndoRecord,
 * and every cut or one-bit change must be refused. UndoNewest must work newest record first and
 * leave files changed since alone. A batch import run in a helper process and killed at random
 * moments must leave every file old or new, with a record that takes back exactly the new ones.
 */
#include "keep/undo_journal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <random>
#include <thread>

#include "keep/card_texts.h"
#include "keep/description_edit.h"
#include "keep/keep_test_data.h"
#include "keep/po_exchange.h"
#include "platform/codepage/codepage.h"
#include "platform/po/po_file.h"
#include "platform/sys/replace_file.h"
#include "testing/child_process.h"
#include "testing/temp_folder.h"

namespace cb {
namespace {

namespace fs = std::filesystem;
using keeptest::CardFile;
using keeptest::WriteFile;
using testsupport::ReadFileBytes;
using testsupport::TempFolder;

TEST(UndoRecord, ReadsBackWholeAndRefusesAnythingTornOrChanged) {
  // The first file's old bytes hold a NUL, CR and LF, and the second has empty old bytes, so only
  // the length prefixes can delimit the pieces.
  const std::vector<UndoFile> files = {
      {LocalText("角色/卡牌1.card_description"), "/x/\xBD\xC7/1", Bytes(std::string("old\0\r\n", 6)),
       Bytes(std::string("new"))},
      {Text("b"), "/x/b", Bytes(), Bytes(std::string("n"))},
  };
  const std::string bytes = EncodeUndoRecord(files);
  const auto back = DecodeUndoRecord(bytes);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].path, files[0].path);
  EXPECT_EQ((*back)[0].nativePath, files[0].nativePath);
  EXPECT_EQ((*back)[0].before, files[0].before);
  EXPECT_EQ((*back)[1].after, files[1].after);
  // Every prefix, the empty one included, must fail to decode.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(DecodeUndoRecord(bytes.substr(0, cut))) << cut;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    // Flipping one bit anywhere (marker, lengths, data or check value) must be refused.
    changed[at] = static_cast<char>(changed[at] ^ 0x10);
    EXPECT_FALSE(DecodeUndoRecord(changed)) << at;
  }
}

TEST(UndoNewest, RestoresOnlyFilesStillHoldingTheNewBytesNewestRecordFirst) {
  TempFolder temp;
  const std::string undo = temp.path() / "undo";
  // On disk, a holds the second record's new bytes, b was edited after that record, and c still
  // holds its old bytes, as if never written.
  const std::string a = temp.Write("a", "a2"), b = temp.Write("b", "b-edited"), c = temp.Write("c", "c1");
  ASSERT_TRUE(WriteUndoRecord(undo, {{Text("a"), a, Bytes(std::string("a0")), Bytes(std::string("a1"))}}).number);
  ASSERT_TRUE(WriteUndoRecord(undo, {{Text("a"), a, Bytes(std::string("a1")), Bytes(std::string("a2"))},
                                     {Text("b"), b, Bytes(std::string("b1")), Bytes(std::string("b2"))},
                                     {Text("c"), c, Bytes(std::string("c1")), Bytes(std::string("c2"))}})
                  .number);
  const UndoOutcome first = UndoNewest(undo);
  ASSERT_FALSE(first.empty);
  ASSERT_EQ(first.files.size(), 3u);
  EXPECT_EQ(first.files[0].outcome, WriteOutcome::kWritten);
  EXPECT_EQ(first.files[1].outcome, WriteOutcome::kSkipped);  // changed since: reported
  EXPECT_NE(platform::Cp936ToUtf8(first.files[1].reason.view()).find("改过"), std::string::npos);
  EXPECT_EQ(first.files[2].outcome, WriteOutcome::kSkipped);  // never written
  EXPECT_EQ(ReadFileBytes(a), "a1");
  EXPECT_EQ(ReadFileBytes(b), "b-edited");
  EXPECT_EQ(ReadFileBytes(c), "c1");
  // The first undo removed the newer record, so this one reaches the first and puts a back from a1
  // to a0; after it no record is left.
  EXPECT_EQ(UndoNewest(undo).files[0].outcome, WriteOutcome::kWritten);
  EXPECT_EQ(ReadFileBytes(a), "a0");
  EXPECT_TRUE(UndoNewest(undo).empty);
}

// A batch import of about a thousand files killed at random moments: every
// file holds its old or its new bytes, never anything else, and the undo
// record, when the import got as far as writing it, takes every file back.
TEST(UndoNewest, ABatchKilledAtAnyMomentLeavesOldOrNewFilesAndAUsableRecord) {
  TempFolder temp;
  const fs::path configuration = temp.MakeFolder("Configuration");
  const std::string undo = temp.path() / "undo";
  // 63 roles of 16 cards make 1008 files, numbered 1 to 1008 in their text through r * 16 + n.
  constexpr int kRoles = 63;
  std::vector<fs::path> files;
  std::vector<std::string> olds;
  for (int r = 0; r < kRoles; ++r) {
    for (int n = 1; n <= 16; ++n) {
      files.push_back(CardFile(configuration, "role" + std::to_string(r), n));
      olds.push_back("Card " + std::to_string(r * 16 + n) + " text.#FUGE#" + LocalText("旧").bytes());
      WriteFile(files.back(), olds.back());
    }
  }
  std::vector<platform::PoEntry> entries;
  std::vector<std::string> news;
  // Each entry's context and source come from the cards as read, converted to UTF-8, with one
  // shared new translation and no fuzzy mark, so the import should change every file.
  for (const CardText& card : ReadCardDescriptions(Text(configuration.string()))) {
    entries.push_back({platform::Cp936ToUtf8(CardPlace(card).view()),
                       platform::Cp936ToUtf8(DescriptionSource(card.bytes).view()), "新译文", false, ""});
  }
  ASSERT_EQ(entries.size(), files.size());
  // The expected new bytes keep the text before the first '#', the source, and replace the
  // translation.
  for (const std::string& old : olds) news.push_back(old.substr(0, old.find('#')) + "#FUGE#" + LocalText("新译文").bytes());
  const std::string po = temp.path() / "new.po";
  ASSERT_FALSE(platform::WritePoFile(po, "Content-Type: text/plain; charset=UTF-8\n", entries));

  // Runs the helper on the PO file, configuration and undo folder. With a delay, the helper is
  // killed after that long; otherwise it is waited for up to 120 seconds, and a timeout gives a
  // default ChildExit.
  auto runHelper = [&](std::optional<std::chrono::microseconds> killAfter) {
    testsupport::ChildProcess child(CB_KEEP_KILL_HELPER, testsupport::EnvironmentWith({}), temp.path(),
                                    temp.path() / "out", temp.path() / "err",
                                    {po, configuration.string(), undo});
    if (killAfter) {
      std::this_thread::sleep_for(*killAfter);
      return child.Kill();
    }
    return child.Wait(std::chrono::seconds(120)).value_or(testsupport::ChildExit{});
  };
  // Checks one round, then undoes it so the next round starts from the old files again.
  auto checkAndUndo = [&](int round) {
    std::size_t newCount = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string now = ReadFileBytes(files[i]);
      ASSERT_TRUE(now == olds[i] || now == news[i]) << "round " << round << ": " << files[i];
      newCount += now == news[i];
    }
    const std::optional<UndoRecord> record = NewestUndoRecord(undo);
    if (!record) {
      // Files are replaced only after the record is on disk, so no record must mean no new file.
      ASSERT_EQ(newCount, 0u) << "round " << round << ": files changed without a record";
      return;
    }
    const UndoOutcome undone = UndoNewest(undo);
    ASSERT_EQ(CountOutcomes(undone.files, WriteOutcome::kFailed), 0u);
    // The undo writes back exactly the files found new; those still old are skipped.
    EXPECT_EQ(CountOutcomes(undone.files, WriteOutcome::kWritten), newCount);
    for (std::size_t i = 0; i < files.size(); ++i) ASSERT_EQ(ReadFileBytes(files[i]), olds[i]) << round;
    EXPECT_FALSE(NewestUndoRecord(undo));
  };

  const auto start = std::chrono::steady_clock::now();
  // An uninterrupted run both checks the import and measures how long it takes.
  const testsupport::ChildExit whole = runHelper(std::nullopt);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_TRUE(whole.Clean()) << whole.Describe() << ReadFileBytes(temp.path() / "err");
  for (std::size_t i = 0; i < files.size(); ++i) ASSERT_EQ(ReadFileBytes(files[i]), news[i]);
  checkAndUndo(0);

  std::mt19937 random(std::random_device{}());
  // Kill moments are drawn up to 110% of the full run's time: for a run of 200000 microseconds,
  // from 0 to 220000, so some rounds are killed after the helper has finished.
  std::uniform_int_distribution<long> moment(0, took.count() * 11 / 10);
  for (int round = 1; round <= 12; ++round) {
    runHelper(std::chrono::microseconds(moment(random)));
    checkAndUndo(round);
    // A failing ASSERT inside the lambda returns only from the lambda, so the loop stops here.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace cb
