// One request to the machine-translation service.
#pragma once

#include <optional>

#include "base/types.h"

namespace cb {

// Posts `text` (936) to the translation service as a UTF-8 form and returns
// the reply's "listTargetText" segments joined with "\r\n"; an absent source
// language is sent empty, an absent or empty target language as "en". Empty
// when the request fails or the reply holds nothing readable.
Text TranslateText(const Text& text, std::optional<Text> sourceLanguage = std::nullopt,
                   std::optional<Text> targetLanguage = std::nullopt);

}  // namespace cb
