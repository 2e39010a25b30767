#include "platform/sys/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace cb::platform {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool ReadRegularFileInPieces(const std::string& nativePath, std::size_t pieceBytes,
                             const std::function<bool(std::uint64_t size)>& size,
                             const std::function<void(std::string_view piece)>& piece) {
  Descriptor file(open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0 || pieceBytes == 0) return false;
  struct stat info {};
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (flock(file.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
  if (info.st_size <= 0) return false;
  if (!size(static_cast<std::uint64_t>(info.st_size))) return false;
  // Reused by this thread's every call: its pages are touched once, not once a file.
  thread_local std::string buffer;
  if (buffer.size() < pieceBytes) buffer.resize(pieceBytes);
  std::uint64_t left = static_cast<std::uint64_t>(info.st_size);
  while (left > 0) {
    const ssize_t n = read(file.get(), buffer.data(), std::min<std::uint64_t>(left, pieceBytes));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;  // the file shrank
    piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    left -= static_cast<std::uint64_t>(n);
  }
  return true;
}

std::string ReadRegularFile(const std::string& nativePath) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  Descriptor file(open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) return {};
  struct stat info {};
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  // Linux has no share modes: a writer that holds an exclusive flock is the
  // closest thing to "open for writing by another program". File systems
  // without flock support are read unlocked.
  if (flock(file.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) return {};
  if (info.st_size <= 0) return {};

  std::string content(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < content.size()) {
    const ssize_t n = read(file.get(), content.data() + got, content.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    if (n == 0) break;  // the file shrank: keep what arrived
    got += static_cast<std::size_t>(n);
  }
  content.resize(got);
  return content;
}

RegularFileReader::RegularFileReader(const std::string& nativePath) {
  const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)) {
    close(fd);
    return;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
}

RegularFileReader::~RegularFileReader() {
  if (fd_ >= 0) close(fd_);
}

std::int64_t RegularFileReader::Read(char* into, std::size_t most) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t n = ::read(fd_, into, most);
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

namespace {

// A block for a thread's file reads, in 2 MiB pages where the system gives
// them: its first touch then costs a fault per 2 MiB, not one per 4 KiB (on
// a virtual machine a 4 KiB fault costs microseconds; a fresh 10 MB block
// took 27 ms to touch, in 2 MiB pages 1 ms).
class ReadBlock {
 public:
  static constexpr std::size_t kPage = std::size_t{2} << 20;

  ReadBlock() = default;
  ReadBlock(const ReadBlock&) = delete;
  ReadBlock& operator=(const ReadBlock&) = delete;
  ~ReadBlock() { Release(); }

  char* data() const { return start_; }
  std::size_t capacity() const { return capacity_; }

  // At least `bytes`, the old block gone; false when the memory cannot be
  // had (then the block is empty). From 2 MiB on, whole large pages; below,
  // small pages in 64 KiB steps, so that small files keep a small block.
  bool Reserve(std::size_t bytes) {
    Release();
    const bool large = bytes >= kPage;
    const std::size_t step = large ? kPage : std::size_t{64} << 10;
    const std::size_t size = (bytes + step - 1) / step * step;
    // Large: one page more than needed, so that the block can start on a
    // 2 MiB boundary, where whole large pages fit.
    const std::size_t mappingSize = large ? size + kPage : size;
    void* mapped = mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return false;
    mapping_ = static_cast<char*>(mapped);
    mappingSize_ = mappingSize;
    const auto at = reinterpret_cast<std::uintptr_t>(mapping_);
    start_ = large ? mapping_ + ((kPage - at % kPage) % kPage) : mapping_;
    capacity_ = size;
    if (large) madvise(start_, capacity_, MADV_HUGEPAGE);  // a hint: without it, small pages
    return true;
  }

 private:
  void Release() {
    if (mapping_) munmap(mapping_, mappingSize_);
    mapping_ = start_ = nullptr;
    mappingSize_ = capacity_ = 0;
  }

  char* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  char* start_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace

std::optional<std::string_view> ReadRestIntoThreadBuffer(RegularFileReader& file) {
  thread_local ReadBlock buffer;
  const std::size_t wanted = static_cast<std::size_t>(file.size());
  // With room to spare: files of about one size (copies of one picture
  // under longer names, say) then share one block, whose pages fault in
  // once, instead of each a byte longer taking a fresh one. Not
  // zero-filled: every byte handed out was read first.
  if (buffer.capacity() < wanted && !buffer.Reserve(wanted + wanted / 8)) return std::nullopt;
  std::size_t got = 0;
  while (got < wanted) {
    const std::int64_t n = file.Read(buffer.data() + got, wanted - got);
    if (n < 0) return std::nullopt;
    if (n == 0) break;  // the file shrank
    got += static_cast<std::size_t>(n);
  }
  return std::string_view(buffer.data() ? buffer.data() : "", got);
}

}  // namespace cb::platform
