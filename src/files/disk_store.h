// A store on disk of work done once (decoded pictures, received
// translations), so that a later start finds it instead of doing it again.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "base/types.h"

namespace cb {

struct DiskStoreOptions {
  // The most the entries may take on disk together; the least recently used
  // go first when a write passes it, down to 7/8 of it.
  std::uint64_t maxBytes = std::uint64_t{256} << 20;
  // Other processes' writes are invisible to this one's running size, so the
  // folder is re-read after this many bytes of its own writes; with several
  // processes writing, the folder passes maxBytes by at most this much for
  // each of them. 0: re-read after every write.
  std::uint64_t rescanAfterBytes = std::uint64_t{16} << 20;
};

// Values by key in one folder, one file per key. Keys and values are any
// bytes; the file name is a 128-bit fingerprint of the key, and the file also
// holds the key itself and a checksum, so a file that does not hold exactly
// the asked key with an intact value is a miss, never a wrong value. Every
// write is a whole file renamed into place, so threads and processes may
// share the folder without a lock. A folder that cannot be made or written,
// or a full disk, makes writes do nothing and reads miss: a cache is never
// worth an error. Files in the folder that are not entries are left alone.
// Safe on any thread.
class DiskStore {
 public:
  explicit DiskStore(std::string nativeFolder, DiskStoreOptions options = {});

  // The value last put under the key; marks it as recently used. The entry
  // file is judged by its header and size before its body is read: a file
  // that cannot be the key's entry is a miss read no further (removed when it
  // is not an intact entry at all), and at most one value is held.
  std::optional<Bytes> Get(const Bytes& key) noexcept;
  // The same for a reader that knows its values are never longer than
  // mostValueBytes: a longer one is a miss, left in place and never read.
  std::optional<Bytes> Get(const Bytes& key, std::uint64_t mostValueBytes) noexcept;
  // Keeps the value under the key, replacing any before; false when it was
  // not kept (no room, no folder, write failed).
  bool Put(const Bytes& key, const Bytes& value) noexcept;
  void Remove(const Bytes& key) noexcept;
  // Removes every entry (only entries).
  void Clear() noexcept;

  const std::string& folder() const { return folder_; }
  // The name of the file that holds the key's entry in the folder.
  static std::string FileNameOf(const Bytes& key);
  // Whether a file name in the folder is an entry's (the rest are not ours).
  static bool IsEntryName(std::string_view name);

 private:
  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }
  // Under the lock: the folder's entries re-read, the oldest removed while
  // they are more than `keep` bytes (never the one named `spare`).
  void RescanAndEvict(std::uint64_t keep, const std::string& spare);

  const std::string folder_;
  const DiskStoreOptions options_;
  std::mutex mutex_;
  bool scanned_ = false;           // the folder read since this store began
  std::uint64_t sizeEstimate_ = 0;  // entries' bytes as of the last scan plus writes since
  std::uint64_t writtenSinceScan_ = 0;
};

}  // namespace cb
