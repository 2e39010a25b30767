/*
 * Provides the small file operations for a folder of kept files: making nested folders, replacing
 * a file whole through a uniquely named temporary file renamed over it, reading a file at given
 * offsets or whole up to a byte limit, listing regular files with size and modification time, and
 * touching or removing a file. Each function opens and closes what it needs; the local Descriptor
 * closes a descriptor on every early return. ReplaceFileWhole relies on UniqueTempName for a name
 * no other writer holds and on WriteAll for partial writes.
 */
#include "platform/sys/folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

namespace cb::platform {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Sets fd_ to -1 before closing, so the destructor never closes a second time; an already closed
  // descriptor reports success.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};


std::string UniqueTempName(std::string_view prefix) {
  static std::atomic<std::uint64_t> counter{0};
  // Seeded per thread; the pid and counter already make names unique within
  // a host, the random part guards against a pid reused by a process that
  // shares the folder over a network file system.
  thread_local std::mt19937_64 random{std::random_device{}()};
  // Gives names of the form prefix, pid, "-", counter, "-", random number; the relaxed counter
  // only needs each call to get a distinct value, not any ordering.
  return std::string(prefix) + std::to_string(getpid()) + "-" +
         std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + "-" +
         std::to_string(random());
}

std::int64_t Nanoseconds(const struct timespec& time) {
  // For example, tv_sec 2 and tv_nsec 5 give 2000000005; the seconds are widened to 64 bits first
  // so the product cannot overflow.
  return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    // write may take fewer bytes than asked, so the loop drops what was written and retries with
    // the rest until nothing is left.
    const ssize_t n = write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool MakeFolders(const std::string& nativeFolder) {
  if (nativeFolder.empty()) return false;
  struct stat info {};
  if (stat(nativeFolder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  // Searching from size() - 2 skips a trailing slash: for "/a/b/" the slash found is at 2, so the
  // parent made first is "/a".
  const std::size_t slash = nativeFolder.find_last_of('/', nativeFolder.size() - 2);
  // slash > 0 stops the recursion at the root, so "/a" never recurses on an empty string.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(nativeFolder.substr(0, slash)))
    return false;
  if (mkdir(nativeFolder.c_str(), 0700) == 0) return true;
  // Another thread or process may have made it meanwhile.
  return errno == EEXIST && stat(nativeFolder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ReplaceFileWhole(const std::string& nativeFolder, const std::string& name,
                      std::string_view content, std::string_view tempPrefix) {
  if (nativeFolder.empty()) return false;
  std::string tempPath;
  int fd = -1;
  // O_EXCL fails with EEXIST only when the name is taken, so up to four fresh names are tried; any
  // other error ends the attempt at once.
  for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
    tempPath = nativeFolder + "/" + UniqueTempName(tempPrefix);
    fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  Descriptor file(fd);
  // A failed close can be the first report of a full disk on some file
  // systems, so it counts as a failed write.
  if (!WriteAll(file.get(), content) || !file.Close() ||
      rename(tempPath.c_str(), (nativeFolder + "/" + name).c_str()) != 0) {
    unlink(tempPath.c_str());
    return false;
  }
  return true;
}

KeptFileReader::KeptFileReader(const std::string& nativePath) {
  // O_NOFOLLOW: a link in the folder is not a kept file, wherever it points.
  const int fd =
      ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return;
  struct stat info {};
  // Unlike RegularFileReader, an empty file is accepted here; the size is the one at open.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
}

KeptFileReader::~KeptFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool KeptFileReader::ReadAt(std::uint64_t offset, char* into, std::size_t length) {
  if (fd_ < 0) return false;
  std::size_t got = 0;
  while (got < length) {
    // pread uses no shared file position, so reads at different offsets do not disturb one
    // another; a read that meets the end before length bytes returns false.
    const ssize_t n = pread(fd_, into + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> ReadFileUpTo(const std::string& nativePath, std::uint64_t maxBytes) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  Descriptor file(open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) return std::nullopt;
  struct stat info {};
  // The limit is checked against the size at open; bytes the file gains afterwards are not read,
  // and a file that shrinks gives what arrived. An empty file gives an empty string, not nothing.
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<std::uint64_t>(info.st_size) > maxBytes)
    return std::nullopt;
  std::string content(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < content.size()) {
    const ssize_t n = read(file.get(), content.data() + got, content.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  content.resize(got);
  return content;
}

std::vector<FolderFile> ListFolderFiles(const std::string& nativeFolder) {
  std::vector<FolderFile> files;
  DIR* folder = opendir(nativeFolder.c_str());
  if (folder == nullptr) return files;
  const int folderFd = dirfd(folder);
  while (const dirent* entry = readdir(folder)) {
    // Entries the listing marks as anything but a regular file are skipped without a system call;
    // unknown kinds are checked by fstatat below.
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW leaves links out, as KeptFileReader refuses them; the files come in
    // readdir's order, unsorted.
    if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
      continue;
    files.push_back({entry->d_name, static_cast<std::uint64_t>(info.st_size),
                     Nanoseconds(info.st_mtim)});
  }
  closedir(folder);
  return files;
}

bool TouchFile(const std::string& nativePath) {
  // A null times argument sets both access and modification time to now; flag 0 follows a link to
  // its target.
  return utimensat(AT_FDCWD, nativePath.c_str(), nullptr, 0) == 0;
}

bool RemoveFile(const std::string& nativePath) {
  // A file already gone counts as removed.
  return unlink(nativePath.c_str()) == 0 || errno == ENOENT;
}

}  // namespace cb::platform
