// Replacing whole files so that a crash at any moment leaves either the old
// file or the whole new one: the new bytes go to a new file beside the old,
// are flushed to the disk, and the new file is renamed over the old; the
// folder is flushed after. Never written in place. Paths are as the file
// system names them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cb::platform {

// Why a file could not be replaced: the file, the errno value and the reason
// in Chinese words a user can act on (UTF-8).
struct FileError {
  std::string path;
  int code = 0;
  std::string reason;
};

// The Chinese words for an errno value (UTF-8): "文件系统是只读的",
// "没有权限", "磁盘空间不足", "文件夹已不存在" and so on; an unknown value
// gives the system's own text after a general phrase.
std::string ErrnoWords(int code);

// Replaces the file with `content`: a new file of a unique name in the same
// folder (created exclusively), the old file's permission bits copied onto
// it (0644 less the umask when there is no old file), flushed, renamed over
// the target, the folder flushed. Nothing on success; on failure the error,
// the temporary file removed and the target untouched.
std::optional<FileError> ReplaceFileAtomically(const std::string& nativePath,
                                               std::string_view content);

struct FileReplacement {
  std::string nativePath;
  std::string_view content;
};

// Called after each new file has been written and before the next: how many
// are written of how many; false stops the batch before anything is renamed.
using ReplaceProgress = std::function<bool(std::size_t done, std::size_t total)>;

struct BatchReplaceResult {
  // One per replacement, in order: nothing when that file was replaced.
  std::vector<std::optional<FileError>> errors;
  // Stopped by the progress callback: then no file was replaced and every
  // temporary file is gone.
  bool cancelled = false;
};

// Replaces many files as ReplaceFileAtomically does one, faster: every new
// file written first, then all flushed at once (one sync of each file system
// they are on), then each renamed over its target (several folders at once,
// on a few threads of its own), then each distinct folder flushed once. A file that fails leaves its target untouched and the others
// go on.
BatchReplaceResult ReplaceFilesAtomically(const std::vector<FileReplacement>& files,
                                          const ReplaceProgress& progress = {});

// A new, empty file of a unique name beside `nativePath` (created
// exclusively), for a writer that fills it by name; its path, or the error.
struct TempFile {
  std::string path;
  std::optional<FileError> error;
};
TempFile ReserveTempFileBeside(const std::string& nativePath);

// Makes a filled temporary file the target: permission bits copied as
// ReplaceFileAtomically does, flushed, renamed over the target, the folder
// flushed. On failure the temporary file is removed.
std::optional<FileError> CommitTempFile(const std::string& tempPath, const std::string& nativePath);

}  // namespace cb::platform
