// Paths of the program's 936 text, built from a folder and the names below it.
#pragma once

#include "base/types.h"

namespace cb {

// The name below the folder: one "/" between them, none added when the folder
// already ends in one (the root "/").
Text PathJoin(const Text& folder, const Text& name);

}  // namespace cb
