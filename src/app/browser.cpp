/*
 * Builds the card browser's main window and ties its parts together: the card panel, the
 * translation memory, the card view, keeping, the data watch and a search bar made only when first
 * needed. Signals from the cards, the watch and keeping are wired once in the constructor.
 * RaiseCreationEvents then fills the role list and starts indexing, and `created_` keeps early
 * resizes from laying out the lists before that. `roleFolders_` runs parallel to the role list's
 * rows and is what every role index is checked against. `indexStart_` holds card news until the
 * search exists and decides when the index is read.
 */
#include "app/browser.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <utility>

#include "app/cards/card_template.h"
#include "app/settings/settings_dialog.h"
#include "app/shell/browser_state.h"
#include "app/shell/folder_chooser.h"
#include "app/shell/role_catalogue.h"
#include "files/card_files.h"
#include "files/path_title.h"
#include "files/read_file.h"
#include "keep/undo_journal.h"
#include "platform/sys/native_path.h"
#include "platform/ui/qt_text.h"

namespace cb {
namespace {

// Calls `painted` once, on the first paint of the widget it watches, and
// then goes.
class FirstPaint : public QObject {
 public:
  // Parented to the widget, so it is deleted along with it if no paint ever comes.
  FirstPaint(QWidget* widget, std::function<void()> painted) : QObject(widget), painted_(std::move(painted)) {
    widget->installEventFilter(this);
  }

