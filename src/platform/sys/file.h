// Whole-file reading of the POSIX platform layer.
#pragma once

#include <string>

namespace cb::platform {

// The content of the regular file at a path as the file system names it
// (NativePath of a 936 path), read under a shared flock taken without
// waiting. Anything but a regular file, a file locked exclusively by another
// holder, an open or read failure all give an empty string; a file that
// shrinks while read gives what arrived.
std::string ReadRegularFile(const std::string& nativePath);

}  // namespace cb::platform
