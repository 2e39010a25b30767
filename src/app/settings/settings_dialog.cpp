/*
 * The settings dialog edits the translation service address, certificate checking and automatic
 * data refresh. When given a translation memory, it also offers remembering and clearing
 * translations. OK and Check both validate the trimmed address first; an invalid one is reported
 * in the status line. Check and Forget run on background lanes and post their answers back through
 * the dialog's guard. Only the answer of the latest Check is applied.
 */
#include "app/settings/settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/explaining/service_check_words.h"
#include "app/settings/service_address.h"
#include "platform/ui/qt_text.h"
#include "translate/translate.h"

namespace cb {
namespace {

// The text a check sends: short, and one the service surely translates.
constexpr const char* kCheckText = "Hello";

}  // namespace

// Every widget is created with the dialog as parent. The remember box and forget button exist only
// when memory is non-null.
SettingsDialog::SettingsDialog(QWidget& parent, BackgroundWork& work, Service service,
                               TranslationMemory* memory)
    : QDialog(&parent),
      work_(work),
      service_(std::move(service)),
      url_(new QLineEdit(platform::ToQString(service_.url), this)),
      inForce_(new QLabel(this)),
      verify_(new QCheckBox(QStringLiteral("校验服务证书"), this)),
      check_(new QPushButton(QStringLiteral("检查"), this)),
      status_(new QLabel(this)),
      memory_(memory) {
  setObjectName(QStringLiteral("settingsDialog"));
  url_->setObjectName(QStringLiteral("serviceUrlField"));
  check_->setObjectName(QStringLiteral("checkButton"));
  status_->setObjectName(QStringLiteral("settingsStatus"));
  inForce_->setObjectName(QStringLiteral("serviceInForce"));
  verify_->setObjectName(QStringLiteral("verifyBox"));
  setWindowTitle(QStringLiteral("设置"));
  setAccessibleName(QStringLiteral("设置"));
  url_->setAccessibleName(QStringLiteral("翻译服务地址"));
  url_->setMinimumWidth(480);
  inForce_->setWordWrap(true);
  inForce_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Shows a placeholder when no address is in force, followed by where the address came from.
  inForce_->setText(QStringLiteral("使用中：%1（来自%2）")
                        .arg(service_.url.empty() ? QStringLiteral("（没有）") : platform::ToQString(service_.url),
                             ServiceSourceWords(service_.source)));
  // Starts from the service's current setting; the caller reads the choice back through
  // verifiesCertificates().
  verify_->setChecked(service_.request.certificateCheck.verify);
  verify_->setToolTip(QStringLiteral("只信任由受信任的机构签发、名称与地址相符的证书；关闭时不检查证书。"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* row = new QHBoxLayout;
  row->addWidget(url_, 1);
  row->addWidget(check_);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("翻译服务地址："), row);
  form->addRow(QString(), inForce_);
  form->addRow(QString(), verify_);
  if (memory_) {
    remember_ = new QCheckBox(QStringLiteral("记住译文"), this);
    remember_->setChecked(memory_->enabled());
    remember_->setToolTip(QStringLiteral("收到的译文保存在本机，再次显示同一段文字时不再询问服务。"));
    remember_->setObjectName(QStringLiteral("rememberBox"));
    forget_ = new QPushButton(QStringLiteral("清空已记住的译文"), this);
    forget_->setObjectName(QStringLiteral("forgetButton"));
    auto* memoryRow = new QHBoxLayout;
    memoryRow->addWidget(remember_);
    memoryRow->addStretch(1);
    memoryRow->addWidget(forget_);
    form->addRow(QString(), memoryRow);
    connect(forget_, &QPushButton::clicked, this, &SettingsDialog::Forget);
  }
  watch_ = new QCheckBox(QStringLiteral("数据变化时自动刷新"), this);
  watch_->setObjectName(QStringLiteral("watchDataBox"));
  // Starts on every time the dialog opens; the caller sets the real state through
  // setWatchesData().
  watch_->setChecked(true);
  watch_->setToolTip(QStringLiteral("别处对数据文件夹的改动（角色、卡牌文件）立即显示；关闭后按 F5 刷新。"));
  form->addRow(QString(), watch_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  auto* whole = new QVBoxLayout(this);
  whole->addLayout(form);
  whole->addWidget(status_);
  whole->addWidget(buttons);
  // OK goes to this class's accept(), which validates first; Cancel closes the dialog directly.
  connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(check_, &QPushButton::clicked, this, &SettingsDialog::Check);
}

// Trimmed, so spaces and tabs around a typed address never become part of it.
Text SettingsDialog::serviceUrl() const { return platform::FromQString(url_->text().trimmed()); }

bool SettingsDialog::verifiesCertificates() const { return verify_->isChecked(); }

// Gives false when the dialog has no remember box, that is when it was built without memory.
bool SettingsDialog::remembersTranslations() const { return remember_ && remember_->isChecked(); }

bool SettingsDialog::watchesData() const { return watch_->isChecked(); }

void SettingsDialog::setWatchesData(bool on) { watch_->setChecked(on); }

// The files go in the background: many of them are more than a moment.
void SettingsDialog::Forget() {
  // Stays disabled until the background clearing reports back, so one clearing runs at a time from
  // this button.
  forget_->setEnabled(false);
  status_->setText(QStringLiteral("正在清空已记住的译文…"));
  QPointer<SettingsDialog> self(this);
  work_.Run(WorkLane::Decode, kVisiblePriority, [self, owner = GuardOf(this), memory = memory_, &work = work_] {
    memory->Clear();
    // The answer is posted tied to the dialog's guard. It re-enables the button, reports
    // completion and emits forgotten().
    work.Post(owner, [self] {
      self->forget_->setEnabled(true);
      self->status_->setText(QStringLiteral("已清空记住的译文。"));
      emit self->forgotten();
    });
  });
}

// Validates the same trimmed text serviceUrl() returns. On a problem it shows the message and
// returns false; on success it leaves the status line as it was.
bool SettingsDialog::Valid() {
  const QString problem = ServiceAddressProblem(url_->text().trimmed());
  if (problem.isEmpty()) return true;
  status_->setText(problem);
  return false;
}

void SettingsDialog::accept() {
  // An invalid address keeps the dialog open with the reason shown.
  if (Valid()) QDialog::accept();
}

void SettingsDialog::Check() {
  if (!Valid()) {
    // checked() is emitted even when no request is sent, so anything waiting for the check's end
    // still sees one.
    emit checked();
    return;
  }
  // Each started check gets the next number. An answer is applied only while checks_ still equals
  // its number, that is when no later check has started.
  const std::uint64_t number = ++checks_;
  status_->setText(QStringLiteral("正在检查…"));
  check_->setEnabled(false);
  QPointer<SettingsDialog> self(this);
  TranslationRequestOptions request = service_.request;
  // The check uses the box's current, unsaved state, not the service's stored setting.
  request.certificateCheck.verify = verifiesCertificates();
  work_.Run(WorkLane::Network, kVisiblePriority,
            [self, owner = GuardOf(this), number, url = serviceUrl(), request, &work = work_] {
    const Text sent(std::string_view{kCheckText});
    // Translates the fixed check text from en to zh with the chosen options.
    const TranslateOutcome outcome = TranslateTextWithOutcome(url, sent, Text("en"), Text("zh"), request);
    // The status words are worked out on the worker from the outcome before the post, so the
    // window's thread only shows them.
    work.Post(owner, [self, number, words = ServiceCheckWords(outcome, sent)] {
      if (number != self->checks_) return;
      self->check_->setEnabled(true);
      self->status_->setText(words);
      emit self->checked();
    });
  });
}

}  // namespace cb
