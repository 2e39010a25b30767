#include "files/run_directory.h"

#include <mutex>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/sys/process.h"
#include "text/char_walk.h"
#include "text/path_separator.h"

namespace cb {

namespace {

struct RunFolder {
  std::string native;  // as the file system spells it, for chdir
  Text local;        // the program's 936 form
};

const RunFolder& Folder() {
  static const RunFolder folder = [] {
    RunFolder result;
    const std::string program = platform::ExecutablePath();
    // A "/" byte never occurs inside a UTF-8 multibyte character.
    const std::size_t slash = program.rfind(kPathSeparator);
    if (slash == std::string::npos) return result;
    result.native = slash == 0 ? std::string(1, kPathSeparator) : program.substr(0, slash);
    result.local = FolderOfPath(Text(platform::FilePathTo936(program)));
    return result;
  }();
  return folder;
}

}  // namespace

std::size_t LastPathSeparator(std::string_view path) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (char_walk::IsLeadByte(path[i])) {
      ++i;  // the next byte belongs to this character
    } else if (path[i] == kPathSeparator) {
      last = i;
    }
  }
  return last;
}

Text FolderOfPath(const Text& path) {
  const std::size_t slash = LastPathSeparator(path.view());
  if (slash == std::string_view::npos) return {};
  return Text(path.view().substr(0, slash));
}

bool InitRunDirectory() {
  const RunFolder& folder = Folder();
  return platform::ChangeDirectory(folder.native);
}

Text RunDirectory() { return Folder().local; }

}  // namespace cb
