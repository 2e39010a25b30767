#include "files/disk_store.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "files/fingerprint.h"
#include "platform/sys/folder_files.h"

namespace cb {
namespace {

// An entry file: this header, the key, the value. Numbers little-endian.
//   0  magic "CBSE"        4  format version
//   8  key length (32 bit) 12 zero
//   16 value length (64 bit)
//   24 checksum of key and value (64 bit)
constexpr char kMagic[4] = {'C', 'B', 'S', 'E'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 32;
constexpr char kEntrySuffix[] = ".entry";
constexpr std::size_t kEntryNameLength = 32 + sizeof(kEntrySuffix) - 1;
// Hidden, so that it is never taken for an entry.
constexpr char kTempPrefix[] = ".cbstore-";
// A temporary file this old belongs to a writer that died.
constexpr auto kStaleTemp = std::chrono::hours(1);

void PutNumber(std::string& out, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetNumber(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
  return value;
}

std::uint64_t Checksum(const Fingerprint& key, std::string_view value) {
  return key.low ^ FingerprintOf(value).high;
}

std::string EntryOf(const Bytes& key, const Fingerprint& keyPrint, const Bytes& value) {
  std::string entry(kHeaderBytes, '\0');
  entry.replace(0, 4, kMagic, 4);
  PutNumber(entry, 4, kVersion, 4);
  PutNumber(entry, 8, key.size(), 4);
  PutNumber(entry, 16, value.size(), 8);
  PutNumber(entry, 24, Checksum(keyPrint, value.view()), 8);
  entry.reserve(kHeaderBytes + key.size() + value.size());
  entry += key.view();
  entry += value.view();
  return entry;
}

enum class Reading { kValue, kOtherKey, kDamaged };

// Whether the file holds the key's intact entry, its value then left in
// `value`. The header and the size decide first, so a file that cannot be
// the key's entry (too big, too small, foreign, another key's) is never read
// further, and no more than one entry of at most mostValueBytes is held.
Reading ReadEntry(platform::KeptFileReader& file, const Bytes& key, const Fingerprint& keyPrint,
                  std::uint64_t mostValueBytes, std::string& value) {
  std::string header(kHeaderBytes, '\0');
  if (file.size() < kHeaderBytes || !file.ReadAt(0, header.data(), kHeaderBytes) ||
      header.compare(0, 4, kMagic, 4) != 0 || GetNumber(header, 4, 4) != kVersion ||
      GetNumber(header, 12, 4) != 0)
    return Reading::kDamaged;
  const std::uint64_t keyLength = GetNumber(header, 8, 4);
  const std::uint64_t valueLength = GetNumber(header, 16, 8);
  const std::uint64_t body = file.size() - kHeaderBytes;
  if (keyLength > body || valueLength != body - keyLength) return Reading::kDamaged;
  // An intact entry of another key under this name (or one this reader
  // would not hold) is not this key's value, and its owner may still want it.
  if (keyLength != key.size() || valueLength > mostValueBytes) return Reading::kOtherKey;
  std::string storedKey(key.size(), '\0');
  value.assign(static_cast<std::size_t>(valueLength), '\0');
  if (!file.ReadAt(kHeaderBytes, storedKey.data(), storedKey.size()) ||
      !file.ReadAt(kHeaderBytes + keyLength, value.data(), value.size()))
    return Reading::kDamaged;
  if (storedKey != key.view()) {
    // Only an intact entry is left for its owner.
    return GetNumber(header, 24, 8) == Checksum(FingerprintOf(storedKey), value)
               ? Reading::kOtherKey
               : Reading::kDamaged;
  }
  return GetNumber(header, 24, 8) == Checksum(keyPrint, value) ? Reading::kValue
                                                               : Reading::kDamaged;
}

std::uint64_t LessOrZero(std::uint64_t from, std::uint64_t take) {
  return from > take ? from - take : 0;
}

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

DiskStore::DiskStore(std::string nativeFolder, DiskStoreOptions options)
    : folder_(std::move(nativeFolder)), options_(options) {}

std::string DiskStore::FileNameOf(const Bytes& key) {
  return HexOf(FingerprintOf(key.view())) + kEntrySuffix;
}

bool DiskStore::IsEntryName(std::string_view name) {
  if (name.size() != kEntryNameLength || !name.ends_with(kEntrySuffix)) return false;
  return std::all_of(name.begin(), name.begin() + 32,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<Bytes> DiskStore::Get(const Bytes& key) noexcept {
  return Get(key, options_.maxBytes);
}

std::optional<Bytes> DiskStore::Get(const Bytes& key, std::uint64_t mostValueBytes) noexcept {
  if (folder_.empty()) return std::nullopt;
  try {
    const Fingerprint keyPrint = FingerprintOf(key.view());
    const std::string path = PathOf(HexOf(keyPrint) + kEntrySuffix);
    std::string value;
    Reading reading;
    {
      platform::KeptFileReader file(path);
      // A link, a folder or nothing under the name: a miss; a Put renames
      // over a link, and a folder is not ours to remove.
      if (!file.open()) return std::nullopt;
      reading = ReadEntry(file, key, keyPrint, std::min(mostValueBytes, options_.maxBytes), value);
    }
    switch (reading) {
      case Reading::kValue:
        platform::TouchFile(path);
        return Bytes(std::move(value));
      case Reading::kDamaged:
        // A write replaces whole files, so this one was damaged after it was
        // written (or is not ours); the next Put writes a good one anyway.
        platform::RemoveFile(path);
        return std::nullopt;
      case Reading::kOtherKey:
        return std::nullopt;
    }
  } catch (...) {
    // Out of memory for a big value: a miss.
  }
  return std::nullopt;
}

bool DiskStore::Put(const Bytes& key, const Bytes& value) noexcept {
  // No folder is not the root folder.
  if (folder_.empty()) return false;
  try {
    if (key.size() > 0xFFFFFFFFu) return false;
    const Fingerprint keyPrint = FingerprintOf(key.view());
    const std::string name = HexOf(keyPrint) + kEntrySuffix;
    const std::string entry = EntryOf(key, keyPrint, value);
    if (entry.size() > options_.maxBytes) return false;
    if (!platform::ReplaceFileWhole(folder_, name, entry, kTempPrefix) &&
        !(platform::MakeFolders(folder_) &&
          platform::ReplaceFileWhole(folder_, name, entry, kTempPrefix)))
      return false;
    std::lock_guard lock(mutex_);
    // Counted as if nothing was replaced: the estimate may run high, which
    // only brings the next re-read sooner, never low, which would let the
    // folder grow past the bound.
    sizeEstimate_ += entry.size();
    writtenSinceScan_ += entry.size();
    if (!scanned_ || sizeEstimate_ > options_.maxBytes ||
        writtenSinceScan_ >= options_.rescanAfterBytes)
      RescanAndEvict(options_.maxBytes / 8 * 7, name);
    return true;
  } catch (...) {
    return false;
  }
}

void DiskStore::Remove(const Bytes& key) noexcept {
  if (folder_.empty()) return;
  try {
    // The estimate keeps the bytes (see Put): eviction may have counted
    // this file gone already.
    platform::RemoveFile(PathOf(FileNameOf(key)));
  } catch (...) {
  }
}

void DiskStore::Clear() noexcept {
  if (folder_.empty()) return;
  try {
    for (const platform::FolderFile& file : platform::ListFolderFiles(folder_))
      if (IsEntryName(file.name)) platform::RemoveFile(PathOf(file.name));
    // Puts running meanwhile may have added entries: the next one re-reads.
    std::lock_guard lock(mutex_);
    scanned_ = false;
  } catch (...) {
  }
}

void DiskStore::RescanAndEvict(std::uint64_t keep, const std::string& spare) {
  std::vector<platform::FolderFile> entries;
  std::uint64_t total = 0;
  const std::int64_t staleBefore =
      NowNs() - std::chrono::duration_cast<std::chrono::nanoseconds>(kStaleTemp).count();
  for (platform::FolderFile& file : platform::ListFolderFiles(folder_)) {
    if (IsEntryName(file.name)) {
      total += file.size;
      entries.push_back(std::move(file));
    } else if (file.name.starts_with(kTempPrefix) && file.modifiedNs < staleBefore) {
      platform::RemoveFile(PathOf(file.name));
    }
  }
  scanned_ = true;
  writtenSinceScan_ = 0;
  sizeEstimate_ = total;
  if (total <= options_.maxBytes) return;
  // Oldest first; on equal times by name, so every process picks alike.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.modifiedNs != b.modifiedNs ? a.modifiedNs < b.modifiedNs : a.name < b.name;
  });
  for (const platform::FolderFile& file : entries) {
    if (sizeEstimate_ <= keep) break;
    if (file.name == spare) continue;
    // Another process may have removed or replaced it already; either way
    // its bytes are no longer this file's.
    platform::RemoveFile(PathOf(file.name));
    sizeEstimate_ = LessOrZero(sizeEstimate_, file.size);
  }
}

}  // namespace cb
