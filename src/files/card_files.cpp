/*
 * Joins the role folder with "卡牌" and n into one base path, then gives that base the picture, name
 * and description suffixes.
 */
#include "files/card_files.h"

#include "base/concat.h"
#include "files/path_join.h"
#include "text/local.h"
#include "text/number_text.h"

namespace cb {

CardFiles CardFilesOf(const Text& roleFolder, int n) {
  const Text base = PathJoin(roleFolder, TextConcat(LocalText("卡牌"), IntegerToText(n)));
  return {TextConcat(base, ".jpg"), TextConcat(base, ".card_name"), TextConcat(base, ".card_description")};
}

}  // namespace cb
