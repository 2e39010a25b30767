#include "app/finding/card_search.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "app/finding/search_result_delegate.h"
#include "app/finding/search_results.h"
#include "files/path_title.h"
#include "platform/ui/qt_text.h"
#include "search/load/role_reader.h"
#include "search/query.h"

namespace cb {
namespace {

constexpr int kFieldHeight = 28;
constexpr int kRowsShown = 6;
// Roles read by one piece of background work before the next is queued.
constexpr int kRolesPerPiece = 16;

// What the count beside the field says: the cards (and roles) that match,
// "200+" when counting stopped.
QString CountText(const search::SearchResult& found) {
  QString text = QStringLiteral("%1%2 张卡牌").arg(found.cards).arg(found.more ? QStringLiteral("+") : QString());
  if (found.roles > 0) text += QStringLiteral("，%1 个角色").arg(found.roles);
  return text;
}

// A field of a tab-separated line: tabs and line breaks become spaces.
QString OneLine(QString text) {
  for (QChar& c : text) {
    if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
  }
  return text;
}

}  // namespace

QString SearchRulesText() {
  QStringList states;
  for (const search::StateWordName& name : search::StateWordNames()) states += platform::ToQString(name.word);
  return QStringLiteral(
             "查找规则：\n"
             "· 输入的词在卡牌名称、描述和角色名中查找，不分大小写，每个词都要找到。\n"
             "· n:词 只找名称，d:词 只找描述，r:词 只找角色名。\n"
             "· 含空格的词用双引号括起来，如 d:\"draw a card\"；引号里连写两个双引号 \"\" 表示一个引号。\n"
             "· 按卡牌的状态找：%1。\n"
             "· 词前加 - 表示不要含它的卡牌，如 fire -frost。\n"
             "· 两个词之间写 OR 或 | 表示找到其一即可，如 fire OR frost。\n"
             "· 在空的查找框中按↑调出以前的查找，按↓回到较新的。")
      .arg(states.join(QStringLiteral(" ")));
}

namespace {

// What a result row shows but its role's title, from the index it was found
// in; any thread.
SearchResults::Texts CardTextsOfRow(const search::SearchRow& row, const search::SearchIndex& index) {
  SearchResults::Texts texts;
  if (row.card > 0) {
    texts.card = QStringLiteral(" · 卡牌 %1 ").arg(row.card);
    texts.name = platform::ToQString(index.CardName(row.role, row.card));
  }
  if (!row.snippet.empty()) {
    const std::string_view bytes = row.snippet.bytes();
    const auto piece = [&](std::size_t from, std::size_t length) {
      return platform::ToQString(Text(bytes.substr(std::min(from, bytes.size()), length)));
    };
    const auto offset = static_cast<std::size_t>(std::max(0, row.matchOffset));
    const auto length = static_cast<std::size_t>(std::max(0, row.matchLength));
    texts.before = piece(0, offset);
    texts.match = piece(offset, length);
    texts.after = piece(offset + length, std::string_view::npos);
  }
  return texts;
}

QString TitleOf(const platform::IcoListboxEx& roleList, int role) {
  const platform::IconItem* item = roleList.item(role);
  return item ? item->title : QString();
}

}  // namespace

CardSearch::CardSearch(QWidget* parent, BackgroundWork& work, const platform::IcoListboxEx* roleList)
    : QWidget(parent),
      work_(work),
      roleList_(roleList),
      index_(std::make_shared<search::SearchIndex>()) {
  setObjectName(QStringLiteral("cardSearch"));
  setAutoFillBackground(true);
  hide();
}

// The field and the results are made when the bar is first wanted: the index
// is read at every start, the bar is opened in few.
void CardSearch::MakeBar() {
  if (field_) return;
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("searchField"));
  progress_ = new QLabel(this);
  progress_->setObjectName(QStringLiteral("searchProgress"));
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("searchCount"));
  // As wide as its longest text from the start: a count changing never lays
  // the bar out again.
  count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("200+ 张卡牌，200 个角色")));
  count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  help_ = new QToolButton(this);
  help_->setObjectName(QStringLiteral("searchHelp"));
  help_->setText(QStringLiteral("?"));
  help_->setAccessibleName(QStringLiteral("查找规则"));
  help_->setToolTip(SearchRulesText());
  help_->setFixedHeight(kFieldHeight);
  results_ = new QListView(this);
  results_->setObjectName(QStringLiteral("searchResults"));
  model_ = new SearchResults(this, [this](const search::SearchRow& row) {
    SearchResults::Texts texts = CardTextsOfRow(row, *index_);
    texts.title = TitleOf(*roleList_, row.role);
    return texts;
  });
  field_->setPlaceholderText(QStringLiteral("查找卡牌：名称、描述或角色（n: 名称  d: 描述  r: 角色）"));
  // A clear button of its own: the field's built-in one fades in over
  // several frames on the first key, each a repaint of the field.
  QAction* clear = field_->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
  clear->setObjectName(QStringLiteral("searchClear"));
  clear->setToolTip(QStringLiteral("清除"));
  clear->setVisible(false);
  connect(clear, &QAction::triggered, field_, &QLineEdit::clear);
  field_->setFixedHeight(kFieldHeight);
  field_->setAccessibleName(QStringLiteral("查找卡牌"));
  results_->setModel(model_);
  results_->setItemDelegate(new ResultDelegate(*model_, results_));
  results_->setUniformItemSizes(true);
  results_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  results_->setFixedHeight(kResultRowHeight * kRowsShown + 2 * results_->frameWidth());
  results_->setAccessibleName(QStringLiteral("查找结果"));
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(field_, 1);
  top->addWidget(help_);
  top->addWidget(count_);
  top->addWidget(progress_);
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(4, 4, 4, 4);
  whole->setSpacing(4);
  whole->addLayout(top);
  whole->addWidget(results_);
  connect(field_, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
    clear->setVisible(!text.isEmpty());
    if (!showingPast_) history_.EndWalk();
    Search();
  });
  connect(help_, &QToolButton::clicked, this,
          [this] { QToolTip::showText(help_->mapToGlobal(QPoint(0, help_->height())), help_->toolTip(), help_); });
  // What can be done with the cards found, from the results' menu.
  const auto action = [this](const QString& name, const QString& objectName, std::function<void()> run) {
    auto* made = new QAction(name, results_);
    made->setObjectName(objectName);
    connect(made, &QAction::triggered, this, std::move(run));
    return made;
  };
  copyAll_ = action(QStringLiteral("复制全部"), QStringLiteral("copyFoundAction"),
                    [this] { QApplication::clipboard()->setText(FoundCardsText()); });
  copyAll_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")));
  copyAll_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  exportFound_ = action(QStringLiteral("导出为 PO…"), QStringLiteral("exportFoundAction"),
                        [this] { emit exportRequested(foundCards()); });
  storeFound_ = action(QStringLiteral("把译文写入数据…"), QStringLiteral("storeFoundAction"),
                       [this] { emit storeRequested(foundCards()); });
  addAction(copyAll_);
  results_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(results_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowResultsMenu(at); });
  connect(results_, &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { Activate(index.row()); });
  connect(results_, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { Activate(index.row()); });
  field_->installEventFilter(this);
  results_->installEventFilter(this);
  ShowProgress();
}

