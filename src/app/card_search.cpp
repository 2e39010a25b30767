/*
 * Builds the search bar: a line edit, a progress label and a list view that reads a SearchResults
 * model and is painted by ResultDelegate. Rebuild gives each role folder a background read into a
 * new shared index and stamps the read with a build number. Each finished read is posted back to
 * RoleIndexed, which updates the progress and queues at most one Search per event. Search runs the
 * field's text against the index, turns each hit into prebuilt HTML with its role picture, and
 * replaces the model's rows. An event filter on the field and the list handles Escape, Enter and
 * the arrow keys.
 */
#include "app/card_search.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QVBoxLayout>
#include <array>

#include "files/path_title.h"
#include "platform/ui/qt_text.h"
#include "search/load/role_reader.h"

namespace cb {
namespace {

constexpr int kFieldHeight = 28;
constexpr int kRowHeight = 40;
constexpr int kRowsShown = 6;
constexpr int kIconSide = 32;

// Every title, name and snippet piece is escaped before it goes into the HTML, so a '<' or '&'
// shows as written.
QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

// The rows of the last search, with what each shows: role picture and
// title, card name and the matching part of the description, marked.
class SearchResults : public QAbstractListModel {
 public:
  // One result row with its HTML built once in Search, so painting only lays it out.
  struct Shown {
    search::SearchRow row;
    QString html;
    platform::Picture picture;
  };

  explicit SearchResults(QObject* parent) : QAbstractListModel(parent) {}

  // A flat list: only the root (an invalid parent) has rows.
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }

  // DisplayRole gives the HTML. AccessibleTextRole strips the markup through QTextDocument so
  // screen readers get plain text. The delegate paints from rows() rather than through this
  // method.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Shown& shown = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return shown.html;
    if (role == Qt::AccessibleTextRole) {
      QTextDocument plain;
      plain.setHtml(shown.html);
      return plain.toPlainText();
    }
    return {};
  }

  // A model reset clears the view's current index, which Search then sets back to row 0.
  void Replace(std::vector<Shown> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }

  const std::vector<Shown>& rows() const { return rows_; }

 private:
  std::vector<Shown> rows_;
};

namespace {

// Paints a result: the role's picture, then its text as rich text.
class ResultDelegate : public QStyledItemDelegate {
 public:
  ResultDelegate(const SearchResults& model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The style draws only the background and the selection; the raw HTML would otherwise be
    // printed as plain text.
    background.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter);
    const auto& rows = model_.rows();
    if (index.row() >= static_cast<int>(rows.size())) return;
    const SearchResults::Shown& shown = rows[static_cast<std::size_t>(index.row())];
    // A 32 x 32 icon, 4 pixels in and centred: in a 40-pixel row its top is 4 pixels down.
    const QRect icon(option.rect.left() + 4, option.rect.top() + (option.rect.height() - kIconSide) / 2,
                     kIconSide, kIconSide);
    // A role without a picture, or with a null one, shows its text alone.
    if (shown.picture && !shown.picture->isNull())
      painter->drawImage(icon, *shown.picture);
    QTextDocument text;
    text.setDefaultFont(option.font);
    text.setDocumentMargin(2);
    text.setHtml(shown.html);
    // Leaves room for the icon and margins: in a 300-pixel row the text is 256 pixels wide and
    // starts 41 pixels in.
    text.setTextWidth(option.rect.width() - kIconSide - 12);
    painter->save();
    painter->translate(icon.right() + 6, option.rect.top());
    // Clips to the row, so a long snippet cannot paint over the next row.
    painter->setClipRect(QRect(0, 0, option.rect.width() - kIconSide - 12, option.rect.height()));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = option.palette;
    // Selected rows take the highlighted text colour so the text stays readable on the selection
    // background.
    if (option.state & QStyle::State_Selected)
      context.palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
    text.documentLayout()->draw(painter, context);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // Fixed at 40 pixels to match the uniform item sizes and the view's fixed six-row height.
    return {option.rect.width(), kRowHeight};
  }

 private:
  const SearchResults& model_;
};

}  // namespace

