/*
 * Turns translation progress into the caption band's text: counts while cards are still to come,
 * then only the failed count once every card has come back.
 */
#include "app/cards/translation_progress.h"

namespace cb {

QString TranslationProgressText(const TranslationProgress& progress) {
  if (progress.total <= 0) return {};
  const QString failed =
      progress.failed > 0 ? QString::fromUtf8("%1 未译").arg(progress.failed) : QString();
  // With done 9, failed 2 and total 11 the run is over, so only "2 未译" is returned.
  if (progress.done + progress.failed >= progress.total) return failed;
  const QString counts = QString::fromUtf8("翻译 %1/%2").arg(progress.done).arg(progress.total);
  return failed.isEmpty() ? counts : counts + "  " + failed;
}

}  // namespace cb
