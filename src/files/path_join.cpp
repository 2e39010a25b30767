#include "files/path_join.h"

#include <string>

#include "text/path_separator.h"

namespace cb {

Text PathJoin(const Text& folder, const Text& name) {
  // No 936 character ends in the byte "/", so the last byte decides.
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder.view();
  if (path.empty() || path.back() != kPathSeparator) path += kPathSeparator;
  path += name.view();
  return Text(std::move(path));
}

}  // namespace cb