CardSearch::~CardSearch() {
  builds_.Supersede();
  queries_.Supersede();
}

int CardSearch::barHeight() const { return field_ ? sizeHint().height() : 0; }

void CardSearch::open() {
  MakeBar();
  const bool wasOpen = isVisible();
  show();
  raise();
  field_->setFocus();
  field_->selectAll();
  if (!std::exchange(warmedUp_, true)) {
    // After the bar's own first paint, before anything is typed.
    QTimer::singleShot(0, this, [this] { ResultDelegate::WarmUp(*results_); });
  }
  if (!wasOpen) emit openedOrClosed();
}

void CardSearch::close() {
  if (!isVisible()) return;
  RememberSearch();
  hide();
  emit openedOrClosed();
}

void CardSearch::Reset(const std::vector<Text>& roleFolders) {
  builds_.Next();
  index_ = std::make_shared<search::SearchIndex>();
  folders_ = roleFolders;
  read_.assign(roleFolders.size(), false);
  readBefore_ = 0;
  indexed_ = 0;
  total_ = static_cast<int>(roleFolders.size());
  auto roles = std::make_shared<std::vector<RoleToRead>>();
  roles->reserve(roleFolders.size());
  for (int k = 0; k < total_; ++k) roles->push_back({roleFolders[static_cast<std::size_t>(k)], {}, k});
  TitlesOf(*roles);
  unread_ = std::move(roles);
  if (model_) model_->ForgetIcons();
  ShowProgress();
  if (field_ && !field_->text().isEmpty()) Search();
}

