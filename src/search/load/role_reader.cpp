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
  RoleCards cards;
  for (int n = 1; n <= kCardsPerRole; ++n) {
    const Text base = TextConcat(cardPrefix, IntegerToText(n));
    cards[n - 1].name = BytesToText(ReadWholeFile(TextConcat(base, ".card_name")));
    cards[n - 1].description = BytesToText(ReadWholeFile(TextConcat(base, ".card_description")));
  }
  return RoleBlock(title, cards);
}

}  // namespace cb::search
