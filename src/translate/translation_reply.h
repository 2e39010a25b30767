// Reading the translation service's JSON reply, apart from the request.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "json/json_object.h"

namespace cb {

// The texts of the reply's "listTargetText" array joined by CR LF, from the
// reply's raw bytes (UTF-8, cut at the first zero byte); empty for a reply
// that does not parse, has no such array, or is not read within the script
// engine's time bound. An element that is not a text gives its script form.
Text TranslationReplyText(const Bytes& body);

// Replies up to this size are small enough to leave an engine fit for the
// next reply (see TranslationReplyText's spare).
inline constexpr std::size_t kSpareEngineReplyBytes = std::size_t{64} << 10;

// What reading a reply found, for telling why it gave no text.
struct ReplyReading {
  bool document = false;  // the body read as a JSON document (neither null nor nothing)
  // MemberCount("listTargetText") when the reading gave no text: -2 when the
  // member is missing or null; otherwise left at 0.
  int segmentCount = 0;
};

// The same with `engine` (made ahead, see JsonEngine) reading the reply.
// With `spare`, a reply of at most kSpareEngineReplyBytes gives its engine
// back there, emptied, for the next reading; otherwise `spare` is left empty.
// The body is taken, and let go as soon as the engine holds the reply. With
// `reading`, what the reading found is written there.
Text TranslationReplyText(Bytes body, JsonEngine engine, JsonEngine* spare = nullptr,
                          ReplyReading* reading = nullptr);

}  // namespace cb
