// Compiled once per program, each with its own CB_TRANSLATION_URL: the
// libraries stay built once while card-browser and its test twin talk to
// different services.
#include "translate/translation_url.h"

#ifndef CB_TRANSLATION_URL
#error "CB_TRANSLATION_URL must be defined by the build"
#endif

namespace cb {

Text TranslationUrl() { return Text(std::string_view(CB_TRANSLATION_URL)); }

}  // namespace cb
