// The built program's PO exchange, run from the command line with no
// display: what it exits with, what it says, and which files it writes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/temp_folder.h"
#include "text/local.h"

namespace cb::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::ReadFileBytes;

// Creates missing parent folders and writes the bytes unchanged.
void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

struct Outcome {
  // Stays -1 when the child did not exit within the wait or was ended by a signal, so a status
  // check then fails.
  int status = -1;
  std::string out;
  std::string err;
};

class PoCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    // Three cards in one role. Each has an English part and, after #FUGE#, a stored translation in
    // the bytes LocalText produces.
    for (int n = 1; n <= 3; ++n)
      WriteFile(Card(n), "Card " + std::to_string(n) + ".#FUGE#" + LocalText("卡" + std::to_string(n)).bytes());
  }

  fs::path Card(int n) const {
    return temp.path() / "data" / "Configuration" / fs::u8path("甲") /
           fs::u8path("卡牌" + std::to_string(n) + ".card_description");
  }
  // Lies under the XDG_STATE_HOME that Start sets.
  fs::path UndoFolder() const { return temp.path() / "state" / "card-browser" / "undo"; }

  // The program with the arguments, no display, its undo records under the test's folder.
  Outcome Start(const std::vector<std::string>& arguments) {
    // Removing every display variable shows that the PO commands need no display. XDG_STATE_HOME
    // keeps the undo records inside the test folder.
    const auto environment = testsupport::EnvironmentWith({{"DISPLAY", std::nullopt},
                                                           {"WAYLAND_DISPLAY", std::nullopt},
                                                           {"QT_QPA_PLATFORM", std::nullopt},
                                                           {"XDG_STATE_HOME", (temp.path() / "state").string()}});
    const fs::path out = temp.path() / "stdout", err = temp.path() / "stderr";
    ChildProcess child(CB_PROGRAM, environment, temp.path(), out, err, arguments);
    const std::optional<testsupport::ChildExit> exit = child.Wait(60s);
    Outcome run;
    if (exit && exit->exited) run.status = exit->status;
    run.out = ReadFileBytes(out);
    run.err = ReadFileBytes(err);
    return run;
  }

  testsupport::TempFolder temp;
};

TEST_F(PoCommandTest, ExportThenImportOfOneEditedEntryChangesExactlyThatFile) {
  const std::string po = (temp.path() / "cards.po").string();
  const std::string data = (temp.path() / "data").string();
  const Outcome exported = Start({"--export-po", po, data});
  ASSERT_EQ(exported.status, 0) << exported.err;
  // One exported entry per card, three in all.
  EXPECT_NE(exported.out.find("已导出 3 条"), std::string::npos) << exported.out;

  std::string text = ReadFileBytes(po);
  // Only card 2's msgstr is changed, and only its first occurrence.
  const std::string old = "msgstr \"卡2\"";
  ASSERT_NE(text.find(old), std::string::npos) << text;
  text.replace(text.find(old), old.size(), "msgstr \"第二张\"");
  WriteFile(po, text);
  // Cards 1 and 3 are kept byte for byte to prove the import leaves them alone.
  const std::string before1 = ReadFileBytes(Card(1)), before3 = ReadFileBytes(Card(3));

  const Outcome imported = Start({"--import-po", po, data});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("写入 1 个文件"), std::string::npos) << imported.out;
  // Card 2 keeps its English part. Only the part after the separator is rewritten, in the local
  // encoding.
  EXPECT_EQ(ReadFileBytes(Card(2)), "Card 2.#FUGE#" + LocalText("第二张").bytes());
  EXPECT_EQ(ReadFileBytes(Card(1)), before1);
  EXPECT_EQ(ReadFileBytes(Card(3)), before3);
  // The window's undo takes the record from the same folder.
  EXPECT_TRUE(fs::exists(UndoFolder()) && !fs::is_empty(UndoFolder()));
}

TEST_F(PoCommandTest, ExitsTwoForABadCommandLineAndOneForAPoFileItCannotRead) {
  const std::string data = (temp.path() / "data").string();
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    // A substring to look for. The empty string matches any stderr, so the missing-PO case checks
    // only status 1 and that something was said.
    std::string said;  // on standard error
  } const cases[] = {
      {"no file", {"--export-po"}, 2, "用法"},
      {"an unknown option", {"--import-po", "a.po", data, "--fast"}, 2, "用法"},
      {"a folder without data", {"--import-po", "a.po", (temp.path() / "nowhere").string()}, 2, "找不到数据文件夹"},
      {"a PO file that is not there", {"--import-po", (temp.path() / "missing.po").string(), data}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = Start(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_FALSE(run.err.empty());
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
  // --help prints to stdout and lists the export option.
  EXPECT_NE(Start({"--help"}).out.find("--export-po"), std::string::npos);
}

}  // namespace
}  // namespace cb::e2e
