#include "search/load/role_reader.h"

#include "base/concat.h"
#include "files/path_join.h"
#include "files/read_file.h"
#include "text/bytes.h"
#include "text/local.h"
#include "text/number_text.h"

namespace cb::search {

RoleBlock ReadRoleBlock(const Text& folder, const Text& title) {
  const Text cardPrefix = PathJoin(folder, LocalText("卡牌"));
  // The block reads each card when it wants it (twice): a role of megabyte
  // descriptions is never held whole beside its block.
  return RoleBlock(title, [&cardPrefix](int n) {
    const Text base = TextConcat(cardPrefix, IntegerToText(n));
    CardTexts card;
    card.name = BytesToText(ReadWholeFile(TextConcat(base, ".card_name")));
    card.description = BytesToText(ReadWholeFile(TextConcat(base, ".card_description")));
    return card;
  });
}

}  // namespace cb::search
