/*
 * Turns the 936 path into a native path, then reads it as a regular file.
 */
#include "files/read_file.h"

#include "platform/sys/file.h"
#include "platform/sys/native_path.h"

namespace cb {

Bytes ReadWholeFile(const Text& path) {
  if (path.empty()) return {};
  return Bytes(platform::ReadRegularFile(platform::NativePath(path.view())));
}

}  // namespace cb
