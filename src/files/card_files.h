// Where a role folder keeps its cards.
#pragma once

#include "base/types.h"

namespace cb {

// Card n's files in a role folder (936 paths): "卡牌<n>" followed by ".jpg"
// for its picture, ".card_name" for its name and ".card_description" for its
// description. Any n is spelled out, 0 and negative numbers included; the
// empty folder gives names under the root, as PathJoin does.
struct CardFiles {
  Text picture;
  Text name;
  Text description;
};
CardFiles CardFilesOf(const Text& roleFolder, int n);

}  // namespace cb
