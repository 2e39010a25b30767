// The dialogs of keeping: the question before a batch, its progress, the
// summary after it, and the preview of a PO import. Each is opened window
// modal without waiting (open), so the window goes on painting, and found
// by its objectName.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "keep/po_exchange.h"
#include "keep/write_outcome.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QProgressDialog;
class QTableView;
class QWidget;

namespace cb {

// Asks whether `cards` cards in `roles` roles are to be written; `yes` runs
// when the user answers "写入".
void AskBeforeWriting(QWidget& parent, std::size_t cards, std::size_t roles, std::function<void()> yes);

// "写入 n/m", with "取消"; the caller closes it.
QProgressDialog* OpenWriteProgress(QWidget& parent, std::size_t total);
void ShowWriteProgress(QProgressDialog& progress, std::size_t done, std::size_t total);

// The words of a batch's end: how many were written, skipped and failed,
// each skipped and failed file with its reason (the failed ones first).
struct WriteSummary {
  QString text;
  QString details;
};
WriteSummary SummarizeWrites(const std::vector<FileOutcome>& files, bool cancelled);

// Shows the summary (title given) in a message box named "keepSummary".
void ShowSummary(QWidget& parent, const QString& title, const WriteSummary& summary);

// The changes a PO import would make, a card a row (card, text now, text
// after), and the choice to take fuzzy entries; "导入" accepts.
class PoImportPreview : public QDialog {
  Q_OBJECT

 public:
  explicit PoImportPreview(QWidget& parent);
  // Shows the plan (kept while shown); the counts of what is not changed
  // below the list.
  void showPlan(std::shared_ptr<const ImportPlan> plan);
  bool takesFuzzy() const;

 signals:
  // "包括模糊条目" was ticked or cleared: the plan is to be made again.
  void fuzzyChosen(bool take);

 private:
  class Changes;
  Changes* model_;
  QTableView* changes_;
  QLabel* counts_;
  QCheckBox* fuzzy_;
  QPushButton* import_;
  std::shared_ptr<const ImportPlan> plan_;
};

}  // namespace cb
