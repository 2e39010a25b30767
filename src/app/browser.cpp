#include "app/browser.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "app/cards/card_template.h"
#include "app/shell/browser_state.h"
#include "app/shell/role_catalogue.h"
#include "app/settings/settings_dialog.h"
#include "files/path_title.h"
#include "platform/ui/qt_text.h"

namespace cb {
namespace {

constexpr int kPlacementMaximised = 3;

// The local folder a drop carries, if it carries exactly one thing.
QString DroppedFolder(const QMimeData* mime) {
  if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().front();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

Browser::Browser(Options options)
    : options_(std::move(options)),
      pictureStore_(PictureStoreLimitsUnder(options_.cacheFolder)),
      translations_(TranslationFolderUnder(options_.cacheFolder)),
      window_(std::make_unique<MainWindow>()) {
  MainWindow& w = *window_;
  cards_ = new CardPanel({w.cardList(), w.frameComponent()}, work_, pictureStore_, &w);
  cards_->setData(options_.data);
  cards_->setServiceUrl(options_.serviceUrl);
  translations_.setEnabled(options_.rememberTranslations);
  cards_->setTranslationMemory(&translations_);
  cardView_ = new CardViewHost(w, w.cardList(), *cards_, work_);
  // The search bar is made when first wanted, after the first paint; what
  // arrives for the index before then waits for it.
  connect(cards_, &CardPanel::translationReceived, this,
          [this](const Text& role, int number, const Text& translation) {
            if (search_) {
              search_->AddReceived(role, number, translation);
            } else {
              receivedBeforeSearch_.push_back({role, number, translation});
            }
          });
  indexTimer_ = new QTimer(this);
  indexTimer_->setSingleShot(true);
  indexTimer_->setInterval(kIndexAtTheLatest);
  connect(indexTimer_, &QTimer::timeout, this, [this] { ReadIndex(); });
  // Queued: what else the settled cards bring runs first.
  connect(cards_, &CardPanel::settled, this, [this] { ReadIndexOnceCardsPainted(); }, Qt::QueuedConnection);
  // The index waits for the first cards to be on the screen.
  w.cardList()->viewport()->installEventFilter(this);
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
    if (created_) OnMainWindowResized();
  });
  AddCommands();
}

Browser::~Browser() {
  work_.Stop(std::chrono::milliseconds::max());
  window_->cardList()->removeEventFilter(this);
  window_->cardList()->viewport()->removeEventFilter(this);
  window_->roleList()->removeEventFilter(this);
  window_->removeEventFilter(this);
  window_.reset();
  CardTemplate = nullptr;
}

// The window's start-up story: creation complete, then size changed.
void Browser::raiseCreationEvents() {
  OnMainWindowCreated();
  created_ = true;
  OnMainWindowResized();
}

void Browser::showInPlacement() { window_->showInPlacement(); }

void Browser::OnMainWindowCreated() {
  MainWindow& w = *window_;
  w.placement = kPlacementMaximised;
  // The first role's cards decode beside the role pictures, on every core.
  roleFolders_ = FillRoleList(w.roleList(), options_.data.configuration, work_, roleRuns_, &pictureStore_,
                              [this, &w](const std::vector<Text>& folders) {
                                platform::InsertItem_IcoListboxEx(w.cardList(), std::nullopt, kCardCount);
                                cards_->SetUpCardTemplate();
                                if (!folders.empty()) cards_->PrefetchStartup(PathTitle(folders.front()));
                              });
  CurrentRole = CurrentRoleTitle();
  ShowRoleInCaptions();
  cards_->FillCardsAtStartup(CurrentRole);
  ShowHintWhenEmpty();
  StartIndexing();
}

// The search index of the data just opened is read once the first role's
// cards and translations are in, so that it takes nothing from them; at once
// when the user opens the search, and at the latest a few seconds on (a
// service that never answers keeps the cards from settling).
void Browser::StartIndexing() {
  receivedBeforeSearch_.clear();
  if (search_) search_->Reset(roleFolders_);
  if (!options_.indexOnStart) return;
  indexTimer_->start();
  if (!cards_->busy())
    QMetaObject::invokeMethod(this, [this] { ReadIndexOnceCardsPainted(); }, Qt::QueuedConnection);
}

// Cards that settle before the window has painted them (the usual start:
// the first role's cards are in before the window shows) wait for that
// paint, which making the search and reading the index would otherwise
// come before.
void Browser::ReadIndexOnceCardsPainted() {
  if (!options_.indexOnStart) return;
  if (cardsPainted_) {
    ReadIndex();
  } else {
    indexAfterPaint_ = true;
  }
}

void Browser::ReadIndex() {
  indexTimer_->stop();
  search().StartReading();
}

CardSearch& Browser::search() {
  if (search_) return *search_;
  MainWindow& w = *window_;
  search_ = new CardSearch(&w, work_, w.roleList());
  connect(search_, &CardSearch::chosen, this, &Browser::ChooseFound);
  connect(search_, &CardSearch::openedOrClosed, this, [this] {
    if (created_) OnMainWindowResized();
    if (!search_->isOpen()) window_->cardList()->setFocus();
  });
  search_->Reset(roleFolders_);
  for (const Received& received : std::exchange(receivedBeforeSearch_, {}))
    search_->AddReceived(received.role, received.number, received.translation);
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
  UnmarkCard();
  CurrentRole = CurrentRoleTitle();
  ShowRoleInCaptions();
  cardView_->roleChosen(CurrentRole);
  cards_->ReloadCards(CurrentRole);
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
  cards_->Supersede();
  cards_->setData(data);
  MainWindow& w = *window_;
  platform::DeleteItem_IcoListboxEx(w.roleList(), -1, 1);
  roleFolders_ = FillRoleList(w.roleList(), data.configuration, work_, roleRuns_, &pictureStore_);
  CurrentRole = CurrentRoleTitle();
  ShowRoleInCaptions();
  cardView_->roleChosen(CurrentRole);
  cards_->ReloadCards(CurrentRole);
  ShowHintWhenEmpty();
  StartIndexing();
  OnMainWindowResized();
}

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
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    hint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint_->setAutoFillBackground(true);
    hint_->setFrameShape(QFrame::StyledPanel);
    hint_->setMargin(16);
  }
  hint_->setText(QStringLiteral("这里没有角色：%1 中没有角色文件夹。\n\n"
                                "按 Ctrl+O 打开另一个数据文件夹，\n"
                                "或在命令行中指定：card-browser 数据文件夹")
                     .arg(platform::ToQString(options_.data.configuration)));
  PlaceHint();
  hint_->show();
  hint_->raise();
}