// Titles and the title table from the folders, in role order.
void CardSearch::TitlesOf(std::vector<RoleToRead>& roles) {
  roleByTitle_.clear();
  for (std::size_t k = 0; k < folders_.size(); ++k) roleByTitle_.emplace(PathTitle(folders_[k]).bytes(), static_cast<int>(k));
  for (RoleToRead& role : roles) role.title = PathTitle(role.folder);
}

void CardSearch::Follow(const std::vector<Text>& roleFolders, const std::vector<Text>& changed) {
  if (unread_) {
    // Nothing read yet: StartReading reads the new roles.
    Reset(roleFolders);
    return;
  }
  if (indexed_ == total_ && roleFolders == folders_) {
    ReadAgain(changed);
    return;
  }
  builds_.Next();
  std::unordered_map<std::string_view, int> oldIndex;
  oldIndex.reserve(folders_.size());
  for (std::size_t k = 0; k < folders_.size(); ++k) oldIndex.emplace(folders_[k].view(), static_cast<int>(k));
  std::unordered_map<std::string_view, bool> again;
  for (const Text& folder : changed) again.emplace(folder.view(), true);
  std::vector<int> fromOld(roleFolders.size(), -1);
  std::vector<bool> read(roleFolders.size(), false);
  auto roles = std::make_shared<std::vector<RoleToRead>>();
  for (std::size_t k = 0; k < roleFolders.size(); ++k) {
    const Text& folder = roleFolders[k];
    const auto found = oldIndex.find(folder.view());
    if (found != oldIndex.end()) fromOld[k] = found->second;
    read[k] = found != oldIndex.end() && read_[static_cast<std::size_t>(found->second)] && !again.contains(folder.view());
    if (!read[k]) roles->push_back({folder, {}, static_cast<int>(k)});
  }
  // A new index: a piece of the superseded build still being written goes
  // to the old one, and its role is read again here.
  auto index = std::make_shared<search::SearchIndex>();
  index->TakeFrom(*index_, fromOld);
  index_ = std::move(index);
  folders_ = roleFolders;
  read_ = std::move(read);
  total_ = static_cast<int>(folders_.size());
  readBefore_ = total_ - static_cast<int>(roles->size());
  indexed_ = readBefore_;
  TitlesOf(*roles);
  if (model_) model_->ForgetIcons();
  ShowProgress();
  ReadRoles(std::move(roles));
  if (field_ && !field_->text().isEmpty()) Search();
}

// Every role read and none added, gone or moved: the changed roles are read
// again into the index as it is, at a cost that does not grow with the
// roles the data set has.
void CardSearch::ReadAgain(const std::vector<Text>& changed) {
  builds_.Next();
  auto roles = std::make_shared<std::vector<RoleToRead>>();
  for (const Text& folder : changed) {
    const Text title = PathTitle(folder);
    const auto found = roleByTitle_.find(title.bytes());
    if (found == roleByTitle_.end()) continue;
    read_[static_cast<std::size_t>(found->second)] = false;
    roles->push_back({folder, title, found->second});
  }
  if (roles->empty()) return;
  readBefore_ = total_ - static_cast<int>(roles->size());
  indexed_ = readBefore_;
  if (model_) model_->ForgetIcons();
  ShowProgress();
  ReadRoles(std::move(roles));
  if (field_ && !field_->text().isEmpty()) Search();
}

void CardSearch::StartReading() {
  if (!unread_) return;
  ReadRoles(std::exchange(unread_, nullptr));
}

void CardSearch::ReadRoles(std::shared_ptr<const std::vector<RoleToRead>> roles) {
  const std::uint64_t build = builds_.Latest();
  ReadRolesFrom(work_, GuardOf(this), builds_, build, index_, roles, 0,
                [this, build, roles](int end) { RolesIndexed(build, *roles, end); });
}

