// Finding any card in any role: a slim bar above the card list with a
// search field, what the index holds so far ("已索引 n/m") and the results,
// one row a card (or a role whose title matches), the best first.
//
// The index is built in the background from the role folders' names and
// descriptions (never their pictures), together with every translation the
// card panel receives; searching never asks the service for anything.
#pragma once

#include <QAbstractListModel>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "app/background_work.h"
#include "base/types.h"
#include "platform/ui/ico_listbox_ex.h"
#include "search/search_index.h"

class QLabel;
class QLineEdit;
class QListView;

namespace cb {

class SearchResults;

class CardSearch : public QWidget {
  Q_OBJECT

 public:
  // Hidden until opened. Role pictures and titles are taken from roleList.
  CardSearch(QWidget* parent, BackgroundWork& work, const platform::IcoListboxEx* roleList);
  ~CardSearch() override;

  // Reads the roles in these folders (in role order) into a new index,
  // superseding the one being built.
  void Rebuild(const std::vector<Text>& roleFolders);
  // A translation the card panel received for card `number` of the role.
  void AddReceived(const Text& role, int number, const Text& translation);

  // Shows the bar with the field focused; Esc or close() hides it again.
  void open();
  void close();
  bool isOpen() const { return isVisible(); }

  // The height the bar takes above the card list while open.
  int barHeight() const;

  // Runs the query as if typed (tests and the field).
  void setQuery(const QString& query);
  QString query() const;
  // The rows shown: role index and card number (0 for a role row).
  std::vector<search::SearchRow> rows() const;
  QString progressText() const;
  // Activates result `row` (0-based) as a click does.
  void activate(int row);
  QListView* resultsView() const { return results_; }
  QLineEdit* field() const { return field_; }
  // Roles indexed so far and in all.
  int indexed() const { return indexed_; }
  int roleTotal() const { return total_; }

 signals:
  // The user chose a result: the role (index in role order) and the card
  // (1..16, or 0 for the role alone).
  void chosen(int role, int card);
  // The bar opened or closed.
  void openedOrClosed();
  // The index took more roles (or was finished).
  void indexGrew();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Search();
  void RoleIndexed(std::uint64_t build, int role);
  void ShowProgress();

  BackgroundWork& work_;
  const platform::IcoListboxEx* roleList_;
  std::shared_ptr<search::SearchIndex> index_;
  WorkRun builds_;
  std::map<std::string, int> roleByTitle_;
  int indexed_ = 0;
  int total_ = 0;
  bool searchQueued_ = false;
  QLineEdit* field_;
  QLabel* progress_;
  QListView* results_;
  SearchResults* model_;
};

}  // namespace cb
