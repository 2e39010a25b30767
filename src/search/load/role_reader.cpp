#include "search/load/role_reader.h"

#include "files/card_files.h"
#include "files/read_file.h"
#include "translate/card_text.h"

namespace cb::search {

RoleBlock ReadRoleBlock(const Text& folder, const Text& title) {
  // The block reads each card when it wants it (twice): a role of megabyte
  // descriptions is never held whole beside its block.
  return RoleBlock(title, [&folder](int n) {
    const CardFiles files = CardFilesOf(folder, n);
    CardTexts card;
    // Files saved by UTF-8 editors are searched in the program's own 936.
    card.name = ReadCardText(ReadWholeFile(files.name)).text;
    card.description = ReadCardText(ReadWholeFile(files.description)).text;
    return card;
  });
}

}  // namespace cb::search
