// The translation service's endpoint, a constant of each program's build.
#pragma once

#include "base/types.h"

namespace cb {

// The whole endpoint URL. Defined once per program by
// translate/endpoint/translation_url.cpp compiled with CB_TRANSLATION_URL;
// programs that do not bring their own copy get cb_translation_url's, built
// from the TRANSLATION_URL cache variable.
Text TranslationUrl();

}  // namespace cb
