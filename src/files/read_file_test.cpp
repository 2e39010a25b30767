/*
 * Tests of ReadWholeFile on files in a temporary folder. They cover exact content, Chinese names,
 * and all four mixes of UTF-8 and raw 936 names for folder and file. They also cover things that
 * are not readable regular files, and flock: a writer's exclusive lock empties the result, while a
 * reader's shared lock does not.
 */
#include "files/read_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temp_folder.h"
#include "text/local.h"

namespace cb {
namespace {

using namespace std::string_literals;

Text LocalPath(const std::filesystem::path& path) { return LocalText(path.string()); }

class ReadWholeFileTest : public testing::Test {
 protected:
  testsupport::TempFolder folder_;
};

TEST_F(ReadWholeFileTest, ReadsEveryByteOfARegularFile) {
  // The content holds CR LF, a zero byte and high bytes, then 70000 more bytes, so every byte must
  // come back unchanged, however long the content.
  const std::string content = "line\r\n\0\xFF\xD6\xD0"s + std::string(70000, 'x');
  const auto file = folder_.Write("card.txt", content);
  EXPECT_EQ(ReadWholeFile(LocalPath(file)), Bytes(content));
}

TEST_F(ReadWholeFileTest, TakesTheLocalPathOfAChineseName) {
  const auto file = folder_.Write("描述1.txt", "text");
  EXPECT_EQ(ReadWholeFile(LocalPath(file)), Bytes(std::string_view("text")));
}

TEST_F(ReadWholeFileTest, FindsFoldersAndFilesUnderTheirUtf8OrRaw936Names) {
  // {folder as raw 936, file as raw 936}: every mix of the two namings.
  const bool forms[][2] = {{false, false}, {false, true}, {true, false}, {true, true}};
  int n = 0;
  for (const auto& [rawFolder, rawFile] : forms) {
    // Each mix gets its own numbered folder and file, so no case can find another case's entries.
    const std::string role = "剑圣" + std::to_string(++n);
    const std::string card = "卡牌" + std::to_string(n) + ".card_name";
    const auto native = [](const std::string& utf8, bool raw) {
      return std::filesystem::path(raw ? LocalText(utf8).bytes() : utf8);
    };
    const auto folder = folder_.path() / native(role, rawFolder);
    std::filesystem::create_directory(folder);
    std::ofstream(folder / native(card, rawFile), std::ios::binary) << "card " << n;
    // The path is always the UTF-8 spelling turned into 936; the read must find the entry however
    // it is stored.
    EXPECT_EQ(ReadWholeFile(LocalPath(folder_.path() / role / card)),
              Bytes("card " + std::to_string(n)))
        << "raw folder " << rawFolder << ", raw file " << rawFile;
  }
}

TEST_F(ReadWholeFileTest, UnreadableThingsGiveEmptyBytes) {
  folder_.Write("empty.txt", "");
  const auto sub = folder_.MakeFolder("sub");
  const auto fifo = folder_.path() / "pipe";
  // With no writer, opening a FIFO to read would block; the case checks that it is refused and
  // gives nothing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* what;
    Text path;
  } cases[] = {
      {"the empty path", Text()},
      {"a missing file", LocalPath(folder_.path() / "missing.txt")},
      {"an empty file", LocalPath(folder_.path() / "empty.txt")},
      {"a folder", LocalPath(sub)},
      {"a FIFO (must not block)", LocalPath(fifo)},
  };
  for (const auto& c : cases) EXPECT_TRUE(ReadWholeFile(c.path).empty()) << c.what;
}

TEST_F(ReadWholeFileTest, AFileLockedByAWriterGivesEmptyBytes) {
  const auto file = folder_.Write("locked.txt", "busy");
  const int writer = open(file.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(flock(writer, LOCK_EX), 0);
  // The same file reads fully once unlocked, so the empty result came from the lock alone.
  EXPECT_TRUE(ReadWholeFile(LocalPath(file)).empty());
  flock(writer, LOCK_UN);
  EXPECT_EQ(ReadWholeFile(LocalPath(file)), Bytes(std::string_view("busy")));
  close(writer);
}

TEST_F(ReadWholeFileTest, AReaderDoesNotShutOutAnotherReader) {
  const auto file = folder_.Write("shared.txt", "both");
  const int reader = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // A shared lock held on another descriptor must not keep ReadWholeFile out.
  ASSERT_EQ(flock(reader, LOCK_SH), 0);
  EXPECT_EQ(ReadWholeFile(LocalPath(file)), Bytes(std::string_view("both")));
  close(reader);
}

}  // namespace
}  // namespace cb
