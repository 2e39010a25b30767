/*
 * Builds keeping's dialogs: the question before writing, the progress of a batch, the summary box
 * and the PO import preview. Each is allocated on the heap under the given parent, deleted when
 * closed and opened without blocking, so callers carry on through callbacks or signals.
 * SummarizeWrites turns per-file outcomes into a short text and full details. The preview's table
 * model lists only the plan's changing items and reads their texts when a cell is shown.
 */
#include "app/keeping/keep_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QAbstractTableModel>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/ui/qt_text.h"

namespace cb {
namespace {

// Lines named in the summary's text itself; every one is in its details.
constexpr int kNamedInText = 10;

// One line per file for the details: the path, a full-width colon, then the reason.
QString Line(const FileOutcome& file) {
  return QStringLiteral("%1：%2").arg(platform::ToQString(file.path), platform::ToQString(file.reason));
}

}  // namespace

void AskBeforeWriting(QWidget& parent, std::size_t cards, std::size_t roles, std::function<void()> yes) {
  // The message takes the role count as %1 and the card count as %2, so the two args are given in
  // that order.
  auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("把译文写入数据"),
                              QStringLiteral("将改变 %1 个角色中的 %2 张卡牌的描述文件。\n"
                                             "写入后可以用“撤销”（Ctrl+Z）放回原样。")
                                  .arg(roles)
                                  .arg(cards),
                              QMessageBox::NoButton, &parent);
  box->setObjectName(QStringLiteral("keepQuestion"));
  // The box deletes itself once closed, so the caller keeps no pointer to it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* write = box->addButton(QStringLiteral("写入"), QMessageBox::AcceptRole);
  write->setObjectName(QStringLiteral("keepWriteButton"));
  QPushButton* cancel = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
  box->setDefaultButton(write);
  box->setEscapeButton(cancel);
  // Only the write button runs yes; the cancel button or escape does nothing. yes is moved into
  // the lambda and lives as long as the box's connection.
  QObject::connect(box, &QMessageBox::buttonClicked, box, [write, yes = std::move(yes)](QAbstractButton* b) {
    if (b == write) yes();
  });
  // open returns at once, and the answer arrives later through buttonClicked.
  box->open();
}

QProgressDialog* OpenWriteProgress(QWidget& parent, std::size_t total) {
  auto* progress = new QProgressDialog(&parent);
  progress->setObjectName(QStringLiteral("keepProgress"));
  progress->setWindowTitle(QStringLiteral("写入译文"));
  progress->setCancelButtonText(QStringLiteral("取消"));
  // With auto close and auto reset off, reaching the maximum neither hides nor resets the dialog;
  // it stays until the caller closes it. A minimum duration of zero shows it at once.
  progress->setAutoClose(false);
  progress->setAutoReset(false);
  progress->setMinimumDuration(0);
  progress->setAttribute(Qt::WA_DeleteOnClose);
  // Starts at "0/total" before the first report arrives.
  ShowWriteProgress(*progress, 0, total);
  progress->open();
  return progress;
}

void ShowWriteProgress(QProgressDialog& progress, std::size_t done, std::size_t total) {
  // The maximum is set before the value, so the value is checked against the new range.
  progress.setMaximum(static_cast<int>(total));
  progress.setValue(static_cast<int>(done));
  progress.setLabelText(QStringLiteral("写入 %1/%2").arg(done).arg(total));
}

WriteSummary SummarizeWrites(const std::vector<FileOutcome>& files, bool cancelled) {
  // One counter per WriteOutcome value, indexed by the enum's number.
  std::size_t counts[3] = {};
  QStringList failed, skipped;
  for (const FileOutcome& file : files) {
    ++counts[static_cast<int>(file.outcome)];
    // Failed and skipped files are gathered apart, so the details can list every failure before
    // any skip.
    if (file.outcome == WriteOutcome::kFailed) failed << Line(file);
    if (file.outcome == WriteOutcome::kSkipped) skipped << Line(file);
  }
  WriteSummary summary;
  // When cancelled, the cancel note goes in front of the counts; otherwise %1 is empty and the
  // text starts with the counts.
  summary.text = QStringLiteral("%1写入 %2 张，略过 %3 张，失败 %4 张。")
                     .arg(cancelled ? QStringLiteral("已取消，没有改动任何文件。") : QString())
                     .arg(counts[static_cast<int>(WriteOutcome::kWritten)])
                     .arg(counts[static_cast<int>(WriteOutcome::kSkipped)])
                     .arg(counts[static_cast<int>(WriteOutcome::kFailed)]);
  if (!failed.isEmpty()) {
    // Only the first kNamedInText failures go into the text. With 13 failures, the first 10 are
    // listed, followed by a line pointing to the details.
    summary.text += QStringLiteral("\n\n失败：\n") + failed.mid(0, kNamedInText).join(u'\n');
    if (failed.size() > kNamedInText) summary.text += QStringLiteral("\n……（见详细信息）");
  }
  QStringList details;
  // Each group has its heading only when it has lines, so an all-written batch gets empty details.
  if (!failed.isEmpty()) details << QStringLiteral("失败：") << failed;
  if (!skipped.isEmpty()) details << QStringLiteral("略过：") << skipped;
  summary.details = details.join(u'\n');
  return summary;
}

