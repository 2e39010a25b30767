/*
 * Works out where the browser reads its roles and frame picture, either beside the program or from
 * a folder the user names. DataOfFolder trims trailing slashes and accepts only an existing
 * folder. It then decides whether that folder holds "Configuration" or is one, and it falls back
 * to the frame picture beside the program when the data folder has none.
 */
#include "files/data_folder.h"

#include <filesystem>
#include <system_error>

#include "base/concat.h"
#include "files/path_join.h"
#include "files/run_directory.h"
#include "platform/sys/native_path.h"
#include "text/letter_case.h"
#include "text/local.h"

namespace cb {
namespace {

bool IsFolder(const Text& path) {
  std::error_code error;
  // The error_code overload makes an unreadable or missing path count as no folder, without
  // throwing.
  return std::filesystem::is_directory(platform::NativePath(path.view()), error);
}

bool IsFile(const Text& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(platform::NativePath(path.view()), error);
}

// The folder without the trailing "/" a user may type ("/" itself stays).
Text WithoutTrailingSlash(Text folder) {
  std::string bytes = folder.bytes();
  while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  return Text(std::move(bytes));
}

// The name after the last "/", the whole path when it holds none.
Text LastComponent(const Text& path) {
  const std::size_t separator = LastPathSeparator(path.view());
  return separator == std::string_view::npos ? path : Text(path.view().substr(separator + 1));
}

Text FrameName() { return LocalText("1级图标.jpg"); }

}  // namespace

DataPaths DataBeside(const Text& runDirectory) {
  return {PathJoin(runDirectory, Text("Configuration")), PathJoin(runDirectory, FrameName())};
}

std::optional<DataPaths> DataOfFolder(const Text& given, const Text& runDirectory) {
  const Text folder = WithoutTrailingSlash(given);
  if (folder.empty() || !IsFolder(folder)) return std::nullopt;
  DataPaths data;
  Text dataFolder = folder;
  const Text inside = PathJoin(folder, Text("Configuration"));
  const Text title = TextUpper(LastComponent(folder));
  // Only when no "Configuration" lies inside and the upper-cased name matches is the folder taken
  // as the configuration folder itself; its parent then becomes the data folder for the frame
  // lookup.
  if (!IsFolder(inside) && title == Text("CONFIGURATION")) {
    data.configuration = folder;
    dataFolder = FolderOfPath(folder);
  } else {
    data.configuration = inside;
  }
  const Text ownFrame = PathJoin(dataFolder, FrameName());
  data.framePicture = IsFile(ownFrame) ? ownFrame : DataBeside(runDirectory).framePicture;
  return data;
}

Text DataFolderOf(const DataPaths& data) { return FolderOfPath(data.configuration); }

}  // namespace cb
