// Folder listing of the POSIX platform layer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace cb::platform {

// Windows-style attribute bits derived from POSIX modes.
inline constexpr std::uint32_t kFileReadOnly = 1;   // owner may not write
inline constexpr std::uint32_t kFileHidden = 2;     // name begins with "." (not "." / "..")
inline constexpr std::uint32_t kFileSystem = 4;     // socket, device or FIFO
inline constexpr std::uint32_t kFileFolder = 16;    // directory (links followed)
inline constexpr std::uint32_t kFileArchive = 32;   // regular file

struct DirectoryEntry {
  std::string name;  // UTF-8 (bytes as the file system holds them)
  std::uint32_t attributes = 0;
};

// One open folder, read entry by entry: "." and ".." first, then the rest in
// the file system's order. Move-only; destroying it closes the folder.
class DirectoryReader {
 public:
  DirectoryReader();
  ~DirectoryReader();
  DirectoryReader(DirectoryReader&&) noexcept;
  DirectoryReader& operator=(DirectoryReader&&) noexcept;

  // Opens a UTF-8 folder path; false (and closed) on failure.
  bool Open(const std::string& utf8Folder);
  bool IsOpen() const;
  // The next entry, or nothing at the end or on a read error.
  std::optional<DirectoryEntry> Next();
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cb::platform
