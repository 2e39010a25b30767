// Why the shown role's descriptions are untranslated, said where the caption
// band counts them ("n 未译"): the band's tooltip and its accessible
// description give the reason in one line; a click on the count, or F1,
// gives it whole (the reason of the last failure, the address asked, what
// received, what to do) with a button that opens the settings. The band's
// own texts stay as the progress makes them.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "app/cards/card_panel.h"
#include "app/cards/translation_progress.h"
#include "base/types.h"
#include "platform/ui/window_ex.h"
#include "translate/translate_outcome.h"

class QWidget;

namespace cb {

// One line: how many cards are untranslated and why (the last failure's
// reason), or that translations are still coming; empty when nothing is
// untranslated.
QString UntranslatedSummary(const TranslationProgress& progress,
                            const std::optional<TranslateOutcome>& lastFailure);

// What the user can do about the failure, one sentence.
QString UntranslatedAdvice(const TranslateOutcome& failure);

// The whole explanation: the summary, the reason with the address asked
// and, when the service answered something, the start of its answer, then
// the advice. Without a failure it says that nothing is untranslated or
// that translations are still coming.
QString ExplainUntranslated(const TranslationProgress& progress,
                            const std::optional<TranslateOutcome>& lastFailure, const Text& serviceUrl);

// Keeps the band's tooltip and accessible description on the card panel's
// progress, and explains on a click on the band's count or on Explain().
class UntranslatedExplainer : public QObject {
  Q_OBJECT

 public:
  // `openSettings` runs when the user asks for the settings from the
  // explanation.
  UntranslatedExplainer(CardPanel& cards, platform::WindowEx& band, QWidget& dialogParent,
                        std::function<void()> openSettings);

  // Shows the explanation in a modal box ("untranslatedExplanation") with
  // "打开设置…" and "关闭".
  void Explain();

 private:
  void Update();

  CardPanel& cards_;
  platform::WindowEx& band_;
  QWidget& dialogParent_;
  std::function<void()> openSettings_;
};

}  // namespace cb
