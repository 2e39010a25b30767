#include "platform/sys/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>
#include <vector>

#include "platform/codepage/codepage.h"

namespace cb::platform {

namespace {

// A name as the file system holds it, with its place in the listing order.
struct ListedName {
  std::string raw;
  std::u16string upcased;
  std::u16string units;
  unsigned char type = DT_UNKNOWN;  // the listing's kind of entry
};

}  // namespace

struct DirectoryReader::Impl {
  using Name = ListedName;

  DIR* dir = nullptr;
  std::vector<Name> names;  // ".", ".." and then the rest, in listing order
  std::size_t next = 0;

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

// The names of an open folder but the dots, in listing order.
std::vector<ListedName> SortedNames(DIR* dir) {
  std::vector<ListedName> names;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    ListedName name{entry->d_name, {}, FileNameUnits(entry->d_name), entry->d_type};
    name.upcased = UpcaseUnits(name.units);
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    return std::tie(a.upcased, a.units, a.raw) < std::tie(b.upcased, b.units, b.raw);
  });
  return names;
}

}  // namespace

std::vector<std::string> ListedNativeNames(const std::string& nativeFolder) {
  DIR* dir = opendir(nativeFolder.empty() ? "." : nativeFolder.c_str());
  if (dir == nullptr) return {};
  std::vector<std::string> raw;
  for (auto& name : SortedNames(dir)) raw.push_back(std::move(name.raw));
  closedir(dir);
  return raw;
}

DirectoryReader::DirectoryReader() = default;
DirectoryReader::~DirectoryReader() = default;
DirectoryReader::DirectoryReader(DirectoryReader&&) noexcept = default;
DirectoryReader& DirectoryReader::operator=(DirectoryReader&&) noexcept = default;

bool DirectoryReader::Open(const std::string& nativeFolder) {
  Close();
  DIR* dir = opendir(nativeFolder.c_str());
  if (dir == nullptr) return false;
  auto impl = std::make_unique<Impl>();
  impl->dir = dir;
  std::vector<Impl::Name> rest = SortedNames(dir);
  // Windows lists both dots first in every folder but a drive's root.
  impl->names.reserve(rest.size() + 2);
  impl->names.push_back({".", {}, {}});
  impl->names.push_back({"..", {}, {}});
  std::move(rest.begin(), rest.end(), std::back_inserter(impl->names));
  impl_ = std::move(impl);
  return true;
}

bool DirectoryReader::IsOpen() const { return impl_ != nullptr; }

std::optional<DirectoryEntry> DirectoryReader::Next(std::uint32_t wanted) {
  if (!impl_ || impl_->next >= impl_->names.size()) return std::nullopt;
  const ListedName& name = impl_->names[impl_->next++];
  const std::string& raw = name.raw;
  // A link's kind is its target's; an unknown kind is asked for.
  const bool kindListed = name.type != DT_UNKNOWN && name.type != DT_LNK;
  if (kindListed && (wanted & ~(kFileFolder | kFileHidden)) == 0) {
    std::uint32_t attributes = name.type == DT_DIR ? kFileFolder : 0;
    if (raw[0] == '.' && raw != "." && raw != "..") attributes |= kFileHidden;
    return DirectoryEntry{FileNameTo936(raw), attributes};
  }
  return DirectoryEntry{FileNameTo936(raw), AttributesOf(impl_->dir, raw.c_str())};
}

void DirectoryReader::Close() { impl_.reset(); }

}  // namespace cb::platform
