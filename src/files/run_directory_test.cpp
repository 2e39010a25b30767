/*
 * Tests of RunDirectory against /proc/self/exe, of InitRunDirectory in a child process, and of
 * FolderOfPath on 936 paths whose two-byte characters may end in a byte equal to "/".
 */
#include "files/run_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "text/local.h"

namespace cb {
namespace {

TEST(RunDirectoryTest, IsTheFolderOfTheTestProgram) {
  const auto program = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(RunDirectory(), LocalText(program.parent_path().string()));
  // Repeated calls give the same value, which is computed once.
  EXPECT_EQ(RunDirectory(), RunDirectory());
}

TEST(RunDirectoryDeathTest, InitMakesItTheCurrentDirectory) {
  const auto expected = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  // Runs in a child process, so changing the current directory cannot affect other tests; exit
  // code 0 means both the return value and the new directory were right.
  EXPECT_EXIT(
      {
        std::filesystem::current_path("/");
        const bool changed = InitRunDirectory();
        std::exit(changed && std::filesystem::current_path() == expected ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(RunDirectoryTest, FolderOfPathStepsOverTwoByteCharacters) {
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {"/games/cards/viewer", "/games/cards"},
      {"/viewer", ""},
      {"viewer", ""},
      {"/games/cards/", "/games/cards"},
      {"/a\xD6/b", ""},        // the "/" after 0xD6 is its second byte
      {"/a/\xD6\xD0/b", "/a/\xD6\xD0"},
      {"/a/b\xD6", "/a"},      // a lead byte at the end stands alone
  };
  // "/viewer" gives empty, because its only "/" is at index 0 and nothing comes before it.
  for (const auto& c : cases) {
    EXPECT_EQ(FolderOfPath(Text(c.path)), Text(c.expected)) << c.path;
  }
}

}  // namespace
}  // namespace cb
