// The build's default service address. Only this file sees the constant, so
// a new -DTRANSLATION_URL rebuilds one object.
#include "translate/translation_url.h"

#ifndef CB_TRANSLATION_URL
#error "CB_TRANSLATION_URL must be defined by the build"
#endif

namespace cb {

Text TranslationUrl() { return Text(std::string_view(CB_TRANSLATION_URL)); }

}  // namespace cb