// In the middle of the card area, as large as its words.
void Browser::PlaceHint() {
  const QRect area = window_->cardList()->geometry();
  hint_->setMaximumWidth(std::max(200, area.width() - 40));
  hint_->adjustSize();
  QRect box(QPoint(), hint_->size());
  box.moveCenter(area.center());
  hint_->setGeometry(box);
}

void Browser::ChooseDataFolder() {
  const QString folder = QFileDialog::getExistingDirectory(
      window_.get(), QStringLiteral("打开数据文件夹"),
      platform::ToQString(DataFolderOf(options_.data)));
  if (folder.isEmpty()) return;
  const Text chosen = platform::FromQString(folder);
  const std::optional<DataPaths> data = DataOfFolder(chosen, options_.runDirectory);
  if (!data) return;
  OpenData(*data);
  if (options_.dataFolderChosen) options_.dataFolderChosen(chosen);
}

void Browser::OpenSettings() {
  SettingsDialog dialog(*window_, work_, options_.serviceUrl, &translations_);
  if (dialog.exec() != QDialog::Accepted) return;
  if (dialog.remembersTranslations() != translations_.enabled()) {
    translations_.setEnabled(dialog.remembersTranslations());
    if (options_.rememberTranslationsChosen) options_.rememberTranslationsChosen(translations_.enabled());
  }
  const Text url = dialog.serviceUrl();
  if (url == options_.serviceUrl) return;
  UseService(url);
  if (options_.serviceChosen) options_.serviceChosen(url);
}

void Browser::CopyCard(int row) {
  const ShownCard* card = cards_->shownCard(row);
  if (!card) return;
  QApplication::clipboard()->setText(platform::ToQString(card->name) + QStringLiteral("\n") +
                                     platform::ToQString(card->description));
}

void Browser::OpenSearch() {
  search().open();
  ReadIndex();
}

void Browser::ChooseFound(int role, int card) {
  platform::IcoListboxEx* roles = window_->roleList();
  if (role < 0 || role >= roles->itemCount()) return;
  cardToMark_ = card > 0 ? card - 1 : -1;
  roles->setCurrentItem(role);
  roles->scrollTo(roles->model()->index(role, 0));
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
  markedCard_ = row;
  PlaceCardMark();
  cardMark_->show();
  cardMark_->raise();
}

