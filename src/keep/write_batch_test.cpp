/*
 * Tests ExecuteWrites end to end on a temporary Configuration tree. Each case writes a card
 * description file and reads it back through ReadCardDescription. It then composes the translated
 * text with ComposeDescription and plans a single write. Afterwards it checks the file's bytes and
 * mode, what is left in its folder, and the undo record through UndoNewest. Cases that need
 * another user or a file size limit run ExecuteWrites in a forked child, which reports its
 * outcomes over a pipe. A second test cancels a ten-file batch through the progress callback.
 */
#include "keep/write_batch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/concat.h"
#include "keep/card_texts.h"
#include "keep/description_edit.h"
#include "keep/undo_journal.h"
#include "testing/child_process.h"
#include "testing/temp_folder.h"
#include "platform/codepage/codepage.h"
#include "text/local.h"

namespace cb {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempFolder;

// One file's result with its reason turned into UTF-8, so expectations can search it for UTF-8
// pieces and print it readably.
struct Outcome {
  WriteOutcome outcome;
  std::string reason;  // UTF-8 of the 936 reason
};

// Keeps each file's outcome and reason in batch order and drops the path; the child uses it too
// before it reports.
std::vector<Outcome> Simplified(const BatchOutcome& batch) {
  std::vector<Outcome> outcomes;
  for (const FileOutcome& file : batch.files)
    outcomes.push_back({file.outcome, platform::Cp936ToUtf8(file.reason.view())});
  return outcomes;
}

// ExecuteWrites in a child process: as an ordinary user when the tests run
// as root (root writes into read-only folders anyway), with its writes
// limited to `fileSizeLimit` bytes (a full disk) when given.
std::vector<Outcome> WritesInChild(const std::vector<PlannedWrite>& writes, const std::string& undo,
                                   std::optional<rlim_t> fileSizeLimit) {
  // The child writes into pipeEnds[1] and the parent reads pipeEnds[0]. Each closes the end it
  // does not use, so the parent's read sees end of file once the child exits.
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    if (fileSizeLimit) {
      // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error that ExecuteWrites can
      // report, instead of the signal ending the child.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*fileSizeLimit, *fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The user is changed only when running as root; if that fails the child exits with 3 and the
    // parent's exit check fails.
    if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(3);
    std::string report;
    // One report line per file: the outcome's enum value as one digit, then the UTF-8 reason.
    for (const Outcome& o : Simplified(ExecuteWrites(writes, undo)))
      report += std::to_string(static_cast<int>(o.outcome)) + o.reason + "\n";
    if (write(pipeEnds[1], report.data(), report.size()) < 0) _exit(4);
    // _exit keeps the forked copy from running the exit handlers of the test process.
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string report;
  char buffer[4096];
  // Reads until the child's end is closed (read returns 0) or read fails.
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Exit code 0 only when any user change and the report's write succeeded; 3 and 4 mark those
  // failures.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<Outcome> outcomes;
  for (std::size_t at = 0; at < report.size();) {
    const std::size_t end = report.find('\n', at);
    // The first character goes back to the enum by declaration order, so "1..." gives kSkipped;
    // the rest up to the newline is the reason.
    outcomes.push_back({static_cast<WriteOutcome>(report[at] - '0'), report.substr(at + 1, end - at - 1)});
    at = end + 1;
  }
  return outcomes;
}

// The permission bits with the setuid, setgid and sticky bits, failing the expectation when stat
// fails.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// kHere runs ExecuteWrites in this process; kAsUser runs it in a child that leaves root; kFull
// does the same with a 1024-byte file size limit.
enum class Run { kHere, kAsUser, kFull };

struct WriteCase {
  const char* name;
  std::string roleName;       // as the file system holds it (raw bytes allowed)
  std::string fileName;       // as the file system holds it
  std::string content;
  std::string translation;    // UTF-8
  mode_t fileMode = 0644;
  // Applied to the role folder only after the card was read and any overwrite was made, so the
  // read itself never meets it.
  mode_t folderMode = 0777;
  Run run = Run::kHere;
  std::string changedAfterRead;  // written over the file after it was read, when not empty
  std::optional<std::string> expected;  // the file after; nothing: as it was
  const char* reason = "";              // a piece of the reason when not written
};

// The bytes LocalText holds for a UTF-8 literal; the cases build names, stored text and expected
// results with it.
std::string G(std::string_view utf8) { return LocalText(utf8).bytes(); }

TEST(ExecuteWrites, WritesEachCaseByteForByteOrLeavesTheFileAndSaysWhy) {
  // The translation as it must appear in each written file, after the "#FUGE#" marker.
  const std::string tr = G("造成5点伤害");
  const std::string card3 = G("卡牌3.card_description");
  // Fields follow WriteCase's order. In "full file system" the composed file is 7 + 6 + 3000 =
  // 3013 bytes, past the child's 1024-byte limit.
  const WriteCase cases[] = {
      {"plain English", "Hero", card3, "Deal 5 damage.", "造成5点伤害", 0644, 0777, Run::kHere, "",
       "Deal 5 damage.#FUGE#" + tr},
      {"stored translation replaced", "Hero", card3, "Deal 5.#FUGE#" + G("旧"), "造成5点伤害", 0644,
       0777, Run::kHere, "", "Deal 5.#FUGE#" + tr},
      {"raw GBK folder name", G("角色"), card3, "Deal 5.", "造成5点伤害", 0644, 0777, Run::kHere, "",
       "Deal 5.#FUGE#" + tr},
      {"upper-case extension", "Hero", G("卡牌3.CARD_DESCRIPTION"), "Deal 5.", "造成5点伤害", 0644,
       0777, Run::kHere, "", "Deal 5.#FUGE#" + tr},
      {"CRLF and a trailing newline", "Hero", card3, "Line\r\nTwo\r\n", "造成5点伤害", 0644, 0777,
       Run::kHere, "", "Line\r\nTwo\r\n#FUGE#" + tr},
      {"read-only file keeps its mode", "Hero", card3, "Deal 5.", "造成5点伤害", 0444, 0777,
       Run::kAsUser, "", "Deal 5.#FUGE#" + tr},
      {"read-only folder", "Hero", card3, "Deal 5.", "造成5点伤害", 0644, 0555, Run::kAsUser, "",
       std::nullopt, "没有权限"},
      {"changed on disk since read", "Hero", card3, "Deal 5.", "造成5点伤害", 0644, 0777, Run::kHere,
       "Deal 6.", std::nullopt, "被改过"},
      {"full file system", "Hero", card3, "Deal 5.", std::string(3000, 'x'), 0644, 0777, Run::kFull,
       "", std::nullopt, "空间不足"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    // 0755 on the root and 0777 on undo let the child, once it is no longer root, reach the card
    // and write its undo record.
    chmod(temp.path().c_str(), 0755);
    const fs::path undo = temp.MakeFolder("undo");
    chmod(undo.c_str(), 0777);
    const fs::path configuration = temp.MakeFolder("Configuration");
    const fs::path roleFolder = configuration / c.roleName;
    fs::create_directory(roleFolder);
    const fs::path file = roleFolder / c.fileName;
    std::ofstream(file, std::ios::binary) << c.content;
    chmod(file.c_str(), c.fileMode);

    // The folder path goes to 936 component by component, so the raw GBK folder keeps its bytes.
    const Text roleText(platform::FilePathTo936(roleFolder.string()));
    // Card 3 must be found by its number, with the upper-case extension as well.
    const std::optional<CardText> card = ReadCardDescription(roleText, 3);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->nativePath, file.string());
    ASSERT_EQ(card->bytes.bytes(), c.content);
    const Translation936 translation = TranslationFromUtf8(c.translation);
    ASSERT_TRUE(translation.text);
    const ComposedDescription composed = ComposeDescription(card->bytes, *translation.text);
    ASSERT_TRUE(composed.bytes) << composed.reason;
    // The planned write carries the bytes as read, which ExecuteWrites can hold against the file
    // on disk.
    const std::vector<PlannedWrite> writes = {{card->path, card->nativePath, card->bytes, *composed.bytes}};
    // Overwritten after the read so the disk no longer matches card->bytes; that case expects
    // "Deal 6." left in place.
    if (!c.changedAfterRead.empty()) std::ofstream(file, std::ios::binary) << c.changedAfterRead;
    chmod(roleFolder.c_str(), c.folderMode);

    const std::vector<Outcome> outcomes =
        c.run == Run::kHere ? Simplified(ExecuteWrites(writes, undo))
                            : WritesInChild(writes, undo, c.run == Run::kFull ? std::optional<rlim_t>(1024)
                                                                               : std::nullopt);
    // Restored before any ASSERT can leave the loop, so the folder can be listed, read and
    // removed.
    chmod(roleFolder.c_str(), 0777);
    ASSERT_EQ(outcomes.size(), 1u);
    // What the file held just before ExecuteWrites ran.
    const std::string before = c.changedAfterRead.empty() ? c.content : c.changedAfterRead;
    EXPECT_EQ(ReadFileBytes(file), c.expected.value_or(before));
    // The mode is kept whether or not the file was written; the read-only case is still 0444 after
    // its write.
    EXPECT_EQ(ModeOf(file), c.fileMode);
    if (c.expected) {
      EXPECT_EQ(outcomes[0].outcome, WriteOutcome::kWritten) << outcomes[0].reason;
    } else {
      EXPECT_NE(outcomes[0].outcome, WriteOutcome::kWritten);
      EXPECT_NE(outcomes[0].reason.find(c.reason), std::string::npos) << outcomes[0].reason;
    }
    // Nothing but the card's own file is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(roleFolder), fs::directory_iterator()), 1);
    // A written file can be taken back; an unwritten one leaves no record.
    const UndoOutcome undone = UndoNewest(undo);
    // A record exists exactly when the write happened.
    EXPECT_EQ(undone.empty, !c.expected.has_value());
    if (c.expected) {
      // Undo restores the bytes the card had when it was read.
      EXPECT_EQ(ReadFileBytes(file), c.content);
    }
  }
}

TEST(ExecuteWrites, CancelledThroughProgressWritesNothingAndKeepsNoRecord) {
  TempFolder temp;
  std::vector<PlannedWrite> writes;
  for (int i = 0; i < 10; ++i) {
    const fs::path file = temp.Write("card" + std::to_string(i), "old");
    // Each plan's old bytes match the disk, so only the cancel can stop these writes.
    writes.push_back({Text(file.string()), file.string(), Bytes(std::string("old")), Bytes(std::string("new"))});
  }
  std::size_t seen = 0;
  const BatchOutcome batch =
      ExecuteWrites(writes, temp.path() / "undo", [&](std::size_t done, std::size_t total) {
        seen = done;
        EXPECT_EQ(total, 10u);
        // Goes on while done is 0 to 6 and asks to stop at 7.
        return done < 7;
      });
  EXPECT_TRUE(batch.cancelled);
  // Seven was the last count seen, so the callback was not called again after it returned false.
  EXPECT_EQ(seen, 7u);
  // Although seven writes were reported done, every file still reads "old" and no undo record
  // exists.
  for (const PlannedWrite& w : writes) EXPECT_EQ(ReadFileBytes(w.nativePath), "old");
  EXPECT_FALSE(NewestUndoRecord(temp.path() / "undo"));
}

}  // namespace
}  // namespace cb