// Names and descriptions only, after everything the user sees (the lowest
// priority of the decode lane), a few roles at a time one after another: the
// index never takes more than one worker from the pictures, and a stop waits
// for a few roles at most.
void CardSearch::ReadRolesFrom(BackgroundWork& work, const WorkOwner& owner, const WorkRun& builds,
                               std::uint64_t build, std::shared_ptr<search::SearchIndex> index,
                               std::shared_ptr<const std::vector<RoleToRead>> roles, int first,
                               std::function<void(int end)> indexed) {
  const int total = static_cast<int>(roles->size());
  if (first >= total) return;
  work.Run(WorkLane::Decode, kLaterPriority - 1,
           [&work, owner, builds, build, index, roles, first, total, indexed = std::move(indexed)] {
             const int end = std::min(total, first + kRolesPerPiece);
             std::vector<search::RoleBlock> blocks;
             for (int k = first; k < end; ++k) {
               if (!builds.IsCurrent(build)) return;
               const RoleToRead& role = (*roles)[static_cast<std::size_t>(k)];
               blocks.push_back(search::ReadRoleBlock(role.folder, role.title));
             }
             // Roles in a row go in at once; scattered ones one by one.
             const int at = (*roles)[static_cast<std::size_t>(first)].index;
             if ((*roles)[static_cast<std::size_t>(end - 1)].index == at + (end - first - 1)) {
               index->SetRoles(at, std::move(blocks));
             } else {
               for (int k = first; k < end; ++k)
                 index->SetRole((*roles)[static_cast<std::size_t>(k)].index, std::move(blocks[static_cast<std::size_t>(k - first)]));
             }
             work.Post(owner, [indexed, end] { indexed(end); });
             ReadRolesFrom(work, owner, builds, build, index, roles, end, indexed);
           });
}

void CardSearch::RolesIndexed(std::uint64_t build, const std::vector<RoleToRead>& roles, int count) {
  if (!builds_.IsCurrent(build)) return;
  for (int k = std::max(0, indexed_ - readBefore_); k < count; ++k)
    read_[static_cast<std::size_t>(roles[static_cast<std::size_t>(k)].index)] = true;
  indexed_ = readBefore_ + count;
  ShowProgress();
  // Results from the roles read so far.
  if (field_ && !field_->text().isEmpty()) Search();
}

void CardSearch::AddReceived(const Text& role, int number, const Text& translation, search::CardState state) {
  const auto found = roleByTitle_.find(role.bytes());
  if (found == roleByTitle_.end()) return;
  index_->SetReceivedTranslation(found->second, number, translation, state);
}

void CardSearch::SetCardState(const Text& role, int number, search::CardState state) {
  const auto found = roleByTitle_.find(role.bytes());
  if (found == roleByTitle_.end()) return;
  index_->SetCardState(found->second, number, state);
}

void CardSearch::RememberSearch() {
  if (field_ && history_.Add(field_->text())) emit historyChanged(history_.entries());
}

void CardSearch::ShowPastSearch(const QString& query) {
  showingPast_ = true;
  field_->setText(query);
  showingPast_ = false;
}

FoundCards CardSearch::foundCards() const {
  FoundCards cards;
  if (!model_) return cards;
  for (const SearchResults::Shown& shown : model_->rows()) {
    if (shown.row.card > 0) cards.emplace_back(shown.row.role, shown.row.card);
  }
  return cards;
}

QString CardSearch::FoundCardsText() const {
  QString text;
  for (const auto& [role, card] : foundCards()) {
    const platform::IconItem* item = roleList_->item(role);
    text += OneLine(item ? item->title : QString()) + QLatin1Char('\t') + QString::number(card) + QLatin1Char('\t') +
            OneLine(platform::ToQString(index_->CardName(role, card))) + QLatin1Char('\t') +
            OneLine(platform::ToQString(index_->CardDescription(role, card))) + QLatin1Char('\n');
  }
  return text;
}