 protected:
  // `painted_` is cleared before it is called, so a paint during the call cannot run it twice. The
  // object is removed with deleteLater because it is still inside its own filter. Returning false
  // lets the paint itself go on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && painted_) {
      watched->removeEventFilter(this);
      std::exchange(painted_, nullptr)();
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> painted_;
};

}  // namespace

Browser::Browser(Options options)
    : options_(std::move(options)),
      pictureStore_(PictureStoreLimitsUnder(options_.cacheFolder), WritesAfterPictures(work_)),
      translations_(TranslationFolderUnder(options_.cacheFolder)),
      window_(std::make_unique<MainWindow>()),
      indexStart_(options_.indexOnStart) {
  MainWindow& w = *window_;
  // The panel and the other window children are owned by the window, so resetting `window_` in the
  // destructor deletes them before Browser's own members go.
  cards_ = new CardPanel({w.cardList(), w.frameComponent()}, work_, pictureStore_, &w);
  cards_->setObjectName(QStringLiteral("cardPanel"));
  cards_->setData(options_.data);
  cards_->setServiceUrl(options_.serviceUrl);
  cards_->setRequestOptions(options_.requestOptions);
  explainer_ = new UntranslatedExplainer(*cards_, *w.frameComponent(), w, [this] { OpenSettings(); });
  translations_.setEnabled(options_.rememberTranslations);
  cards_->setTranslationMemory(&translations_);
  cardView_ = new CardViewHost(w, w.cardList(), *cards_, work_);
  // An empty undo folder in the options means DefaultUndoFolder().
  keeping_ = new Keeping(w, w.cardList(), *cards_, *cardView_, work_,
                         options_.undoFolder.empty() ? DefaultUndoFolder() : options_.undoFolder, this);
  // The search bar is made when first wanted, after the first paint; what
  // arrives for the index before then waits for it.
  connect(cards_, &CardPanel::translationReceived, this,
          [this](const Text& role, int number, const Text& translation, bool remembered) {
            const auto state = remembered ? search::CardState::kRemembered : search::CardState::kReceived;
            if (search_) {
              search_->AddReceived(role, number, translation, state);
            } else {
              // Held entries are replayed by search() once the bar exists, after its Reset, so
              // nothing received before the first paint is lost.
              indexStart_.Hold({role, number, translation, state});
            }
          });
  connect(cards_, &CardPanel::cardStateChanged, this,
          [this](const Text& role, int number, search::CardState state) {
            if (search_) {
              search_->SetCardState(role, number, state);
            } else {
              // A state change is held with an empty translation; on replay only kReceived and
              // kRemembered entries go through AddReceived.
              indexStart_.Hold({role, number, Text(), state});
            }
          });
  // Started by StartIndexing and stopped by ReadIndex, so each opening of data makes at most one
  // deadline step.
  indexDeadline_ = new QTimer(this);
  indexDeadline_->setSingleShot(true);
  indexDeadline_->setInterval(IndexStart::kAtTheLatest);
  connect(indexDeadline_, &QTimer::timeout, this, [this] { TakeIndexStep(indexStart_.DeadlinePassed()); });
  // Queued: what else the settled cards bring runs first.
  connect(cards_, &CardPanel::settled, this, [this] { TakeIndexStep(indexStart_.CardsSettled()); },
          Qt::QueuedConnection);
  // Owned by the viewport and gone after the first paint, so the CardsPainted step is taken once
  // per Browser, not once per data set.
  new FirstPaint(w.cardList()->viewport(), [this] { TakeIndexStep(indexStart_.CardsPainted()); });
  // ChooseFound sets `cardToMark_` and reloads the role; the mark waits for that reload, because
  // the old role's rows are still shown until then. Resetting it to -1 keeps later reloads from
  // marking again.
  connect(cards_, &CardPanel::cardsReplaced, this, [this] {
    if (cardToMark_ < 0) return;
    platform::IcoListboxEx* cardList = window_->cardList();
    cardList->setCurrentItem(cardToMark_);
    cardList->scrollTo(cardList->model()->index(cardToMark_, 0));
    MarkCard(std::exchange(cardToMark_, -1));
  });
  connect(w.cardList(), &platform::IcoListboxEx::itemSelected, this, [this] { UnmarkCard(); });
  connect(w.roleList(), &platform::IcoListboxEx::itemSelected, this, [this] { OnRoleSelected(); });
  connect(&w, &MainWindow::resized, this, [this] {
    // Resizes before RaiseCreationEvents are ignored; the first layout is made there.
    if (created_) OnMainWindowResized();
  });
  connect(&w, &MainWindow::folderDropped, this, [this](const QString& folder) { OpenChosenFolder(folder); });
  watch_ = new DataWatch(work_, &w);
  watch_->setEnabled(options_.watchData);
  connect(watch_, &DataWatch::rolesChanged, this, &Browser::RolesChanged);
  connect(watch_, &DataWatch::cardsChanged, this, &Browser::CardsChanged);
  connect(watch_, &DataWatch::presenceChanged, this, [this] { ShowHintWhenEmpty(); });
  // Nothing watches the roles not shown: the pictures of those in view are
  // looked at after every look and whenever the user comes back.
  connect(watch_, &DataWatch::looked, this, [this] { LookAgainAtRolePictures(window_->roleList()); });
  connect(watch_, &DataWatch::windowActivated, this, [this] { LookAgainAtRolePictures(window_->roleList()); });
  // The caption band says it while the cards' progress has nothing to say.
  const auto sayNotWatching = [this] {
    platform::WindowEx* band = window_->frameComponent();
    // Written only while watching is on, the system cannot watch, and the band is empty. Hooking
    // progressChanged writes it again once the cards' progress text clears.
    if (watch_->enabled() && !watch_->systemWatches() && band->statusText().isEmpty())
      band->setStatusText(QStringLiteral("无法监视数据文件夹的变化：按 F5 刷新"));
  };
  connect(watch_, &DataWatch::cannotWatch, this, sayNotWatching);
  connect(cards_, &CardPanel::progressChanged, this, sayNotWatching);
  // The program's own writes are not outside changes: the watched files (the
  // shown role's cards) among them are expected as they now read.
  connect(keeping_, &Keeping::ownFilesWritten, this, [this](const QStringList& written) {
    // With no role shown there are no watched card files to expect.
    const Text folder = ShownRoleFolder();
    if (folder.empty()) return;
    const QSet<QString> paths(written.begin(), written.end());
    for (int n = 1; n <= kCardCount; ++n) {
      const Text description = CardFilesOf(folder, n).description;
      // `written` holds native paths, so each card's description path is made native before the
      // lookup.
      if (paths.contains(QString::fromStdString(platform::NativePath(description.view()))))
        watch_->ExpectOwnWrite(description, ReadWholeFile(description));
    }
  });
  AddCommands();
}

// Workers are waited for with no bound first, so none can touch the panel or stores being
// destroyed. The window and its children go next, and the global template is cleared last.
Browser::~Browser() {
  work_.Stop(std::chrono::milliseconds::max());
  window_.reset();
  CardTemplate = nullptr;
}

// The window's start-up story: creation complete, then size changed.
void Browser::RaiseCreationEvents() {
  OnMainWindowCreated();
  // Set only after creation, so signals before it do not reach OnMainWindowResized; this one call
  // makes the first layout.
  created_ = true;
  OnMainWindowResized();
}

void Browser::ShowInPlacement() { window_->ShowInPlacement(); }

void Browser::OnMainWindowCreated() {
  MainWindow& w = *window_;
  w.placement = kPlacementMaximised;
  // The first role's cards decode beside the role pictures, on every core.
  roleFolders_ = FillRoleList(w.roleList(), options_.data.configuration, work_, roleRuns_, &pictureStore_,
                              [this, &w](const std::vector<Text>& folders) {
                                // Runs once the folders are known: the card list gets its
                                // kCardCount rows and the template, and the first folder's cards
                                // are fetched early.
                                platform::InsertItem_IcoListboxEx(w.cardList(), std::nullopt, kCardCount);
                                cards_->SetUpCardTemplate();
                                if (!folders.empty()) cards_->PrefetchStartup(PathTitle(folders.front()));
                              });
  CurrentRole = CurrentRoleTitle();
  ShowRoleInCaptions();
  cards_->FillCardsAtStartup(CurrentRole);
  watch_->Follow(options_.data.configuration, roleFolders_);
  watch_->ShowRole(ShownRoleFolder());
  ShowHintWhenEmpty();
  StartIndexing();
}

// The search index of the data just opened: when it is read is
// IndexStart's to say.
void Browser::StartIndexing() {
  // An existing search follows the new folders even when IndexStart decides not to read yet.
  if (search_) search_->Reset(roleFolders_);
  if (!indexStart_.DataOpened()) return;
  indexDeadline_->start();
  // With the cards already idle no `settled` signal will come, so the CardsSettled step is queued
  // here instead.
  if (!cards_->busy())
    QMetaObject::invokeMethod(this, [this] { TakeIndexStep(indexStart_.CardsSettled()); }, Qt::QueuedConnection);
}

void Browser::TakeIndexStep(IndexStart::Step step) {
  switch (step) {
    case IndexStart::Step::Wait:
      return;
    case IndexStart::Step::ReadIndex:
      ReadIndex();
      return;
    // Queued so that ReadIndex runs on a later round of events than the paint that asked for it.
    case IndexStart::Step::ReadShortly:
      // After this paint has reached the screen.
      QMetaObject::invokeMethod(this, [this] { ReadIndex(); }, Qt::QueuedConnection);
      return;
  }
}

void Browser::ReadIndex() {
  // Stopped first, so the deadline cannot start a second read.
  indexDeadline_->stop();
  search().StartReading();
}

// The bar is built on first use, by OpenSearch or by ReadIndex. Its signals are wired once here.
CardSearch& Browser::search() {
  if (search_) return *search_;
  MainWindow& w = *window_;
  search_ = new CardSearch(&w, work_, w.roleList());
  connect(search_.data(), &CardSearch::chosen, this, &Browser::ChooseFound);
  connect(search_.data(), &CardSearch::openedOrClosed, this, [this] {
    if (created_) OnMainWindowResized();
    // Closing the bar returns the keyboard to the card list.
    if (!search_->isOpen()) window_->cardList()->setFocus();
  });
  search_->setHistory(options_.searchHistory);
  connect(search_.data(), &CardSearch::historyChanged, this, [this](const QStringList& past) {
    options_.searchHistory = past;
    if (options_.searchHistoryChanged) options_.searchHistoryChanged(past);
  });
  // What the search found goes to keeping, by role title and card number.
  const auto byTitle = [this](const FoundCards& found) {
    std::vector<std::pair<Text, int>> cards;
    for (const auto& [role, number] : found)
      if (role >= 0 && role < static_cast<int>(roleFolders_.size()))
        cards.emplace_back(PathTitle(roleFolders_[static_cast<std::size_t>(role)]), number);
    return cards;
  };
  connect(search_.data(), &CardSearch::exportRequested, this,
          [this, byTitle](const FoundCards& found) { keeping_->ExportCards(byTitle(found)); });
  connect(search_.data(), &CardSearch::storeRequested, this,
          [this, byTitle](const FoundCards& found) { keeping_->StoreCards(byTitle(found)); });
  // Reset before the replay, so the held entries go into an index of the current folders.
  search_->Reset(roleFolders_);
  for (const IndexStart::Received& told : indexStart_.TakeHeld()) {
    if (told.state == search::CardState::kReceived || told.state == search::CardState::kRemembered) {
      search_->AddReceived(told.role, told.number, told.translation, told.state);
    } else {
      search_->SetCardState(told.role, told.number, told.state);
    }
  }
  return *search_;
}

void Browser::OnMainWindowResized() {
  MainWindow& w = *window_;
  platform::IcoListboxEx* cardList = w.cardList();
  platform::IcoListboxEx* roleList = w.roleList();
  lastLayout_ = ComputeListLayout(w.frameGeometry().width(), w.height(), w.storedCardTop(),
                                  w.storedCardHeight(), RoleRowHeight(*roleList));
  // The open search bar takes its height from the top of the card list;
  // closed, the card list is where the form puts it.
  const int bar = search_ && search_->isOpen() ? std::min(search_->barHeight(), lastLayout_.cardListHeight) : 0;
  if (bar > 0) search_->setGeometry(cardList->x(), w.storedCardTop(), lastLayout_.cardListWidth, bar);
  cardList->setGeometry(cardList->x(), w.storedCardTop() + bar, lastLayout_.cardListWidth,
                        lastLayout_.cardListHeight - bar);
  roleList->setGeometry(roleList->x(), lastLayout_.roleListTop, lastLayout_.roleListWidth,
                        lastLayout_.roleListHeight);
  if (hint_) PlaceHint();
  // The list lays its items out again on its next round of events.
  if (markedCard_ >= 0) QMetaObject::invokeMethod(this, [this] { PlaceCardMark(); }, Qt::QueuedConnection);
}

void Browser::OnRoleSelected() {
  // A manual role change drops any mark. ChooseFound sets the mark again through `cardToMark_`
  // after the reload.
  UnmarkCard();
  CurrentRole = CurrentRoleTitle();
  ShowRoleInCaptions();
  cardView_->RoleChosen(CurrentRole);
  cards_->ReloadCards(CurrentRole);
  watch_->ShowRole(ShownRoleFolder());
}

void Browser::ShowRoleInCaptions() {
  const QString caption = platform::ToQString(CurrentRole);
  window_->setWindowTitle(caption);
  window_->frameComponent()->setTitle(caption);
}

// The current item's title, empty when the list has none.
Text Browser::CurrentRoleTitle() const {
  platform::IcoListboxEx* roles = window_->roleList();
  return platform::GetItemTitle_IcoListboxEx(roles, roles->currentItem());
}

void Browser::OpenData(const DataPaths& data) {
  options_.data = data;
  keeping_->DataOpened();
  // The running card work is superseded before the new paths are set, so results for the old data
  // are not taken as the new data's.
  cards_->Supersede();
  indexStart_.CardsSuperseded();
  cards_->setData(data);
  MainWindow& w = *window_;
  platform::DeleteItem_IcoListboxEx(w.roleList(), -1, 1);
  // Unlike at start-up, no callback is given here: the card rows and the template already exist.
  roleFolders_ = FillRoleList(w.roleList(), data.configuration, work_, roleRuns_, &pictureStore_);
  CurrentRole = CurrentRoleTitle();
  ShowRoleInCaptions();
  cardView_->RoleChosen(CurrentRole);
  cards_->ReloadCards(CurrentRole);
  watch_->Follow(data.configuration, roleFolders_);
  watch_->ShowRole(ShownRoleFolder());
  ShowHintWhenEmpty();
  StartIndexing();
  // The hint, or the lists it replaced, must be placed for the new data.
  OnMainWindowResized();
}

// The role list follows the folders in place; the role shown stays chosen
// by its folder, and when it went the next one is chosen as a click would.
void Browser::RolesChanged(const std::vector<Text>& folders) {
  platform::IcoListboxEx* roles = window_->roleList();
  // Read before `roleFolders_` is replaced, so the first roles to appear in an empty list can be
  // detected.
  const bool wasEmpty = roleFolders_.empty();
  const RoleListUpdate update = UpdateRoleList(roles, roleFolders_, folders, work_, roleRuns_, &pictureStore_);
  roleFolders_ = folders;
  if (search_) search_->Follow(roleFolders_, {});
  ShowHintWhenEmpty();
  // If the shown role's folder went, the row UpdateRoleList names is chosen. If the list was empty
  // and now has roles, row 0 is chosen. Either way the cards load as after a click.
  if (update.currentGone || (wasEmpty && !folders.empty())) {
    roles->setCurrentItem(update.currentGone ? update.next : 0);
    OnRoleSelected();
  }
}

void Browser::CardsChanged(const std::vector<int>& numbers) {
  cards_->RefreshCards(numbers);
  // Only the shown role's folder is passed as changed, since that is whose cards were refreshed.
  if (search_) search_->Follow(roleFolders_, {ShownRoleFolder()});
}

Text Browser::ShownRoleFolder() const {
  const int row = window_->roleList()->currentItem();
  // The current row can be -1, or past the folders, so it is checked before indexing.
  return row >= 0 && row < static_cast<int>(roleFolders_.size()) ? roleFolders_[static_cast<std::size_t>(row)] : Text();
}

void Browser::Refresh() { watch_->CheckNow(); }

void Browser::UseService(const Text& serviceUrl) {
  options_.serviceUrl = serviceUrl;
  cards_->setServiceUrl(serviceUrl);
}

bool Browser::StopWork(std::chrono::milliseconds bound) { return work_.Stop(bound); }

// With no roles the card area says which folder was read and how to open
// another; the captions, lists and cards stay as they are.
void Browser::ShowHintWhenEmpty() {
  const bool empty = window_->roleList()->itemCount() == 0;
  if (!empty) {
    if (hint_) hint_->hide();
    return;
  }
  if (!hint_) {
    hint_ = new QLabel(window_.get());
    hint_->setObjectName(QStringLiteral("emptyHint"));
    hint_->setAccessibleName(QStringLiteral("没有角色"));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    hint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint_->setAutoFillBackground(true);
    hint_->setFrameShape(QFrame::StyledPanel);
    hint_->setMargin(16);
  }
  const QString folder = platform::ToQString(options_.data.configuration);
  // A data folder that vanished gets its own wording, since roles come back with it; otherwise the
  // folder is there but has no role folders.
  hint_->setText(watch_ && watch_->vanished()
                     ? QStringLiteral("数据文件夹不见了：%1\n\n它回来时这里会再显示角色。\n"
                                      "按 Ctrl+O 打开另一个数据文件夹。")
                           .arg(folder)
                     : QStringLiteral("这里没有角色：%1 中没有角色文件夹。\n\n"
                                      "按 Ctrl+O 打开另一个数据文件夹，\n"
                                      "或在命令行中指定：card-browser 数据文件夹")
                           .arg(folder));
  hint_->setAccessibleDescription(hint_->text());
  PlaceHint();
  hint_->show();
  hint_->raise();
}

// In the middle of the card area, as large as its words.
void Browser::PlaceHint() {
  const QRect area = window_->cardList()->geometry();
  // For example, a 600-pixel area gives a width of at most 560, and a 150-pixel area still allows
  // 200.
  hint_->setMaximumWidth(std::max(200, area.width() - 40));
  hint_->adjustSize();
  QRect box(QPoint(), hint_->size());
  box.moveCenter(area.center());
  hint_->setGeometry(box);
}

// Our own chooser: Qt's would not list folders named in raw 936 bytes.
void Browser::ChooseDataFolder() {
  const Text folder =
      FolderChooser::Choose(window_.get(), QStringLiteral("打开数据文件夹"), DataFolderOf(options_.data));
  // An empty result means the chooser was cancelled.
  if (folder.empty()) return;
  OpenChosenFolder(folder);
}

void Browser::OpenChosenFolder(const QString& folder) { OpenChosenFolder(platform::FromQString(folder)); }

void Browser::OpenChosenFolder(const Text& chosen) {
  const std::optional<DataPaths> data = DataOfFolder(chosen, options_.runDirectory);
  // A folder that does not make data leaves everything as it was, and the callback is not called.
  if (!data) return;
  OpenData(*data);
  if (options_.dataFolderChosen) options_.dataFolderChosen(chosen);
}

void Browser::OpenSettings() {
  // The dialog edits copies; nothing changes unless it is accepted and a value differs.
  SettingsDialog dialog(*window_, work_, {options_.serviceUrl, options_.serviceSource, options_.requestOptions},
                        &translations_);
  dialog.setWatchesData(watch_->enabled());
  if (dialog.exec() != QDialog::Accepted) return;
  if (dialog.watchesData() != watch_->enabled()) {
    watch_->setEnabled(dialog.watchesData());
    if (options_.watchDataChosen) options_.watchDataChosen(watch_->enabled());
  }
  if (dialog.remembersTranslations() != translations_.enabled()) {
    translations_.setEnabled(dialog.remembersTranslations());
    if (options_.rememberTranslationsChosen) options_.rememberTranslationsChosen(translations_.enabled());
  }
  // A new address or certificate check asks again for what is untranslated.
  bool askAgain = false;
  if (dialog.verifiesCertificates() != options_.requestOptions.certificateCheck.verify) {
    options_.requestOptions.certificateCheck.verify = dialog.verifiesCertificates();
    cards_->setRequestOptions(options_.requestOptions);
    if (options_.verifyCertificatesChosen) options_.verifyCertificatesChosen(dialog.verifiesCertificates());
    askAgain = true;
  }
  const Text url = dialog.serviceUrl();
  if (url != options_.serviceUrl) {
    UseService(url);
    // The address now comes from the settings, whatever its source was before.
    options_.serviceSource = ServiceSource::Settings;
    if (options_.serviceChosen) options_.serviceChosen(url);
    askAgain = true;
  }
  if (askAgain) cards_->RetryUntranslated();
}

void Browser::CopyCard(int row) {
  // Rows without a shown card copy nothing.
  const ShownCard* card = cards_->shownCard(row);
  if (!card) return;
  QApplication::clipboard()->setText(platform::ToQString(card->name) + QStringLiteral("\n") +
                                     platform::ToQString(card->description));
}

void Browser::OpenSearch() {
  search().open();
  // search() builds the bar if needed, and opening it may start the index read at once.
  TakeIndexStep(indexStart_.SearchOpened());
}

void Browser::ChooseFound(int role, int card) {
  platform::IcoListboxEx* roles = window_->roleList();
  if (role < 0 || role >= roles->itemCount()) return;
  // Card numbers start at 1 and rows at 0, so card 3 marks row 2; card 0 or below marks nothing.
  cardToMark_ = card > 0 ? card - 1 : -1;
  roles->setCurrentItem(role);
  roles->scrollTo(roles->model()->index(role, 0));
  // The role is reloaded even when it is already current, so that cardsReplaced comes and places
  // the mark.
  OnRoleSelected();
}

void Browser::MarkCard(int row) {
  platform::IcoListboxEx* cardList = window_->cardList();
  if (row < 0 || row >= cardList->itemCount()) return;
  if (!cardMark_) {
    // A frame drawn over the card, inside the list's viewport so that it
    // scrolls with it; clicks go through to the card.
    cardMark_ = new QWidget(cardList->viewport());
    cardMark_->setObjectName(QStringLiteral("cardMark"));
    cardMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    cardMark_->setAttribute(Qt::WA_StyledBackground);
    cardMark_->setStyleSheet(QStringLiteral("#cardMark { border: 3px solid #ffb000; background: transparent; }"));
  }
  // Kept so that OnMainWindowResized can place the mark again after a layout.
  markedCard_ = row;
  PlaceCardMark();
  cardMark_->show();
  cardMark_->raise();
}

void Browser::PlaceCardMark() {
  if (!cardMark_ || markedCard_ < 0) return;
  platform::IcoListboxEx* cardList = window_->cardList();
  // visualRect is in viewport coordinates, which is where the mark lives.
  cardMark_->setGeometry(cardList->visualRect(cardList->model()->index(markedCard_, 0)));
}

void Browser::UnmarkCard() {
  markedCard_ = -1;
  if (cardMark_) cardMark_->hide();
}

// The window's commands, each an action with its shortcut, shown in the
// lists' menus.
void Browser::AddCommands() {
  MainWindow& w = *window_;
  platform::IcoListboxEx* cardList = w.cardList();
  platform::IcoListboxEx* roleList = w.roleList();
  // Each action is owned by the window and runs its command on the Browser.
  const auto command = [&](const QString& name, const QString& objectName, const QKeySequence& key,
                           Qt::ShortcutContext context, std::function<void()> run) {
    auto* action = new QAction(name, &w);
    action->setObjectName(objectName);
    action->setShortcut(key);
    action->setShortcutContext(context);
    connect(action, &QAction::triggered, this, std::move(run));
    return action;
  };
  QAction* open = command(QStringLiteral("打开数据文件夹…"), QStringLiteral("openDataAction"), QKeySequence::Open,
                          Qt::WindowShortcut, [this] { ChooseDataFolder(); });
  QAction* settings = command(QStringLiteral("设置…"), QStringLiteral("settingsAction"),
                              QKeySequence(QStringLiteral("Ctrl+,")), Qt::WindowShortcut, [this] { OpenSettings(); });
  QAction* find = command(QStringLiteral("查找卡牌…"), QStringLiteral("findAction"), QKeySequence::Find,
                          Qt::WindowShortcut, [this] { OpenSearch(); });
  // "/" opens the search from either list, but is a plain character in a
  // text field.
  QAction* slash = command(QStringLiteral("查找卡牌…"), QStringLiteral("findSlashAction"),
                           QKeySequence(QStringLiteral("/")), Qt::WidgetShortcut, [this] { OpenSearch(); });
  QAction* explain = command(QStringLiteral("为什么没有翻译…"), QStringLiteral("explainUntranslatedAction"),
                             QKeySequence::HelpContents, Qt::WindowShortcut, [this] { explainer_->Explain(); });
  QAction* quit = command(QStringLiteral("退出"), QStringLiteral("quitAction"), QKeySequence::Quit,
                          Qt::WindowShortcut, [this] { window_->close(); });
  QAction* view = command(QStringLiteral("查看卡牌"), QStringLiteral("viewCardAction"), QKeySequence(Qt::Key_Return),
                          Qt::WidgetShortcut, [this] {
                            const int row = window_->cardList()->currentItem();
                            if (row >= 0) cardView_->Open(row);
                          });
  // The card list's own copy would take the name alone.
  QAction* copy = command(QStringLiteral("复制"), QStringLiteral("copyCardAction"), QKeySequence::Copy,
                          Qt::WidgetShortcut, [this] { CopyCard(window_->cardList()->currentItem()); });
  QAction* refresh = command(QStringLiteral("刷新"), QStringLiteral("refreshAction"), QKeySequence::Refresh,
                             Qt::WindowShortcut, [this] { Refresh(); });
  const KeepCommands& keep = keeping_->commands();
  // Window shortcuts go on the window; WidgetShortcut actions must sit on the list whose focus
  // they need.
  w.addActions({open, settings, find, refresh, explain, quit, keep.undo});
  roleList->addActions({slash, keep.storeAll, keep.exportAll, keep.importPo});
  cardList->addActions({slash, copy, keep.edit, keep.storeRole, keep.exportRole, keep.importPo});

  // Both lists offer the data folder and the settings; a card also offers
  // its view and copying.
  for (platform::IcoListboxEx* list : {roleList, cardList}) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list, open, settings, explain, view, copy, find, refresh, quit, keep](QPoint at) {
              QMenu menu(list);
              const bool cards = list == window_->cardList();
              if (cards) {
                const QModelIndex index = list->indexAt(at);
                // Card actions appear only over a real card, which is made current so that view,
                // edit and copy act on the row that was clicked.
                if (index.isValid() && cards_->shownCard(index.row())) {
                  list->setCurrentIndex(index);
                  menu.addAction(view);
                  menu.addAction(keep.edit);
                  menu.addAction(copy);
                  menu.addSeparator();
                }
              }
              // Storing and exporting: the role shown from the card list,
              // the whole data set from the role list.
              menu.addAction(cards ? keep.storeRole : keep.storeAll);
              menu.addAction(keep.undo);
              menu.addAction(cards ? keep.exportRole : keep.exportAll);
              menu.addAction(keep.importPo);
              menu.addSeparator();
              menu.addAction(find);
              menu.addAction(open);
              menu.addAction(refresh);
              menu.addAction(settings);
              menu.addAction(explain);
              menu.addSeparator();
              menu.addAction(quit);
              // The menu position comes in viewport coordinates, so it is mapped from the
              // viewport, not from the list.
              menu.exec(list->viewport()->mapToGlobal(at));
            });
  }
}

}  // namespace cb
