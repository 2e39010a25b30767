// Keeping what was translated in the data set's description files: a card
// corrected in the card view, the translations the window received written
// for the role shown or the whole data set, the last such write undone, and
// translations exchanged with PO files. The files are read, composed and
// written off the window's thread; the window shows a question, progress
// that can be cancelled and a summary. Window's thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/cards/card_panel.h"
#include "app/cards/card_view.h"
#include "app/work/background_work.h"
#include "base/types.h"
#include "keep/po_exchange.h"
#include "keep/write_batch.h"
#include "platform/ui/ico_listbox_ex.h"

class QAction;
class QProgressDialog;
class QWidget;

namespace cb {

// The commands keeping offers, made with their shortcuts and objectNames;
// the window puts them into the lists and their menus.
struct KeepCommands {
  QAction* edit = nullptr;         // F2 on a card: its Chinese text in the card view's editor
  QAction* storeRole = nullptr;    // the role shown's received translations written
  QAction* storeAll = nullptr;     // every received translation of this run written
  QAction* undo = nullptr;         // Ctrl+Z: the last save or batch taken back
  QAction* exportRole = nullptr;   // the role shown to a PO file
  QAction* exportAll = nullptr;    // the whole data set to a PO file
  QAction* importPo = nullptr;     // a PO file's translations, previewed, written
};

class Keeping : public QObject {
  Q_OBJECT

 public:
  // Over the window (the dialogs' parent), its card panel and card view; the
  // undo records are kept in `undoFolder` (see DefaultUndoFolder).
  Keeping(QWidget& window, platform::IcoListboxEx* cardList, CardPanel& cards, CardViewHost& cardView,
          BackgroundWork& work, std::string undoFolder, QObject* parent = nullptr);
  ~Keeping() override;

  const KeepCommands& commands() const { return commands_; }

  // Stores `text` (typed in the card view) as card `number`'s translation.
  void SaveCard(const Text& role, int number, const QString& text);
  // Writes the received translations of the role shown / of every role.
  void StoreRole();
  void StoreAll();
  // Takes back the newest undo record.
  void Undo();
  // Asks for a PO file and exports the role shown, or every role, to it.
  void ExportPo(bool wholeData);
  // Asks for a PO file, previews what it would change, then writes it.
  void ImportPo();
  // The same for exactly these cards (role title, card number), such as a
  // search found: their received translations written, or their PO export.
  void StoreCards(const std::vector<std::pair<Text, int>>& cards);
  void ExportCards(const std::vector<std::pair<Text, int>>& cards);

  // The data set was replaced: what was received for the old one is dropped.
  void DataOpened();

 signals:
  // Files this program has just replaced (native paths): not outside changes.
  void ownFilesWritten(const QStringList& nativePaths);

 private:
  void Export(const QString& title, bool wholeData, std::shared_ptr<const std::set<std::pair<std::string, int>>> only);

  struct Received {
    Text translation;
    Text source;
  };
  // By the role's 936 name and the card's number.
  using ReceivedMap = std::map<std::pair<std::string, int>, Received>;

  void MakeCommands(QWidget& window, platform::IcoListboxEx* cardList);
  void Store(ReceivedMap wanted);
  void WritePlanned(std::shared_ptr<const std::vector<PlannedWrite>> writes, std::vector<FileOutcome> skipped,
                    QString title);
  void RefreshUndo();
  void SetBusy(bool busy);
  void PlanImport(const std::string& poPath, bool takeFuzzy);
  Text Configuration() const;

  QWidget& window_;
  CardPanel& cards_;
  CardViewHost& cardView_;
  BackgroundWork& work_;
  std::string undoFolder_;
  KeepCommands commands_;
  // Every translation the service gave (or the memory recalled) this run,
  // by role and card number, with the source it was made from.
  ReceivedMap received_;
  bool busy_ = false;
  bool undoable_ = false;
  QPointer<QProgressDialog> progress_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  QPointer<QDialog> preview_;
  std::shared_ptr<const ImportPlan> importPlan_;
};

}  // namespace cb