void CardSearch::ShowResultsMenu(const QPoint& at) {
  const bool any = !foundCards().empty();
  for (QAction* action : {copyAll_, exportFound_, storeFound_}) action->setEnabled(any);
  QMenu menu(results_);
  menu.addAction(copyAll_);
  menu.addSeparator();
  menu.addAction(exportFound_);
  menu.addAction(storeFound_);
  menu.exec(results_->viewport()->mapToGlobal(at));
}

void CardSearch::ShowProgress() {
  if (!progress_) return;
  progress_->setText(indexed_ < total_ ? QStringLiteral("已索引 %1/%2").arg(indexed_).arg(total_) : QString());
  progress_->setVisible(indexed_ < total_);
}

// The index is searched on a worker, at the priority of what the user sees,
// so that a keystroke costs the window's thread only the rows shown; a
// newer keystroke supersedes a search not yet started, and a superseded
// one's rows are not shown.
void CardSearch::Search() {
  const std::uint64_t query = queries_.Next();
  activateWhenFound_ = false;
  searching_ = true;
  work_.Run(WorkLane::Decode, kVisiblePriority,
            [this, owner = GuardOf(this), &work = work_, queries = queries_, query,
             text = platform::FromQString(field_->text()), index = index_] {
              if (!queries.IsCurrent(query)) return;
              search::SearchResult found = index->Find(text);
              // The texts of the rows in view are made here rather than at
              // their first paint on the window's thread.
              std::vector<SearchResults::Texts> texts;
              const std::size_t first = std::min(found.rows.size(), static_cast<std::size_t>(kRowsShown + 1));
              texts.reserve(first);
              for (std::size_t k = 0; k < first; ++k) texts.push_back(CardTextsOfRow(found.rows[k], *index));
              work.Post(owner, [this, query, found = std::move(found), texts = std::move(texts)]() mutable {
                ShowFound(query, std::move(found), std::move(texts));
              });
            });
}

void CardSearch::ShowFound(std::uint64_t query, search::SearchResult found, std::vector<SearchResults::Texts> texts) {
  if (!queries_.IsCurrent(query)) return;
  searching_ = false;
  count_->setText(field_->text().isEmpty() ? QString() : CountText(found));
  std::vector<SearchResults::Shown> shown;
  shown.reserve(found.rows.size());
  for (std::size_t k = 0; k < found.rows.size(); ++k) {
    search::SearchRow& row = found.rows[k];
    const platform::IconItem* item = roleList_->item(row.role);
    std::optional<SearchResults::Texts> made;
    if (k < texts.size()) {
      made = std::move(texts[k]);
      made->title = item ? item->title : QString();
    }
    shown.push_back({std::move(row), item ? item->picture : platform::Picture(), std::move(made)});
  }
  model_->Replace(std::move(shown));
  if (model_->rowCount({}) > 0) results_->setCurrentIndex(model_->index(0));
  emit resultsShown();
  if (std::exchange(activateWhenFound_, false)) Activate(0);
}

void CardSearch::Activate(int row) {
  if (!model_) return;
  const auto& rows = model_->rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const search::SearchRow& chosenRow = rows[static_cast<std::size_t>(row)].row;
  RememberSearch();
  emit chosen(chosenRow.role, chosenRow.card);
}

bool CardSearch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  if (watched == field_) {
    const int count = model_->rowCount({});
    const int current = results_->currentIndex().isValid() ? results_->currentIndex().row() : -1;
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Enter while the rows for what was typed are still coming takes
        // the best of those, not of the rows shown.
        if (searching_) {
          activateWhenFound_ = true;
        } else {
          Activate(current >= 0 ? current : 0);
        }
        return true;
      // Up in the empty field, and Up and Down while a past search shows,
      // walk through the past searches; otherwise they move through the rows.
      case Qt::Key_Down:
        if (history_.Walking()) {
          if (const auto newer = history_.Newer()) ShowPastSearch(*newer);
        } else if (count > 0) {
          results_->setCurrentIndex(model_->index(std::min(count - 1, current + 1)));
        }
        return true;
      case Qt::Key_Up:
        if (history_.Walking() || field_->text().isEmpty()) {
          if (const auto older = history_.Older()) ShowPastSearch(*older);
        } else if (count > 0) {
          results_->setCurrentIndex(model_->index(std::max(0, current - 1)));
        }
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace cb
