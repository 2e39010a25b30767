// Listing the sub-folders of a folder.
#pragma once

#include "base/types.h"

namespace cb {

struct ListSubfoldersOptions {
  // Append folder + "/" + name instead of the bare name.
  bool fullPath = false;
  // Sort the whole list (ascending, case matched) after appending.
  bool sorted = false;
};

// Appends the sub-folders of `folder` (a "/" is added unless it ends in one;
// the empty text lists "/") in the order the folder search gives them (NTFS
// order, see FindFile), leaving out every name that begins with "."; the
// list is never cleared. Returns the list's count afterwards, unchanged when
// the folder cannot be read.
int ListSubfolders(const Text& folder, TextList& list, ListSubfoldersOptions options = {});

}  // namespace cb
