#include "platform/sys/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/sys/folder_files.h"

namespace cb::platform {
namespace {

// Past this many folders one sync of each file system is cheaper than a
// flush of each folder (a folder flush waits for a journal commit).
constexpr std::size_t kMostFolderFlushes = 8;
// Up to this many files each new file is flushed on its own; more share one
// sync of their file system.
constexpr std::size_t kMostFileFlushes = 4;
// Renames at once, each in its own folders: measured on ext4 with discard,
// 1600 renames over old files took 5.5 s alone, 1.0 s four at once, 0.3 s
// eight at once and 0.5 s sixteen at once.
constexpr std::size_t kRenameThreads = 8;

FileError ErrorOf(const std::string& path, int code) { return {path, code, ErrnoWords(code)}; }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a symbolic link leads to, so that the link stays a link; the
// path itself for anything else.
std::string TargetOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

std::string UniqueTempPath(const std::string& folder) {
  static std::atomic<std::uint64_t> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  return folder + "/.cb-keep-" + std::to_string(getpid()) + "-" +
         std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + "-" +
         std::to_string(random() % 1'000'000'000) + ".tmp";
}

// A new file of a unique name in the folder, open for writing; -1 with
// errno set on failure.
int CreateTemp(const std::string& folder, std::string& tempPath) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    tempPath = UniqueTempPath(folder);
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The old file's permission bits onto the new one; a missing old file
// leaves the mode the creation gave.
int CopyMode(int fd, const std::string& target) {
  struct stat info {};
  if (stat(target.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  return fchmod(fd, info.st_mode & 07777) == 0 ? 0 : errno;
}

int FlushFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  // Some file systems cannot flush a folder; the rename is as safe as they allow.
  return result == EINVAL || result == EROFS ? 0 : result;
}

int SyncFileSystemOf(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = syncfs(fd) == 0 ? 0 : errno;
  close(fd);
  return result;
}

// Writes the content to a new temporary file beside `target` with the
// target's mode; 0 and the temporary path, or the errno (nothing left).
int WriteTemp(const std::string& target, std::string_view content, bool flush,
              std::string& tempPath) {
  const int fd = CreateTemp(FolderOf(target), tempPath);
  if (fd < 0) return errno;
  int code = CopyMode(fd, target);
  if (code == 0 && !WriteAll(fd, content)) code = errno;
  if (code == 0 && flush && fsync(fd) != 0) code = errno;
  // A failed close can be the first report of a full disk.
  if (close(fd) != 0 && code == 0) code = errno;
  if (code != 0) unlink(tempPath.c_str());
  return code;
}

}  // namespace

std::string ErrnoWords(int code) {
  switch (code) {
    case EROFS: return "文件系统是只读的";
    case EACCES:
    case EPERM: return "没有权限（文件或文件夹不可写）";
    case ENOSPC: return "磁盘空间不足";
    case EDQUOT: return "超出了磁盘配额";
    case EFBIG: return "文件超出了允许的大小（空间不足）";
    case ENOENT: return "文件夹已不存在";
    case ENOTDIR: return "路径中有一项不是文件夹";
    case EISDIR: return "目标是一个文件夹";
    case EIO: return "磁盘读写出错";
    case ENAMETOOLONG: return "文件名太长";
    case EMFILE:
    case ENFILE: return "打开的文件太多";
    case ENOMEM: return "内存不足";
    case EBUSY: return "文件正被占用";
    case EXDEV: return "临时文件与目标不在同一文件系统";
    case ETXTBSY: return "文件正被运行";
    default: return std::string("写入失败：") + std::strerror(code);
  }
}

std::optional<FileError> ReplaceFileAtomically(const std::string& nativePath,
                                               std::string_view content) {
  const std::string target = TargetOf(nativePath);
  std::string tempPath;
  if (const int code = WriteTemp(target, content, true, tempPath); code != 0)
    return ErrorOf(nativePath, code);
  if (rename(tempPath.c_str(), target.c_str()) != 0) {
    const int code = errno;
    unlink(tempPath.c_str());
    return ErrorOf(nativePath, code);
  }
  if (const int code = FlushFolder(FolderOf(target)); code != 0) return ErrorOf(nativePath, code);
  return std::nullopt;
}

BatchReplaceResult ReplaceFilesAtomically(const std::vector<FileReplacement>& files,
                                          const ReplaceProgress& progress) {
  BatchReplaceResult result;
  result.errors.resize(files.size());
  const bool flushEach = files.size() <= kMostFileFlushes;
  std::vector<std::string> targets(files.size()), temps(files.size());
  auto dropTemps = [&] {
    for (std::string& temp : temps) {
      if (!temp.empty()) unlink(temp.c_str());
      temp.clear();
    }
  };

  for (std::size_t i = 0; i < files.size(); ++i) {
    targets[i] = TargetOf(files[i].nativePath);
    if (const int code = WriteTemp(targets[i], files[i].content, flushEach, temps[i]); code != 0) {
      result.errors[i] = ErrorOf(files[i].nativePath, code);
      temps[i].clear();
    }
    if (progress && !progress(i + 1, files.size())) {
      dropTemps();
      result.errors.assign(files.size(), std::nullopt);
      result.cancelled = true;
      return result;
    }
  }

  // One sync of each file system holding new files: they are all on the
  // disk before any of them replaces its target.
  std::map<dev_t, std::string> fileSystems;
  std::map<std::string, dev_t> folderDevices;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (temps[i].empty()) continue;
    const std::string folder = FolderOf(targets[i]);
    if (folderDevices.count(folder) != 0) continue;
    struct stat info {};
    dev_t device = 0;
    if (stat(folder.c_str(), &info) == 0) device = info.st_dev;
    folderDevices[folder] = device;
    fileSystems.emplace(device, folder);
  }
  if (!flushEach) {
    std::map<dev_t, int> syncErrors;
    for (const auto& [device, folder] : fileSystems) syncErrors[device] = SyncFileSystemOf(folder);
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (temps[i].empty()) continue;
      const int code = syncErrors[folderDevices[FolderOf(targets[i])]];
      if (code == 0) continue;
      result.errors[i] = ErrorOf(files[i].nativePath, code);
      unlink(temps[i].c_str());
      temps[i].clear();
    }
  }

