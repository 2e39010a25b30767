#include "platform/sys/native_path.h"

#include <sys/stat.h>

#include <optional>
#include <utility>

#include "platform/codepage/codepage.h"
#include "platform/sys/directory.h"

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

unsigned char FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// `name` and the UTF-8 `sought` equal but for ASCII letter case; every byte
// of a UTF-8 character other than ASCII is 0x80 or above and compared as is.
bool SameUtf8IgnoringCase(std::string_view name, std::string_view sought) {
  if (name.size() != sought.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (FoldAscii(static_cast<unsigned char>(name[i])) !=
        FoldAscii(static_cast<unsigned char>(sought[i]))) {
      return false;
    }
  }
  return true;
}

// The same for a raw 936 `sought`, whose trail bytes (the byte after a lead
// byte from 0x81 up) may be ASCII letters and are compared exactly.
bool Same936IgnoringCase(std::string_view name, std::string_view sought) {
  if (name.size() != sought.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto a = static_cast<unsigned char>(name[i]);
    const auto b = static_cast<unsigned char>(sought[i]);
    if (b >= 0x81 && i + 1 < sought.size()) {
      if (a != b || name[i + 1] != sought[i + 1]) return false;
      ++i;
    } else if (FoldAscii(a) != FoldAscii(b)) {
      return false;
    }
  }
  return true;
}

// The first entry of `folder` (a native path ending in "/", or empty for the
// current folder) that names the component in either form ignoring case.
std::optional<std::string> MatchIgnoringCase(const std::string& folder, std::string_view utf8,
                                             std::string_view raw) {
  for (std::string& name : ListedNativeNames(folder)) {
    if (SameUtf8IgnoringCase(name, utf8) || (raw != utf8 && Same936IgnoringCase(name, raw)))
      return std::move(name);
  }
  return std::nullopt;
}

}  // namespace

std::string NativePath(std::string_view path936) {
  std::string whole = Cp936ToUtf8(path936);
  if (Exists(whole)) return whole;

  std::string out;
  out.reserve(path936.size() * 3 / 2);
  bool found = true;  // every component so far exists under one of its names
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = NextSeparator(path936, start);
    const std::string_view raw = path936.substr(start, slash - start);
    const std::string utf8 = Cp936ToUtf8(raw);
    if (!found || raw.empty() || raw == "." || raw == "..") {
      out += utf8;
    } else if (Exists(out + utf8)) {
      out += utf8;
    } else if (utf8 != raw && Exists(out + std::string(raw))) {
      out += raw;
    } else if (auto match = MatchIgnoringCase(out, utf8, raw)) {
      out += *match;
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
