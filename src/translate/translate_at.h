// TranslateText against a given endpoint, for tests and benchmarks that run
// their own service on the loopback address.
#pragma once

#include <optional>

#include "base/types.h"
#include "translate/translation_url.h"

namespace cb {

// TranslateText posting to `url` instead of TranslationUrl().
Text TranslateTextAt(const Text& url, const Text& text, std::optional<Text> sourceLanguage,
                     std::optional<Text> targetLanguage);

}  // namespace cb
