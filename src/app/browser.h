// The card browser put together: the main window from its form, the
// features that work on its components (role catalogue, card panel, card
// view, the data-folder and settings commands) and the background work they
// share. Its three handlers are the window's start-up story.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

#include "app/work/background_work.h"
#include "app/cards/card_panel.h"
#include "app/cards/card_picture_store.h"
#include "app/finding/card_search.h"
#include "app/cards/card_view.h"
#include "app/keeping/keeping.h"
#include "files/data_folder.h"
#include "app/shell/list_layout.h"
#include "app/shell/main_window.h"
#include "app/watching/data_watch.h"
#include "app/cards/translation_memory.h"
#include "app/explaining/untranslated_explanation.h"
#include "app/settings/service_address.h"
#include "app/index_start.h"
#include "base/types.h"

class QLabel;
class QTimer;

namespace cb {

class Browser : public QObject {
  Q_OBJECT

 public:
  struct Options {
    // The program's own folder: the frame picture is taken from beside it
    // when a data folder has none.
    Text runDirectory{};
    DataPaths data{};
    // The translation service's whole URL, and where it came from.
    Text serviceUrl{};
    ServiceSource serviceSource = ServiceSource::BuiltIn;
    // How every translation request is made: whether the service's
    // certificate is checked (the user's setting) and against which
    // authorities.
    TranslationRequestOptions requestOptions{};
    // The user's cache folder (native path): big pictures are kept decoded
    // under it for later runs, and translations when asked to. Empty:
    // nothing is kept beyond the run.
    std::string cacheFolder{};
    // Translations received are remembered and recalled.
    bool rememberTranslations = false;
    // The search index is read once the first role's cards are in; false:
    // only when the search is first opened (start-up measured without it).
    bool indexOnStart = true;
    // Where the records that undo the window's writes are kept (native
    // path); empty: DefaultUndoFolder().
    std::string undoFolder{};
    // Called when the user opens another data folder or sets another
    // service in the window, to remember the choice.
    std::function<void(const Text& dataFolder)> dataFolderChosen{};
    std::function<void(const Text& serviceUrl)> serviceChosen{};
    std::function<void(bool remember)> rememberTranslationsChosen{};
    std::function<void(bool verify)> verifyCertificatesChosen{};
    // Changes made elsewhere to the data set show at once ("数据变化时自动
    // 刷新"); off, only F5 looks for them.
    bool watchData = true;
    std::function<void(bool watch)> watchDataChosen{};
    // The past searches, newest first, and where each change of them goes
    // to be remembered for the next start.
    QStringList searchHistory{};
    std::function<void(const QStringList& past)> searchHistoryChanged{};
  };

  // The window from its form, hidden, and its features; nothing read yet.
  explicit Browser(Options options);
  // Stops the background work (waiting for it), then the window goes.
  ~Browser() override;

  // Raises, in this order, creation complete (OnMainWindowCreated) and size
  // changed (OnMainWindowResized); position changed is not handled.
  void RaiseCreationEvents();
  // Shows the window in the placement the creation handler chose.
  void ShowInPlacement();

  // Reads another data folder as the start-up does, superseding everything
  // still in flight for the previous one.
  void OpenData(const DataPaths& data);
  // Asks the given service from now on.
  void UseService(const Text& serviceUrl);

  // Stops the background work within the bound (see BackgroundWork::Stop).
  bool StopWork(std::chrono::milliseconds bound);

  MainWindow& window() { return *window_; }

  // For the benchmarks and the soak driver, which wait for a quiet window
  // before they measure: the role shown has every card and translation in,
  // and no work is left off the window's thread.
  bool SettledForMeasuring() const { return !cards_->busy() && work_.Idle(); }

  // Asks for a data folder with the folder chooser, then opens it.
  void ChooseDataFolder();
  // Opens the settings dialog.
  void OpenSettings();
  // Copies card `row`'s name and description as shown to the clipboard.
  void CopyCard(int row);
  // Opens the search bar above the card list.
  void OpenSearch();
  // Looks for changes to the data set now (F5, "刷新").
  void Refresh();
  // The watch over the data set: the program's own writes into it are
  // announced here (DataWatch::ExpectOwnWrite).
  DataWatch& dataWatch() { return *watch_; }
  // The role folders in role order, as search results number them
  // (CardSearch::foundCards, exportRequested, storeRequested).
  const std::vector<Text>& roleFolders() const { return roleFolders_; }
  // Selects the role (index in role order) as the user would and, for a card
  // (1..16), scrolls the card list to it and marks it once the role's cards
  // are in, until the next selection.
  void ChooseFound(int role, int card);

 private:
  // Creation complete: maximised placement, roles listed, 16 empty cards,
  // CurrentRole and both captions from the current role, then the card
  // template and the start-up card fill (its translations follow in the
  // background).
  void OnMainWindowCreated();
  // Size changed: both lists as wide as the window's outer width, RoleList
  // below CardList down to the client area's bottom edge, at least one full
  // row of roles high where the window allows (CardList scrolls meanwhile).
  void OnMainWindowResized();
  // A role chosen: CurrentRole and both captions, then a reload.
  void OnRoleSelected();

  void ShowRoleInCaptions();
  // The data set changed elsewhere (DataWatch).
  void RolesChanged(const std::vector<Text>& folders);
  void CardsChanged(const std::vector<int>& numbers);
  // The folder of the role shown, empty when none.
  Text ShownRoleFolder() const;
  Text CurrentRoleTitle() const;
  void ShowHintWhenEmpty();
  void PlaceHint();
  void AddCommands();
  // The search bar, made on first use.
  CardSearch& search();
  void StartIndexing();
  void TakeIndexStep(IndexStart::Step step);
  void ReadIndex();
  // Opens the data folder the user named (chooser or drop) and remembers it.
  void OpenChosenFolder(const QString& folder);
  void OpenChosenFolder(const Text& folder);
  // The card a search result chose, outlined until the next selection.
  void MarkCard(int row);
  void UnmarkCard();
  void PlaceCardMark();

  Options options_;
  // Declared first, destroyed last: workers may still use what follows
  // until it has stopped.
  BackgroundWork work_;
  CardPictureStore pictureStore_;
  TranslationMemory translations_;
  WorkRun roleRuns_;
  std::unique_ptr<MainWindow> window_;
  CardPanel* cards_ = nullptr;
  CardViewHost* cardView_ = nullptr;
  // Made on first use; made again if it was destroyed.
  QPointer<CardSearch> search_;
  UntranslatedExplainer* explainer_ = nullptr;
  Keeping* keeping_ = nullptr;
  IndexStart indexStart_;
  std::vector<Text> roleFolders_;
  int cardToMark_ = -1;
  int markedCard_ = -1;
  QWidget* cardMark_ = nullptr;
  QTimer* indexDeadline_ = nullptr;
  QLabel* hint_ = nullptr;
  DataWatch* watch_ = nullptr;
  ListLayout lastLayout_;
  bool created_ = false;
};

}  // namespace cb
