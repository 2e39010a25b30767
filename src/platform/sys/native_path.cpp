#include "platform/sys/native_path.h"

#include <sys/stat.h>

#include "platform/codepage/codepage.h"

namespace cb::platform {

namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// Index of the next "/" at or after `from` on a character boundary; npos
// when there is none.
std::size_t NextSeparator(std::string_view path, std::size_t from) {
  for (std::size_t i = from; i < path.size(); ++i) {
    if (static_cast<unsigned char>(path[i]) >= 0x80) {
      ++i;
    } else if (path[i] == '/') {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::string NativePath(std::string_view path936) {
  std::string whole = Cp936ToUtf8(path936);
  if (whole == path936 || Exists(whole)) return whole;

  std::string out;
  out.reserve(path936.size() * 3 / 2);
  bool found = true;  // every component so far exists under one of its names
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = NextSeparator(path936, start);
    const std::string_view raw = path936.substr(start, slash - start);
    const std::string utf8 = Cp936ToUtf8(raw);
    if (!found || utf8 == raw) {
      out += utf8;
    } else if (Exists(out + utf8)) {
      out += utf8;
    } else if (Exists(out + std::string(raw))) {
      out += raw;
    } else {
      out += utf8;
      found = false;
    }
    if (slash == std::string_view::npos) return out;
    out += '/';
    start = slash + 1;
  }
}

}  // namespace cb::platform
