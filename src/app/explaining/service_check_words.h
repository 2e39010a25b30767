// What a check of the translation service found, in the settings dialog's
// words.
#pragma once

#include <QString>

#include "base/types.h"
#include "translate/translate_outcome.h"

namespace cb {

// One or two lines for the outcome of translating `sent` (936): the
// translation received; the text given back untranslated, said as such;
// or the reason nothing came, followed by the start of what was received
// when something was.
QString ServiceCheckWords(const TranslateOutcome& outcome, const Text& sent);

}  // namespace cb
