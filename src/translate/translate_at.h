// TranslateText against a given endpoint, for tests and benchmarks that run
// their own service on the loopback address.
#pragma once

#include <optional>

#include "text/types.h"

namespace cb {

// The endpoint the program uses, fixed at build time.
Text TranslationUrl();

// TranslateText posting to `url` instead of TranslationUrl().
Text TranslateTextAt(const Text& url, const Text& text, std::optional<Text> sourceLanguage,
                     std::optional<Text> targetLanguage);

}  // namespace cb
