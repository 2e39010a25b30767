/*
 * Searches the folder for entries with the folder attribute through FindFile on base + "*.*",
 * skipping any name that starts with ".". Each remaining name is appended, either bare or joined
 * to the base, and EndFileSearch closes the search once the loop ends. The whole list is sorted
 * when asked, and the function returns its count.
 */
#include "files/subfolders.h"

#include <string_view>

#include "base/concat.h"
#include "files/find_file.h"
#include "files/path_join.h"
#include "files/text_list_order.h"
#include "text/list.h"
#include "text/slice.h"

namespace cb {

int ListSubfolders(const Text& folder, TextList& list, ListSubfoldersOptions options) {
  const Text base = PathJoin(folder, Text());  // ends in one "/"
  FileSearch search;
  for (Text name = FindFile(TextConcat(base, "*.*"), kAttributeFolder, search); !name.empty();
       name = FindFile(Text(), kAttributeFolder, search)) {
    // Drops "." and ".." and every folder hidden by a leading dot.
    if (TextLeft(name, 1) == Text(".")) continue;
    // In the bare form the found name is moved into the list, since the next search step reassigns
    // it.
    list.items().push_back(options.fullPath ? TextConcat(base, name) : std::move(name));
  }
  EndFileSearch(search);
  if (options.sorted) SortTextList(list, {.descending = false});
  return ListCount(list);
}

}  // namespace cb
