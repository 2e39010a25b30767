#include "platform/sys/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <cerrno>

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

std::optional<std::string_view> ReadRestIntoThreadBuffer(RegularFileReader& file) {
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
  };
  thread_local Buffer buffer;
  const std::size_t wanted = static_cast<std::size_t>(file.size());
  if (buffer.capacity < wanted) {
    // With room to spare: files of about one size (copies of one picture
    // under longer names, say) then share one block, whose pages fault in
    // once, instead of each a byte longer taking a fresh one. Not
    // zero-filled: every byte handed out was read first.
    constexpr std::size_t kStep = 64 * 1024;
    const std::size_t roomy = (wanted + wanted / 8 + kStep - 1) / kStep * kStep;
    buffer.bytes.reset(new char[roomy]);
    buffer.capacity = roomy;
  }
  std::size_t got = 0;
  while (got < wanted) {
    const std::int64_t n = file.Read(buffer.bytes.get() + got, wanted - got);
    if (n < 0) return std::nullopt;
    if (n == 0) break;  // the file shrank
    got += static_cast<std::size_t>(n);
  }
  return std::string_view(buffer.bytes.get(), got);
}

}  // namespace cb::platform
