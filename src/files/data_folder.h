// Where the browser reads its data: the folder of roles ("Configuration")
// and the frame picture every card shares.
#pragma once

#include <optional>

#include "base/types.h"

namespace cb {

struct DataPaths {
  // The folder whose sub-folders are the roles.
  Text configuration;
  // The frame picture, "1级图标.jpg".
  Text framePicture;
};

// The data beside the program: <run directory>/Configuration and
// <run directory>/1级图标.jpg.
DataPaths DataBeside(const Text& runDirectory);

// The data of a folder the user named: either a folder holding
// "Configuration" or a "Configuration" folder itself (a folder that holds no
// "Configuration" but is named so, in any ASCII case). The frame picture is
// the data folder's own where it has one, else the one beside the program.
// Nothing when the folder does not exist or is not a folder.
std::optional<DataPaths> DataOfFolder(const Text& folder, const Text& runDirectory);

// The data folder the user would name for these paths: the folder holding
// the configuration folder (to remember it, and to show it in the hint).
Text DataFolderOf(const DataPaths& data);

}  // namespace cb
