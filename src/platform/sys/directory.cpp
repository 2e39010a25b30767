#include "platform/sys/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/codepage/codepage.h"

namespace cb::platform {

namespace {

// A name as the file system holds it and its sort key, both kept in the
// listing's shared buffers: a folder of many entries costs a few
// allocations, not three an entry.
struct ListedName {
  std::uint32_t raw = 0, rawSize = 0;  // in Listing::raw
  std::uint32_t key = 0, keySize = 0;  // in Listing::keys: the upper-cased UTF-16 form
  unsigned char type = DT_UNKNOWN;     // the listing's kind of entry
};

struct Listing {
  std::string raw;
  std::u16string keys;
  std::vector<ListedName> names;

  std::string_view RawOf(const ListedName& name) const { return {raw.data() + name.raw, name.rawSize}; }
  std::u16string_view KeyOf(const ListedName& name) const { return {keys.data() + name.key, name.keySize}; }

  void Add(std::string_view name, unsigned char type) {
    ListedName listed{static_cast<std::uint32_t>(raw.size()), static_cast<std::uint32_t>(name.size()),
                      static_cast<std::uint32_t>(keys.size()), 0, type};
    raw += name;
    raw.push_back('\0');  // so that a name can be handed to the system as it lies
    // An ASCII name's UTF-16 form upper-cased is its bytes upper-cased.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      for (char c : name) keys.push_back(static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    } else {
      keys += UpcaseUnits(FileNameUnits(name));
    }
    listed.keySize = static_cast<std::uint32_t>(keys.size()) - listed.key;
    names.push_back(listed);
  }

  // Into listing order; the UTF-16 forms are made only for names whose keys tie.
  void Sort() {
    std::sort(names.begin(), names.end(), [this](const ListedName& a, const ListedName& b) {
      if (const int order = KeyOf(a).compare(KeyOf(b)); order != 0) return order < 0;
      const std::string_view rawA = RawOf(a), rawB = RawOf(b);
      if (const int order = FileNameUnits(rawA).compare(FileNameUnits(rawB)); order != 0) return order < 0;
      return rawA < rawB;
    });
  }
};

}  // namespace

struct DirectoryReader::Impl {
  DIR* dir = nullptr;
  Listing listing;       // the names after "." and "..", in listing order
  std::size_t next = 0;  // counts the dots too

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
Listing SortedNames(DIR* dir) {
  Listing listing;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    listing.Add(entry->d_name, entry->d_type);
  }
  listing.Sort();
  return listing;
}

}  // namespace

std::vector<std::string> ListedNativeNames(const std::string& nativeFolder) {
  DIR* dir = opendir(nativeFolder.empty() ? "." : nativeFolder.c_str());
  if (dir == nullptr) return {};
  const Listing listing = SortedNames(dir);
  closedir(dir);
  std::vector<std::string> raw;
  raw.reserve(listing.names.size());
  for (const ListedName& name : listing.names) raw.emplace_back(listing.RawOf(name));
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
  impl->listing = SortedNames(dir);
  impl_ = std::move(impl);
  return true;
}

bool DirectoryReader::IsOpen() const { return impl_ != nullptr; }

std::optional<DirectoryEntry> DirectoryReader::Next(std::uint32_t wanted) {
  if (!impl_) return std::nullopt;
  // Windows lists both dots first in every folder but a drive's root.
  const std::size_t at = impl_->next;
  if (at < 2) {
    ++impl_->next;
    const char* dots = at == 0 ? "." : "..";
    return DirectoryEntry{dots, AttributesOf(impl_->dir, dots)};
  }
  const Listing& listing = impl_->listing;
  if (at - 2 >= listing.names.size()) return std::nullopt;
  ++impl_->next;
  const ListedName& name = listing.names[at - 2];
  const std::string_view raw = listing.RawOf(name);
  // A link's kind is its target's; an unknown kind is asked for.
  const bool kindListed = name.type != DT_UNKNOWN && name.type != DT_LNK;
  if (kindListed && (wanted & ~(kFileFolder | kFileHidden)) == 0) {
    std::uint32_t attributes = name.type == DT_DIR ? kFileFolder : 0;
    if (raw[0] == '.') attributes |= kFileHidden;
    return DirectoryEntry{FileNameTo936(raw), attributes};
  }
  return DirectoryEntry{FileNameTo936(raw), AttributesOf(impl_->dir, raw.data())};
}

void DirectoryReader::Close() { impl_.reset(); }

}  // namespace cb::platform
