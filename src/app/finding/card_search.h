// Finding any card in any role: a slim bar above the card list with a
// search field, what the index holds so far ("已索引 n/m") and the results,
// one row a card (or a role whose title matches), the best first.
//
// The index is built in the background from the role folders' names and
// descriptions (never their pictures), together with every translation and
// card state the card panel tells; searching never asks the service for
// anything. The bar counts what matches ("n 张卡牌"), explains its rules
// ("?"), brings past searches back (Up in the empty field) and acts on the
// cards found (the results' menu).
#pragma once

#include <QAbstractListModel>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/finding/search_history.h"
#include "app/finding/search_results.h"
#include "app/work/background_work.h"
#include "base/types.h"
#include "platform/ui/ico_listbox_ex.h"
#include "search/search_index.h"

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QToolButton;

namespace cb {

class SearchResults;

// Cards found: each the role's index in role order and the card's number
// (1..16).
using FoundCards = std::vector<std::pair<int, int>>;

// The rules of the query language as the "?" beside the field tells them.
QString SearchRulesText();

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
  // A translation the card panel shows for card `number` of the role:
  // received from the service (kReceived) or recalled (kRemembered).
  void AddReceived(const Text& role, int number, const Text& translation,
                   search::CardState state = search::CardState::kReceived);
  // Card `number` of the role is pending or failed (or any state) from now
  // on; a card never told of keeps the state its file gives it.
  void SetCardState(const Text& role, int number, search::CardState state);

  // The past searches, newest first, as remembered between starts
  // (SearchHistory keeps at most kKept); historyChanged tells each change.
  void setHistory(const QStringList& past) { history_ = SearchHistory(past); }
  const QStringList& history() const { return history_.entries(); }

  // The cards the last search found (its rows up to the result limit, role
  // rows left out), in the order shown.
  FoundCards foundCards() const;
  // Those cards one a line: role, card number, name and description the
  // card shows, tab-separated (tabs and line breaks inside shown as spaces).
  QString FoundCardsText() const;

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
  // The past searches changed (newest first): to be remembered.
  void historyChanged(const QStringList& past);
  // The user asked to export the cards found as PO, or to write their
  // translations into the data: exactly the cards of foundCards().
  void exportRequested(const cb::FoundCards& cards);
  void storeRequested(const cb::FoundCards& cards);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct RoleToRead {
    Text folder, title;
    int index = 0;  // in role order
  };
  void Search();
  // The text in the field counts as a past search.
  void RememberSearch();
  // Shows a past search in the field during a walk through them.
  void ShowPastSearch(const QString& query);
  void ShowResultsMenu(const QPoint& at);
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
  void ReadAgain(const std::vector<Text>& changed);
  void TitlesOf(std::vector<RoleToRead>& roles);
  // `texts`: those of the first rows, made with them (titles left out).
  void ShowFound(std::uint64_t query, search::SearchResult found, std::vector<SearchResults::Texts> texts);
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
  QLabel* count_ = nullptr;
  QToolButton* help_ = nullptr;
  QAction* copyAll_ = nullptr;
  QAction* exportFound_ = nullptr;
  QAction* storeFound_ = nullptr;
  SearchHistory history_;
  bool showingPast_ = false;
  QListView* results_ = nullptr;
  SearchResults* model_ = nullptr;
};

}  // namespace cb
