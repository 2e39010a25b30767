/*
 * Words the settings check shows: what was sent and what came back, an echo of the original called
 * out as no translation, or else the failure's reason followed by the start of any reply that
 * came.
 */
#include "app/explaining/service_check_words.h"

#include "platform/ui/qt_text.h"

namespace cb {

QString ServiceCheckWords(const TranslateOutcome& outcome, const Text& sent) {
  const QString source = platform::ToQString(sent);
  switch (outcome.kind) {
    case TranslateOutcomeKind::Translated:
      return QStringLiteral("收到译文：“%1” → “%2”").arg(source, platform::ToQString(outcome.text));
    case TranslateOutcomeKind::Echoed:
      return QStringLiteral("服务送回了原文“%1”，没有翻译：这个地址可能不是英译中的翻译服务。").arg(source);
    default:
      break;
  }
  QString words = QStringLiteral("没有收到译文：%1").arg(platform::ToQString(TranslateOutcomeWords(outcome)));
  const Text received = ReplyStartText(outcome);
  if (!received.empty()) words += QStringLiteral("\n收到的内容：%1").arg(platform::ToQString(received));
  return words;
}

}  // namespace cb
