#include "files/read_file.h"

#include "platform/codepage/codepage.h"
#include "platform/sys/file.h"

namespace cb {

Bytes ReadWholeFile(const Text& path) {
  if (path.empty()) return {};
  return Bytes(platform::ReadRegularFile(platform::Cp936ToUtf8(path.view())));
}

}  // namespace cb
