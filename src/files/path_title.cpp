#include "files/path_title.h"

#include <string_view>

#include "text/path_separator.h"

namespace cb {

namespace {
// The title buffer holds 256 bytes with its terminator.
constexpr std::size_t kTitleCapacity = 256;
}  // namespace

Text PathTitle(const Text& path) {
  const std::string_view bytes = path.view();
  const std::size_t separator = bytes.rfind(kPathSeparator);
  const std::string_view title =
      separator == std::string_view::npos ? bytes : bytes.substr(separator + 1);
  if (title.size() + 1 > kTitleCapacity) return {};
  return Text(title);
}

}  // namespace cb
