#include "search/load/role_reader.h"

#include "files/card_files.h"
#include "files/read_file.h"
#include "text/bytes.h"

namespace cb::search {

RoleBlock ReadRoleBlock(const Text& folder, const Text& title) {
  // The block reads each card when it wants it (twice): a role of megabyte
  // descriptions is never held whole beside its block.
  return RoleBlock(title, [&folder](int n) {
    const CardFiles files = CardFilesOf(folder, n);
    CardTexts card;
    card.name = BytesToText(ReadWholeFile(files.name));
    card.description = BytesToText(ReadWholeFile(files.description));
    return card;
  });
}

}  // namespace cb::search
