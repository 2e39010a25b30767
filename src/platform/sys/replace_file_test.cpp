/*
 * Checks the replacement functions against a real temporary folder: the bytes and permission bits
 * after a replacement, a symbolic link's target, failures that must leave the old file and no
 * temporary file, and the batch's per-file errors, progress calls and cancellation. Failures that
 * need a read-only folder or a write limit run in a forked child, so the changed user and limit
 * end with that process, and the errno comes back as its exit status. Leftovers lists a whole
 * folder, so a temporary file left beside a target breaks the comparison.
 */
#include "platform/sys/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "testing/child_process.h"
#include "testing/temp_folder.h"

namespace cb::platform {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempFolder;

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, so
  // the result compares directly with the mode given to chmod.
  return info.st_mode & 07777;
}

// Names in the folder other than `keep`: a temporary file left behind shows.
std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  // Every name is returned, so callers compare against the exact set of targets they expect.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// The errno a replacement met in a child process, run as an ordinary user
// when the tests run as root (root writes into read-only folders), with
// writes limited to `fileSizeLimit` bytes when given; 0 when it succeeded.
int CodeInChild(const std::function<std::optional<FileError>()>& replace,
                std::optional<rlim_t> fileSizeLimit = std::nullopt) {
  const pid_t child = fork();
  if (child == 0) {
    if (fileSizeLimit) {
      // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
      // child.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*fileSizeLimit, *fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Exit status 250 reports that the user could not be changed; errno values are reduced modulo
    // 250, so EACCES (13) and EFBIG (27) pass through unchanged.
    if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(250);
    const std::optional<FileError> error = replace();
    _exit(error ? error->code % 250 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal gives -1, which matches no errno.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReplaceFileAtomically, WritesTheBytesAndKeepsTheModeBits) {
  TempFolder temp;
  // 0444 must still be replaced: renaming over a file needs write permission on the folder, not on
  // the file.
  for (const mode_t mode : {mode_t{0640}, mode_t{0444}, mode_t{0755}}) {
    const fs::path file = temp.Write("card", "old bytes");
    chmod(file.c_str(), mode);
    // The explicit length 20 keeps the embedded NUL and the text after it.
    const std::string content("new\r\nbytes\0with zero", 20);
    ASSERT_FALSE(ReplaceFileAtomically(file, content));
    EXPECT_EQ(ReadFileBytes(file), content);
    EXPECT_EQ(ModeOf(file), mode);
    EXPECT_EQ(Leftovers(temp.path()), std::vector<std::string>{"card"});
    fs::remove(file);
  }
}

TEST(ReplaceFileAtomically, ReplacesTheFileALinkLeadsToAndKeepsTheLink) {
  TempFolder temp;
  const fs::path real = temp.Write("real", "old");
  fs::create_symlink(real, temp.path() / "link");
  ASSERT_FALSE(ReplaceFileAtomically(temp.path() / "link", "new"));
  EXPECT_TRUE(fs::is_symlink(temp.path() / "link"));
  EXPECT_EQ(ReadFileBytes(real), "new");
}

TEST(ReplaceFileAtomically, FailuresLeaveTheTargetAndNoTemporaryFile) {
  TempFolder temp;
  const fs::path folder = temp.MakeFolder("role");
  const fs::path file = temp.Write("role/card", "old bytes");
  // The unprivileged child must be able to reach the folder and read the file.
  chmod(temp.path().c_str(), 0755);
  chmod(file.c_str(), 0644);

  // A read-only folder stops the temporary file from being created, so nothing is written at all.
  chmod(folder.c_str(), 0555);
  EXPECT_EQ(CodeInChild([&] { return ReplaceFileAtomically(file, "new"); }), EACCES);
  // Writable again, so the temporary file is created and the write limit makes the failure happen
  // partway through the content.
  chmod(folder.c_str(), 0777);
  // A write limit stands in for a full disk; the rest of the content does not fit.
  EXPECT_EQ(CodeInChild([&] { return ReplaceFileAtomically(file, std::string(100000, 'x')); },
                        rlim_t{4096}),
            EFBIG);
  EXPECT_EQ(ReadFileBytes(file), "old bytes");
  EXPECT_EQ(Leftovers(folder), std::vector<std::string>{"card"});

  // A missing folder fails without any child process, and the error names the target path as
  // given.
  const std::optional<FileError> gone = ReplaceFileAtomically(temp.path() / "gone/card", "new");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->code, ENOENT);
  EXPECT_EQ(gone->path, temp.path() / "gone/card");
  EXPECT_EQ(gone->reason, "文件夹已不存在");
}

TEST(ErrnoWords, NamesTheCommonCausesInWords) {
  EXPECT_EQ(ErrnoWords(EROFS), "文件系统是只读的");
  EXPECT_EQ(ErrnoWords(ENOSPC), "磁盘空间不足");
  EXPECT_NE(ErrnoWords(EACCES).find("没有权限"), std::string::npos);
}

TEST(ReplaceFilesAtomically, WritesTheOthersWhenOneFails) {
  TempFolder temp;
  std::vector<std::string> contents;
  std::vector<FileReplacement> files;
  for (int i = 0; i < 12; ++i) {
    const std::string folder = "role" + std::to_string(i % 3);
    temp.MakeFolder(folder);
    temp.Write(folder + "/card" + std::to_string(i), "old");
    contents.push_back("new " + std::to_string(i));
  }
  for (int i = 0; i < 12; ++i)
    files.push_back({temp.path() / ("role" + std::to_string(i % 3)) / ("card" + std::to_string(i)),
                     contents[i]});
  // Item 5 (folder role2, since 5 % 3 is 2) now points into a missing folder, while its real card
  // stays in role2.
  files[5].nativePath = temp.path() / "missing/card5";
  std::size_t calls = 0;
  const BatchReplaceResult result =
      ReplaceFilesAtomically(files, [&](std::size_t done, std::size_t total) {
        // Each call must report one more file done than the last, counting from 1.
        EXPECT_EQ(done, ++calls);
        EXPECT_EQ(total, 12u);
        return true;
      });
  EXPECT_FALSE(result.cancelled);
  ASSERT_EQ(result.errors.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    if (i == 5) {
      ASSERT_TRUE(result.errors[i]);
      EXPECT_EQ(result.errors[i]->code, ENOENT);
      EXPECT_EQ(ReadFileBytes(temp.path() / "role2/card5"), "old");
    } else {
      EXPECT_FALSE(result.errors[i]) << result.errors[i]->reason;
      EXPECT_EQ(ReadFileBytes(files[i].nativePath), contents[i]);
    }
  }
  // Each folder holds exactly its four cards; role2's still includes the untouched card5, and no
  // temporary file remains.
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(Leftovers(temp.path() / ("role" + std::to_string(r))).size(), 4u);
}

TEST(ReplaceFilesAtomically, CancelledBeforeAnyRenameChangesNothing) {
  TempFolder temp;
  std::vector<FileReplacement> files;
  for (int i = 0; i < 6; ++i) {
    temp.Write("card" + std::to_string(i), "old");
    files.push_back({temp.path() / ("card" + std::to_string(i)), "new"});
  }
  const BatchReplaceResult result =
      ReplaceFilesAtomically(files, [](std::size_t done, std::size_t) { return done < 4; });
  EXPECT_TRUE(result.cancelled);
  for (const FileReplacement& file : files) EXPECT_EQ(ReadFileBytes(file.nativePath), "old");
  EXPECT_EQ(Leftovers(temp.path()).size(), 6u);
}

}  // namespace
}  // namespace cb::platform