CardSearch::CardSearch(QWidget* parent, BackgroundWork& work, const platform::IcoListboxEx* roleList)
    : QWidget(parent),
      work_(work),
      roleList_(roleList),
      index_(std::make_shared<search::SearchIndex>()),
      field_(new QLineEdit(this)),
      progress_(new QLabel(this)),
      results_(new QListView(this)),
      model_(new SearchResults(this)) {
  setObjectName(QStringLiteral("cardSearch"));
  setAutoFillBackground(true);
  field_->setPlaceholderText(QStringLiteral("查找卡牌：名称、描述或角色（n: 名称  d: 描述  r: 角色）"));
  field_->setClearButtonEnabled(true);
  field_->setFixedHeight(kFieldHeight);
  field_->setAccessibleName(QStringLiteral("查找卡牌"));
  results_->setModel(model_);
  results_->setItemDelegate(new ResultDelegate(*model_, results_));
  results_->setUniformItemSizes(true);
  results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Six 40-pixel rows plus the frame: with a 1-pixel frame, 242 pixels.
  results_->setFixedHeight(kRowHeight * kRowsShown + 2 * results_->frameWidth());
  results_->setAccessibleName(QStringLiteral("查找结果"));
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(field_, 1);
  top->addWidget(progress_);
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(4, 4, 4, 4);
  whole->setSpacing(4);
  whole->addLayout(top);
  whole->addWidget(results_);
  // Every edit reruns the search at once.
  connect(field_, &QLineEdit::textChanged, this, [this] { Search(); });
  connect(results_, &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { activate(index.row()); });
  connect(results_, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { activate(index.row()); });
  // Filters on both children, so Escape closes the bar from either one and the arrow keys in the
  // field move the list's selection.
  field_->installEventFilter(this);
  results_->installEventFilter(this);
  hide();
}

// Marks every queued role read as outdated, so each one returns at its IsCurrent check.
CardSearch::~CardSearch() { builds_.Supersede(); }

int CardSearch::barHeight() const { return sizeHint().height(); }

void CardSearch::open() {
  // openedOrClosed fires only when the bar was hidden; opening it again only refocuses the field
  // and selects its text, so typing replaces the query.
  const bool wasOpen = isVisible();
  show();
  raise();
  field_->setFocus();
  field_->selectAll();
  if (!wasOpen) emit openedOrClosed();
}

void CardSearch::close() {
  if (!isVisible()) return;
  hide();
  emit openedOrClosed();
}

void CardSearch::Rebuild(const std::vector<Text>& roleFolders) {
  // Reads from an earlier build still hold that build's index through their captured pointer, so
  // they write into it and never into this new one.
  const std::uint64_t build = builds_.Next();
  index_ = std::make_shared<search::SearchIndex>();
  roleByTitle_.clear();
  indexed_ = 0;
  total_ = static_cast<int>(roleFolders.size());
  for (int k = 0; k < total_; ++k) {
    const Text& folder = roleFolders[static_cast<std::size_t>(k)];
    const Text title = PathTitle(folder);
    // Maps each title's bytes to its role position for AddReceived; with duplicate titles, emplace
    // keeps the first.
    roleByTitle_.emplace(title.bytes(), k);
    // Names and descriptions only, after everything the user sees: the
    // lowest priority of the decode lane.
    work_.Run(WorkLane::Decode, kLaterPriority - 1, [this, build, k, folder, title, index = index_] {
      // A read whose build was replaced before its turn reads nothing.
      if (!builds_.IsCurrent(build)) return;
      index->SetRole(k, search::ReadRoleBlock(folder, title));
      // The counts and the widgets are touched only in RoleIndexed, which is reached through
      // work_.Post.
      work_.Post([this, build, k] { RoleIndexed(build, k); });
    });
  }
  ShowProgress();
  // Reruns a standing query against the new, still empty index, so no rows from the old index
  // remain.
  if (!field_->text().isEmpty()) Search();
}

void CardSearch::RoleIndexed(std::uint64_t build, int) {
  // Late notices from an older build are dropped, so indexed_ counts only the current one.
  if (!builds_.IsCurrent(build)) return;
  ++indexed_;
  ShowProgress();
  emit indexGrew();
  // Results from the roles read so far, at most once an event.
  if (!field_->text().isEmpty() && !searchQueued_) {
    // Coalesces the searches: if 30 roles finish before the queued call runs, the index is
    // searched once.
    searchQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Cleared before searching, so roles indexed after this point can queue another search.
          searchQueued_ = false;
          Search();
        },
        Qt::QueuedConnection);
  }
}

