// Reading a role folder's card texts into a search block.
#pragma once

#include "base/types.h"
#include "search/role_block.h"

namespace cb::search {

// The block of the role in folder (a 936 path) titled title, from the files
// "<folder>/卡牌<n>.card_name" and "<folder>/卡牌<n>.card_description" for
// n = 1..16, each read as ReadCardText reads it (936, or UTF-8 from another
// editor). A file that cannot be read leaves its text empty, silently.
RoleBlock ReadRoleBlock(const Text& folder, const Text& title);

}  // namespace cb::search
