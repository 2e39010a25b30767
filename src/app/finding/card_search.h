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
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/work/background_work.h"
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

  // A new, empty index for the roles in these folders (in role order),
  // superseding the one being built; StartReading reads them into it.
  void Reset(const std::vector<Text>& roleFolders);
  // Starts reading the roles of the last Reset, once; nothing after that.
  void StartReading();
  // The roles are now these folders (in role order) after the data changed:
  // roles already read keep what the index holds for them and move to their
  // new places; only new roles, roles not yet read and the `changed` ones
  // are read (at once when reading had started, else with StartReading).
  void Follow(const std::vector<Text>& roleFolders, const std::vector<Text>& changed);
  // A translation the card panel received for card `number` of the role.
  void AddReceived(const Text& role, int number, const Text& translation);

  // Shows the bar with the field focused; Esc or close() hides it again.
  void open();
  void close();
  bool isOpen() const { return isVisible(); }

  // The height the bar takes above the card list while open.
  int barHeight() const;

  // Roles indexed so far and in all, as the bar shows them ("已索引 n/m").
  struct IndexProgress {
    int indexed = 0;
    int total = 0;
  };
  IndexProgress progress() const { return {indexed_, total_}; }

 signals:
  // The user chose a result: the role (index in role order) and the card
  // (1..16, or 0 for the role alone).
  void chosen(int role, int card);
  // The bar opened or closed.
  void openedOrClosed();
  // The rows for the text in the field are shown.
  void resultsShown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct RoleToRead {
    Text folder, title;
    int index = 0;  // in role order
  };
  void Search();
  // Chooses result `row` (0-based), as Enter or a click does.
  void Activate(int row);
  // Reads the roles from `first` on into the index, a piece at a time in the
  // background; `indexed` runs on the window's thread after each piece while
  // the owner lives.
  static void ReadRolesFrom(BackgroundWork& work, const WorkOwner& owner, const WorkRun& builds,
                            std::uint64_t build, std::shared_ptr<search::SearchIndex> index,
                            std::shared_ptr<const std::vector<RoleToRead>> roles, int first,
                            std::function<void(int end)> indexed);
  void RolesIndexed(std::uint64_t build, const std::vector<RoleToRead>& roles, int count);
  void ReadRoles(std::shared_ptr<const std::vector<RoleToRead>> roles);
  void TitlesOf(std::vector<RoleToRead>& roles);
  void ShowFound(std::uint64_t query, std::vector<search::SearchRow> found);
  void ShowProgress();
  void MakeBar();

  BackgroundWork& work_;
  const platform::IcoListboxEx* roleList_;
  std::shared_ptr<search::SearchIndex> index_;
  WorkRun builds_;
  WorkRun queries_;
  bool searching_ = false;
  bool activateWhenFound_ = false;
  bool warmedUp_ = false;
  std::map<std::string, int> roleByTitle_;
  std::shared_ptr<const std::vector<RoleToRead>> unread_;
  // The folders in role order, and those whose blocks the index holds.
  std::vector<Text> folders_;
  std::vector<bool> read_;
  // Roles read before the piece under way began (progress counts on).
  int readBefore_ = 0;
  int indexed_ = 0;
  int total_ = 0;
  QLineEdit* field_ = nullptr;
  QLabel* progress_ = nullptr;
  QListView* results_ = nullptr;
  SearchResults* model_ = nullptr;
};

}  // namespace cb
