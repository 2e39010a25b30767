// How far a run of card translations has come, in the caption band's words.
#pragma once

#include <QString>

namespace cb {

// Translated (done), failed (nothing came back) and the total the run
// started with.
struct TranslationProgress {
  int done = 0;
  int failed = 0;
  int total = 0;
};

// "翻译 <done>/<total>" while some are still to come, followed by
// "  <failed> 未译" when any failed; once all have come back only the failed
// count ("<failed> 未译"), or nothing (also for a total of 0 or less).
QString TranslationProgressText(const TranslationProgress& progress);

}  // namespace cb
