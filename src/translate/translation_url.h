// The translation service's default endpoint, a constant of the build.
#pragma once

#include "base/types.h"

namespace cb {

// The whole endpoint URL, from the TRANSLATION_URL cache variable. The
// program asks it when neither its command line, its environment nor the
// user's settings name another service.
Text TranslationUrl();

}  // namespace cb
