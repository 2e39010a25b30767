// Files kept in one folder by several threads and processes at once: whole
// files replaced atomically, listed with their sizes and times, touched and
// removed. Paths are as the file system names them. Every failure is a value;
// nothing here throws or reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cb::platform {

// Creates the folder and any missing parents; true when it is a folder after.
bool MakeFolders(const std::string& nativeFolder);

// Writes the content to a new file of a unique name in the folder that begins
// with tempPrefix (the process id, a counter and random digits follow), then
// renames it over folder/name, so a reader sees the old file or the whole new
// one, never a part. False on any failure (folder missing or unwritable, disk
// full); the temporary file is then removed.
bool ReplaceFileWhole(const std::string& nativeFolder, const std::string& name,
                      std::string_view content, std::string_view tempPrefix);

// A file kept in the folder opened to be read piece by piece, so that what a
// file is can be judged from its first bytes and size before the rest is
// read. Only a regular file is opened: a symbolic link (even to a regular
// file), a folder or a FIFO leave it not open(); nothing blocks.
class KeptFileReader {
 public:
  explicit KeptFileReader(const std::string& nativePath);
  ~KeptFileReader();
  KeptFileReader(const KeptFileReader&) = delete;
  KeptFileReader& operator=(const KeptFileReader&) = delete;

  bool open() const { return fd_ >= 0; }
  // The size when opened; 0 when not open.
  std::uint64_t size() const { return size_; }
  // Exactly `length` bytes from `offset` into `into`; false when not open, on
  // a read error or when the file ends before them.
  bool ReadAt(std::uint64_t offset, char* into, std::size_t length);

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Writes all of `content` to the open descriptor, going on after
// interruptions; false on any other error (errno says which).
bool WriteAll(int fd, std::string_view content);

// The whole regular file if it holds at most maxBytes (its size is asked
// before anything is read); nothing otherwise or on any failure.
std::optional<std::string> ReadFileUpTo(const std::string& nativePath, std::uint64_t maxBytes);

struct FolderFile {
  std::string name;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // since the epoch
};

// The regular files directly in the folder (not following links), in no
// particular order; files that vanish while listed are left out. Empty when
// the folder cannot be read.
std::vector<FolderFile> ListFolderFiles(const std::string& nativeFolder);

// Sets the file's modification time to now; false when it is gone.
bool TouchFile(const std::string& nativePath);

// Removes the file; true also when it was already gone.
bool RemoveFile(const std::string& nativePath);

}  // namespace cb::platform
