#include "platform/sys/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace cb::platform {

struct DirectoryReader::Impl {
  DIR* dir = nullptr;
  int dotsGiven = 0;  // "." and ".." come first, as Windows lists them

  ~Impl() {
    if (dir != nullptr) closedir(dir);
  }
};

namespace {

std::uint32_t AttributesOf(DIR* dir, const char* name) {
  struct stat info {};
  // Follow links so a link to a folder counts as a folder; a dangling link
  // falls back to the link itself.
  if (fstatat(dirfd(dir), name, &info, 0) != 0 &&
      fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    info = {};
  }
  std::uint32_t attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= kFileFolder;
  if (S_ISREG(info.st_mode)) attributes |= kFileArchive;
  if (S_ISSOCK(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ||
      S_ISFIFO(info.st_mode)) {
    attributes |= kFileSystem;
  }
  if (info.st_mode != 0 && (info.st_mode & S_IWUSR) == 0) attributes |= kFileReadOnly;
  const bool dots = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
  if (name[0] == '.' && !dots) attributes |= kFileHidden;
  return attributes;
}

}  // namespace

DirectoryReader::DirectoryReader() = default;
DirectoryReader::~DirectoryReader() = default;
DirectoryReader::DirectoryReader(DirectoryReader&&) noexcept = default;
DirectoryReader& DirectoryReader::operator=(DirectoryReader&&) noexcept = default;

bool DirectoryReader::Open(const std::string& utf8Folder) {
  Close();
  DIR* dir = opendir(utf8Folder.c_str());
  if (dir == nullptr) return false;
  impl_ = std::make_unique<Impl>();
  impl_->dir = dir;
  return true;
}

bool DirectoryReader::IsOpen() const { return impl_ != nullptr; }

std::optional<DirectoryEntry> DirectoryReader::Next() {
  if (!impl_) return std::nullopt;
  if (impl_->dotsGiven < 2) {
    const char* name = impl_->dotsGiven == 0 ? "." : "..";
    ++impl_->dotsGiven;
    return DirectoryEntry{name, AttributesOf(impl_->dir, name)};
  }
  while (const dirent* entry = readdir(impl_->dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    return DirectoryEntry{entry->d_name, AttributesOf(impl_->dir, entry->d_name)};
  }
  return std::nullopt;
}

void DirectoryReader::Close() { impl_.reset(); }

}  // namespace cb::platform