void CardSearch::AddReceived(const Text& role, int number, const Text& translation) {
  const auto found = roleByTitle_.find(role.bytes());
  // A title that the current build did not list is ignored.
  if (found == roleByTitle_.end()) return;
  index_->SetReceivedTranslation(found->second, number, translation);
}

void CardSearch::ShowProgress() {
  // Shown only while reading is unfinished, for example at 3 of 10; with no roles at all it stays
  // hidden.
  progress_->setText(indexed_ < total_ ? QStringLiteral("已索引 %1/%2").arg(indexed_).arg(total_) : QString());
  progress_->setVisible(indexed_ < total_);
}

QString CardSearch::progressText() const { return progress_->isVisible() ? progress_->text() : QString(); }

void CardSearch::setQuery(const QString& query) { field_->setText(query); }

QString CardSearch::query() const { return field_->text(); }

std::vector<search::SearchRow> CardSearch::rows() const {
  std::vector<search::SearchRow> rows;
  for (const auto& shown : model_->rows()) rows.push_back(shown.row);
  return rows;
}

void CardSearch::Search() {
  // The index may still be filling, so the results cover only the roles read so far.
  const std::vector<search::SearchRow> found = index_->Search(platform::FromQString(field_->text()));
  std::vector<SearchResults::Shown> shown;
  shown.reserve(found.size());
  for (const search::SearchRow& row : found) {
    // A role missing from the role list gets an empty title and no picture.
    const platform::IconItem* item = roleList_->item(row.role);
    QString html = QStringLiteral("<b>%1</b>").arg(Escaped(item ? item->title : QString()));
    // A card number of 0 marks a row for the role alone, which shows no card part.
    if (row.card > 0) {
      html += QStringLiteral(" · 卡牌 %1").arg(row.card);
      html += QStringLiteral(" <b>%1</b>").arg(Escaped(platform::ToQString(index_->CardName(row.role, row.card))));
    }
    if (!row.snippet.empty()) {
      const std::string& bytes = row.snippet.bytes();
      const auto piece = [&](int from, int length) {
        return Escaped(platform::ToQString(Text(std::string_view(bytes).substr(
            static_cast<std::size_t>(from), static_cast<std::size_t>(length)))));
      };
      // Splits the snippet at byte offsets: for "abcdef" with offset 2 and length 2, this gives
      // "ab", the marked "cd", then "ef". Each piece is escaped on its own, so the highlighting
      // markup stays intact.
      const int end = row.matchOffset + row.matchLength;
      html += QStringLiteral("<br>%1<span style=\"background-color:#ffe08a\">%2</span>%3")
                  .arg(piece(0, row.matchOffset), piece(row.matchOffset, row.matchLength),
                       piece(end, static_cast<int>(bytes.size()) - end));
    }
    shown.push_back({row, html, item ? item->picture : platform::Picture()});
  }
  model_->Replace(std::move(shown));
  // The best match becomes current, so Enter chooses it.
  if (model_->rowCount({}) > 0) results_->setCurrentIndex(model_->index(0));
}

void CardSearch::activate(int row) {
  const auto& rows = model_->rows();
  // Rows out of range, such as -1, choose nothing.
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const search::SearchRow& chosenRow = rows[static_cast<std::size_t>(row)].row;
  emit chosen(chosenRow.role, chosenRow.card);
}

bool CardSearch::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses are handled here; every other event goes to the base class.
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
        // With no current row, Enter takes row 0; with no rows at all, activate ignores it.
        activate(current >= 0 ? current : 0);
        return true;
      case Qt::Key_Down:
        // Down from no selection (-1) goes to row 0 and stops at the last row; Up stops at row 0.
        if (count > 0) results_->setCurrentIndex(model_->index(std::min(count - 1, current + 1)));
        return true;
      case Qt::Key_Up:
        if (count > 0) results_->setCurrentIndex(model_->index(std::max(0, current - 1)));
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace cb
