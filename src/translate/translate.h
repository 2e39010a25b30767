// One request to the machine-translation service.
#pragma once

#include <optional>

#include "base/types.h"
#include "platform/http/http.h"
#include "translate/translate_outcome.h"

namespace cb {

// Posts `text` (936) to the translation service as a UTF-8 form and returns
// the reply's "listTargetText" segments joined with "\r\n"; an absent source
// language is sent empty, an absent or empty target language as "en". Empty
// when the request fails or the reply holds nothing readable.
Text TranslateText(const Text& text, std::optional<Text> sourceLanguage = std::nullopt,
                   std::optional<Text> targetLanguage = std::nullopt);

// How a translation request is made beyond its text. The defaults make the
// request TranslateText makes: lenient about certificates, and the web
// request's own time limits.
struct TranslationRequestOptions {
  platform::CertificateCheck certificateCheck;
  platform::HttpLimits limits;
};

// TranslateText posting to `url`, telling beside the text why none came (or
// that the service echoed the text). With default options the request and
// the text are those of TranslateTextAt.
TranslateOutcome TranslateTextWithOutcome(const Text& url, const Text& text,
                                          std::optional<Text> sourceLanguage,
                                          std::optional<Text> targetLanguage,
                                          const TranslationRequestOptions& options = {});

}  // namespace cb
