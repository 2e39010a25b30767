// Reading a reply's raw header block: its normal form and the cookies it sets.
#pragma once

#include <string_view>

#include "base/types.h"

namespace cb {

// The header lines as received (status line first, lines ended by "\n" or
// "\r\n") with every line ending "\r\n"; a zero byte ends the block where it
// stands, so the line it cuts keeps no line end.
Text ReplyHeaderBlock(std::string_view received);

// The cookies a reply header block sets, "; "-separated: from every line whose
// name (the text before ": ") is exactly "Set-Cookie", the first name=value
// pair (the text between "Set-Cookie:" and the first ";"), or the whole value
// when the line holds no ";", trimmed. Empty when no line sets one.
Text ReplyCookies(const Text& replyHeaders);

}  // namespace cb