void ShowSummary(QWidget& parent, const QString& title, const WriteSummary& summary) {
  auto* box = new QMessageBox(QMessageBox::Information, title, summary.text, QMessageBox::NoButton, &parent);
  box->setObjectName(QStringLiteral("keepSummary"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
  // Details are set only when there are some, so a box with nothing failed or skipped has no
  // details section.
  if (!summary.details.isEmpty()) box->setDetailedText(summary.details);
  box->open();
}

// The plan's changes as a table; texts are converted only for the rows
// shown, so that a plan of thousands of cards opens at once.
class PoImportPreview::Changes : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  // Stores pointers into plan.items. They stay valid only while that plan lives, which showPlan
  // ensures by keeping the plan in plan_.
  void setPlan(const ImportPlan& plan) {
    beginResetModel();
    rows_.clear();
    for (const ImportItem& item : plan.items)
      if (item.status == ImportStatus::kChange) rows_.push_back(&item);
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
  QVariant data(const QModelIndex& index, int role) const override {
    // Display text only; rows are read-only and carry no other roles.
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const ImportItem& item = *rows_[static_cast<std::size_t>(index.row())];
    // Column 0 is the card's place, column 1 the text it has now, column 2 the text after import.
    const Text& text = index.column() == 0 ? item.place : index.column() == 1 ? item.now : item.after;
    return platform::ToQString(text);
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("卡牌") : section == 1 ? QStringLiteral("现在的译文") : QStringLiteral("导入后的译文");
  }

 private:
  std::vector<const ImportItem*> rows_;
};

// Every widget is a child of the dialog, so all of them go when it deletes itself on close.
PoImportPreview::PoImportPreview(QWidget& parent)
    : QDialog(&parent),
      model_(new Changes(this)),
      changes_(new QTableView(this)),
      counts_(new QLabel(this)),
      fuzzy_(new QCheckBox(QStringLiteral("包括模糊条目"), this)) {
  setObjectName(QStringLiteral("poImportPreview"));
  setWindowTitle(QStringLiteral("从 PO 导入"));
  setAttribute(Qt::WA_DeleteOnClose);
  changes_->setObjectName(QStringLiteral("poImportChanges"));
  changes_->setModel(model_);
  changes_->setWordWrap(false);
  changes_->horizontalHeader()->setStretchLastSection(true);
  changes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  changes_->verticalHeader()->hide();
  counts_->setWordWrap(true);
  fuzzy_->setObjectName(QStringLiteral("takeFuzzyBox"));
  // The checkbox's toggle is passed on as fuzzyChosen; the owner makes the plan again and calls
  // showPlan.
  connect(fuzzy_, &QCheckBox::toggled, this, &PoImportPreview::fuzzyChosen);
  auto* buttons = new QDialogButtonBox(this);
  import_ = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
  import_->setObjectName(QStringLiteral("poImportButton"));
  buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(changes_, 1);
  layout->addWidget(counts_);
  layout->addWidget(fuzzy_);
  layout->addWidget(buttons);
  // A first size wide enough for three text columns.
  resize(900, 500);
}

// plan_ is set before the model is filled, so the pointers the model keeps into it outlive the
// caller's copy.
void PoImportPreview::showPlan(std::shared_ptr<const ImportPlan> plan) {
  plan_ = std::move(plan);
  model_->setPlan(*plan_);
  // Seven counters, one per ImportStatus value read below, indexed by the status number.
  std::size_t counts[7] = {};
  for (const ImportItem& item : plan_->items) ++counts[static_cast<int>(item.status)];
  const auto count = [&](ImportStatus status) { return counts[static_cast<int>(status)]; };
  // A plan with an error shows that error in place of the counts.
  counts_->setText(plan_->error.empty()
                       ? QStringLiteral("将改变 %1 张；已相同 %2，无译文 %3，模糊未采用 %4，原文已变 %5，"
                                        "找不到卡牌 %6，无法保存 %7。")
                             .arg(count(ImportStatus::kChange))
                             .arg(count(ImportStatus::kUnchanged))
                             .arg(count(ImportStatus::kUntranslated))
                             .arg(count(ImportStatus::kFuzzySkipped))
                             .arg(count(ImportStatus::kSourceChanged))
                             .arg(count(ImportStatus::kNoSuchCard))
                             .arg(count(ImportStatus::kRefused))
                       : platform::ToQString(plan_->error));
  // Import is offered only when at least one card would change.
  import_->setEnabled(count(ImportStatus::kChange) > 0);
}

// Read by the owner when accepting or re-planning.
bool PoImportPreview::takesFuzzy() const { return fuzzy_->isChecked(); }

}  // namespace cb
