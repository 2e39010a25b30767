// Folder listing of the POSIX platform layer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cb::platform {

// Windows-style attribute bits derived from POSIX modes.
inline constexpr std::uint32_t kFileReadOnly = 1;   // owner may not write
inline constexpr std::uint32_t kFileHidden = 2;     // name begins with "." (not "." / "..")
inline constexpr std::uint32_t kFileSystem = 4;     // socket, device or FIFO
inline constexpr std::uint32_t kFileFolder = 16;    // directory (links followed)
inline constexpr std::uint32_t kFileArchive = 32;   // regular file

struct DirectoryEntry {
  std::string name;  // 936, as FileNameTo936 gives it
  std::uint32_t attributes = 0;
};

// One open folder, read entry by entry in the order NTFS lists a folder:
// "." and ".." first, then the names by their upper-cased UTF-16 form
// (FileNameUnits, then UpcaseUnits), compared unit by unit; names equal
// there follow their own UTF-16 form, then their bytes. The names are read
// when the folder is opened. Move-only; destroying it closes the folder.
class DirectoryReader {
 public:
  DirectoryReader();
  ~DirectoryReader();
  DirectoryReader(DirectoryReader&&) noexcept;
  DirectoryReader& operator=(DirectoryReader&&) noexcept;

  // Opens a folder by the path the file system knows it by (NativePath of
  // a 936 path); false (and closed) on failure.
  bool Open(const std::string& nativeFolder);
  bool IsOpen() const;
  // The next entry, or nothing at the end. Attributes outside `wanted` may
  // be left out: asking for the folder bit (and the hidden one) alone costs
  // the file system nothing per entry where the listing tells its kind.
  std::optional<DirectoryEntry> Next(std::uint32_t wanted = ~std::uint32_t{0});
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The names in a folder as the file system holds them, "." and ".." left
// out, in DirectoryReader's listing order; empty when it cannot be opened.
std::vector<std::string> ListedNativeNames(const std::string& nativeFolder);

}  // namespace cb::platform
