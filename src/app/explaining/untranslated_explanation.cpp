/*
 * Turns the card panel's translation progress and last failure into words for the caption band and
 * for a modal explanation. The free functions build the texts: a one-line summary, a sentence of
 * advice for each kind of failure, and the whole explanation, which combines the reason, the
 * address, the reply start and the advice. UntranslatedExplainer ties these to the window. It
 * refreshes the band's tooltip and accessible description whenever the panel's progress changes,
 * and it shows the explanation when the band's status is clicked, with a button that opens the
 * settings.
 */
#include "app/explaining/untranslated_explanation.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/qt_text.h"

namespace cb {
namespace {

using Kind = TranslateOutcomeKind;

// The reason in the words of TranslateOutcomeWords, which the settings check also uses, so both
// name a failure alike.
QString Reason(const TranslateOutcome& failure) {
  return platform::ToQString(TranslateOutcomeWords(failure));
}

}  // namespace

QString UntranslatedSummary(const TranslationProgress& progress,
                            const std::optional<TranslateOutcome>& lastFailure) {
  // A failure count with a recorded failure gives the reason: {0, 3, 3} with Refused gives "3
  // 张卡牌的描述没有翻译：连接被拒绝"; without a recorded failure only the count is given.
  if (progress.failed > 0 && lastFailure)
    return QStringLiteral("%1 张卡牌的描述没有翻译：%2").arg(progress.failed).arg(Reason(*lastFailure));
  if (progress.failed > 0) return QStringLiteral("%1 张卡牌的描述没有翻译").arg(progress.failed);
  // With no failures and cards still outstanding the summary says translation is under way; with
  // done equal to total and no failures it is empty.
  if (progress.done < progress.total) return QStringLiteral("正在翻译卡牌的描述");
  return {};
}

// Advice is chosen by kind; kinds with a common cause share a sentence, and any kind not listed
// gets the general advice of the default branch.
QString UntranslatedAdvice(const TranslateOutcome& failure) {
  switch (failure.kind) {
    case Kind::NoService:
      return QStringLiteral("在设置中填写翻译服务的地址。");
    case Kind::BadAddress:
      return QStringLiteral("在设置中改正翻译服务的地址（http:// 或 https:// 开头，带主机名）。");
    case Kind::NameNotFound:
      return QStringLiteral("检查地址中的主机名是否拼对，以及网络是否连通。");
    case Kind::Refused:
    case Kind::Unreachable:
      return QStringLiteral("检查翻译服务是否在运行，地址中的主机和端口是否正确。");
    case Kind::Tls:
      return QStringLiteral("检查服务的证书；信任这个服务时，可以在设置中关掉“校验服务证书”。");
    case Kind::TimedOut:
      return QStringLiteral("服务太慢或没有回答：稍后再试，或换一个服务。");
    case Kind::HttpStatus:
      return QStringLiteral("服务拒绝了这个请求：检查地址中的路径是否是翻译接口。");
    case Kind::EmptyReply:
    case Kind::NotJson:
    case Kind::NoTargetText:
    case Kind::EmptyTranslation:
      return QStringLiteral("这个地址回答了，但回答不是译文：它可能不是翻译服务，请检查地址。");
    default:
      return QStringLiteral("稍后再试，或在设置中检查翻译服务的地址。");
  }
}

QString ExplainUntranslated(const TranslationProgress& progress,
                            const std::optional<TranslateOutcome>& lastFailure, const Text& serviceUrl) {
  // With no failures the box only says whether translations are still coming or all are done.
  if (progress.failed <= 0) {
    if (progress.done < progress.total) return QStringLiteral("正在翻译卡牌的描述，请稍候。");
    return QStringLiteral("这个角色的卡牌描述都已翻译，或自带译文。");
  }
  QString words = QStringLiteral("%1 张卡牌的描述没有翻译，显示的是英文原文。").arg(progress.failed);
  // An empty address is shown as a placeholder in parentheses rather than left blank.
  const QString address = serviceUrl.empty() ? QStringLiteral("（没有）") : platform::ToQString(serviceUrl);
  // When failures are counted but no outcome was recorded, the text gives only the count and the
  // address, with no reason or advice.
  if (!lastFailure) return words + QStringLiteral("\n\n服务地址：%1").arg(address);
  words += QStringLiteral("\n\n原因：%1\n服务地址：%2").arg(Reason(*lastFailure), address);
  // The reply start is added only when the service sent something back.
  const Text received = ReplyStartText(*lastFailure);
  if (!received.empty()) words += QStringLiteral("\n收到的内容：%1").arg(platform::ToQString(received));
  return words + QStringLiteral("\n\n") + UntranslatedAdvice(*lastFailure);
}

UntranslatedExplainer::UntranslatedExplainer(CardPanel& cards, platform::WindowEx& band,
                                             QWidget& dialogParent, std::function<void()> openSettings)
    : QObject(&band),
      cards_(cards),
      band_(band),
      dialogParent_(dialogParent),
      openSettings_(std::move(openSettings)) {
  connect(&cards_, &CardPanel::progressChanged, this, &UntranslatedExplainer::Update);
  connect(&band_, &platform::WindowEx::statusClicked, this, &UntranslatedExplainer::Explain);
  // Runs once at construction, so the band is current before any progress signal arrives.
  Update();
}

void UntranslatedExplainer::Update() {
  const QString summary = UntranslatedSummary(cards_.progress(), cards_.lastFailure());
  // The click-or-F1 hint is added only when something failed.
  band_.setToolTip(cards_.progress().failed > 0
                       ? summary + QStringLiteral("\n点击或按 F1 查看原因和解决办法。")
                       : summary);
  // The band's status text stays first; the summary follows after "。" only when there is one.
  band_.setAccessibleDescription(summary.isEmpty() ? band_.statusText() : band_.statusText() + QStringLiteral("。") + summary);
}

void UntranslatedExplainer::Explain() {
  // A box on the stack, run with exec(), blocks until it is closed and is destroyed when Explain
  // returns.
  QMessageBox box(&dialogParent_);
  box.setObjectName(QStringLiteral("untranslatedExplanation"));
  box.setWindowTitle(QStringLiteral("为什么没有翻译"));
  box.setAccessibleName(QStringLiteral("为什么没有翻译"));
  box.setIcon(cards_.progress().failed > 0 ? QMessageBox::Warning : QMessageBox::Information);
  box.setText(ExplainUntranslated(cards_.progress(), cards_.lastFailure(), cards_.serviceUrl()));
  // The text can be selected with the mouse, for example to copy the address or the reply.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPushButton* settings = box.addButton(QStringLiteral("打开设置…"), QMessageBox::AcceptRole);
  settings->setObjectName(QStringLiteral("openSettingsButton"));
  QPushButton* close = box.addButton(QStringLiteral("关闭"), QMessageBox::RejectRole);
  close->setObjectName(QStringLiteral("closeExplanationButton"));
  // With failures the settings button is the default; otherwise the close button is.
  box.setDefaultButton(cards_.progress().failed > 0 ? settings : close);
  box.exec();
  // Settings open only after the box has closed, and only when a callback was given.
  if (box.clickedButton() == settings && openSettings_) openSettings_();
}

}  // namespace cb
