// Whole-file reading of the POSIX platform layer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cb::platform {

// The content of the regular file at a path as the file system names it
// (NativePath of a 936 path), read under a shared flock taken without
// waiting. Anything but a regular file, a file locked exclusively by another
// holder, an open or read failure all give an empty string; a file that
// shrinks while read gives what arrived.
std::string ReadRegularFile(const std::string& nativePath);

// The same file read as ReadRegularFile reads it, handed over in pieces of
// at most pieceBytes through one reused buffer, so that a big file is never
// held whole: `size` is told the file's size first (and may stop there by
// giving false), then `piece` each piece in order. False (and maybe some
// pieces handed over) when stopped or on any failure.
bool ReadRegularFileInPieces(const std::string& nativePath, std::size_t pieceBytes,
                             const std::function<bool(std::uint64_t size)>& size,
                             const std::function<void(std::string_view piece)>& piece);

// A regular file open for reading from its start to its end, refused as
// ReadRegularFile refuses (anything but a regular file, a file locked
// exclusively by another holder, an empty file, an open failure): then it is
// not open() and reads give -1. The shared flock is held while it is open.
class RegularFileReader {
 public:
  explicit RegularFileReader(const std::string& nativePath);
  ~RegularFileReader();
  RegularFileReader(const RegularFileReader&) = delete;
  RegularFileReader& operator=(const RegularFileReader&) = delete;

  bool open() const { return fd_ >= 0; }
  // The size the file had when it was opened; 0 when not open.
  std::uint64_t size() const { return size_; }
  // Up to `most` of the next bytes into `into`: how many came, 0 at the end
  // of the file, -1 on a read error or when not open.
  std::int64_t Read(char* into, std::size_t most);

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// The rest of the open file read into this thread's own buffer, which grows
// to an eighth more than the largest file the thread has read (from 2 MiB on
// in whole large pages), so its pages are touched once rather than once a
// file (fresh pages cost a fault each), and goes with the thread. The view is
// valid until this thread's next call. A read error, or memory that cannot be
// had, gives nothing; a file that shrank while read gives what arrived.
std::optional<std::string_view> ReadRestIntoThreadBuffer(RegularFileReader& file);

}  // namespace cb::platform