void Browser::PlaceCardMark() {
  if (!cardMark_ || markedCard_ < 0) return;
  platform::IcoListboxEx* cardList = window_->cardList();
  cardMark_->setGeometry(cardList->visualRect(cardList->model()->index(markedCard_, 0)));
}

void Browser::UnmarkCard() {
  markedCard_ = -1;
  if (cardMark_) cardMark_->hide();
}

void Browser::AddCommands() {
  MainWindow& w = *window_;
  auto* open = new QAction(QStringLiteral("打开数据文件夹…"), &w);
  open->setShortcut(QKeySequence::Open);
  open->setShortcutContext(Qt::WindowShortcut);
  connect(open, &QAction::triggered, this, [this] { ChooseDataFolder(); });
  auto* settings = new QAction(QStringLiteral("设置…"), &w);
  settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
  settings->setShortcutContext(Qt::WindowShortcut);
  connect(settings, &QAction::triggered, this, [this] { OpenSettings(); });
  auto* view = new QAction(QStringLiteral("查看卡牌"), &w);
  view->setShortcut(QKeySequence(Qt::Key_Return));
  view->setShortcutContext(Qt::WidgetShortcut);
  connect(view, &QAction::triggered, this, [this] {
    const int row = window_->cardList()->currentItem();
    if (row >= 0) cardView_->open(row);
  });
  auto* copy = new QAction(QStringLiteral("复制"), &w);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, [this] { CopyCard(window_->cardList()->currentItem()); });
  auto* find = new QAction(QStringLiteral("查找卡牌…"), &w);
  find->setShortcut(QKeySequence::Find);
  find->setShortcutContext(Qt::WindowShortcut);
  connect(find, &QAction::triggered, this, [this] { OpenSearch(); });
  w.addAction(open);
  w.addAction(settings);
  w.addAction(find);
  // "/" in either list opens the search too.
  w.roleList()->installEventFilter(this);
  // Enter and Ctrl+C reach the card list itself (see eventFilter): its own
  // copy would take the name alone.
  w.cardList()->installEventFilter(this);

  // Both lists offer the data folder and the settings; a card also offers
  // its view and copying.
  for (platform::IcoListboxEx* list : {w.roleList(), w.cardList()}) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list, open, settings, view, copy, find](QPoint at) {
      QMenu menu(list);
      if (list == window_->cardList()) {
        const QModelIndex index = list->indexAt(at);
        if (index.isValid() && cards_->shownCard(index.row())) {
          list->setCurrentIndex(index);
          menu.addAction(view);
          menu.addAction(copy);
          menu.addSeparator();
        }
      }
      menu.addAction(find);
      menu.addAction(open);
      menu.addAction(settings);
      menu.exec(list->viewport()->mapToGlobal(at));
    });
  }

  // A folder dropped on the window is opened.
  w.setAcceptDrops(true);
  w.installEventFilter(this);
}

bool Browser::eventFilter(QObject* watched, QEvent* event) {
  if (!cardsPainted_ && event->type() == QEvent::Paint && watched == window_->cardList()->viewport()) {
    cardsPainted_ = true;
    // After this paint has reached the screen.
    if (std::exchange(indexAfterPaint_, false))
      QMetaObject::invokeMethod(this, [this] { ReadIndex(); }, Qt::QueuedConnection);
  }
  if ((watched == window_->cardList() || watched == window_->roleList()) &&
      event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QStringLiteral("/")) {
    OpenSearch();
    return true;
  }
  if (watched == window_->cardList() &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy)) {
      if (event->type() == QEvent::KeyPress) CopyCard(window_->cardList()->currentItem());
      event->accept();
      return true;
    }
  }
  if (watched == window_.get()) {
    if (event->type() == QEvent::DragEnter) {
      auto* drag = static_cast<QDragEnterEvent*>(event);
      if (!DroppedFolder(drag->mimeData()).isEmpty()) drag->acceptProposedAction();
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString folder = DroppedFolder(drop->mimeData());
      if (const std::optional<DataPaths> data =
              folder.isEmpty() ? std::nullopt
                               : DataOfFolder(platform::FromQString(folder), options_.runDirectory)) {
        drop->acceptProposedAction();
        OpenData(*data);
        if (options_.dataFolderChosen) options_.dataFolderChosen(platform::FromQString(folder));
      }
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace cb