  // A rename over an old file waits for the file system to free the old
  // one's blocks (about 3 ms each on ext4 mounted with discard); folders are
  // renamed in side by side, where only the folder's own lock is shared.
  std::map<std::string, std::vector<std::size_t>> byFolder;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!temps[i].empty()) byFolder[FolderOf(targets[i])].push_back(i);
  std::vector<const std::vector<std::size_t>*> folders;
  for (const auto& [folder, members] : byFolder) folders.push_back(&members);
  std::vector<int> renameErrors(files.size(), 0);
  std::atomic<std::size_t> nextFolder{0};
  const auto renameFolders = [&] {
    for (std::size_t f = nextFolder++; f < folders.size(); f = nextFolder++) {
      for (const std::size_t i : *folders[f])
        renameErrors[i] = rename(temps[i].c_str(), targets[i].c_str()) == 0 ? 0 : errno;
    }
  };
  {
    std::vector<std::thread> renamers;
    const std::size_t helpers = std::min(folders.size(), kRenameThreads) - (folders.empty() ? 0 : 1);
    for (std::size_t t = 0; t < helpers; ++t) {
      try {
        renamers.emplace_back(renameFolders);
      } catch (const std::system_error&) {
        break;  // no thread to be had: fewer do the same work
      }
    }
    renameFolders();
    for (std::thread& renamer : renamers) renamer.join();
  }
  std::set<std::string> renamedFolders;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (temps[i].empty()) continue;
    if (renameErrors[i] != 0) {
      result.errors[i] = ErrorOf(files[i].nativePath, renameErrors[i]);
      unlink(temps[i].c_str());
    } else {
      renamedFolders.insert(FolderOf(targets[i]));
    }
    temps[i].clear();
  }

  std::map<std::string, int> folderErrors;
  if (renamedFolders.size() <= kMostFolderFlushes) {
    for (const std::string& folder : renamedFolders) folderErrors[folder] = FlushFolder(folder);
  } else {
    std::map<dev_t, int> syncErrors;
    for (const auto& [device, folder] : fileSystems) syncErrors[device] = SyncFileSystemOf(folder);
    for (const std::string& folder : renamedFolders)
      folderErrors[folder] = syncErrors[folderDevices[folder]];
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (result.errors[i]) continue;
    const auto found = folderErrors.find(FolderOf(targets[i]));
    if (found != folderErrors.end() && found->second != 0)
      result.errors[i] = ErrorOf(files[i].nativePath, found->second);
  }
  return result;
}

TempFile ReserveTempFileBeside(const std::string& nativePath) {
  TempFile temp;
  const int fd = CreateTemp(FolderOf(TargetOf(nativePath)), temp.path);
  if (fd < 0) {
    temp.error = ErrorOf(nativePath, errno);
    temp.path.clear();
    return temp;
  }
  close(fd);
  return temp;
}

std::optional<FileError> CommitTempFile(const std::string& tempPath, const std::string& nativePath) {
  const std::string target = TargetOf(nativePath);
  const int fd = open(tempPath.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  int code = fd < 0 ? errno : CopyMode(fd, target);
  if (fd >= 0) {
    if (code == 0 && fsync(fd) != 0) code = errno;
    if (close(fd) != 0 && code == 0) code = errno;
  }
  if (code == 0 && rename(tempPath.c_str(), target.c_str()) != 0) code = errno;
  if (code != 0) {
    unlink(tempPath.c_str());
    return ErrorOf(nativePath, code);
  }
  if (const int flushCode = FlushFolder(FolderOf(target)); flushCode != 0)
    return ErrorOf(nativePath, flushCode);
  return std::nullopt;
}

}  // namespace cb::platform
