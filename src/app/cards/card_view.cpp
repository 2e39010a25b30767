#include "app/cards/card_view.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QPromise>
#include <QScreen>
#include <QTextBlock>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "base/concat.h"
#include "files/path_title.h"
#include "files/read_file.h"
#include "platform/sys/native_path.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt_text.h"

namespace cb {
namespace {

// A picture smaller than the view's box is drawn larger, at most this many
// times its own size.
constexpr int kMostEnlarged = 3;

// A line longer than this many UTF-16 units is shown as several blocks:
// QPlainTextEdit lays a block out whole, and one line of megabytes takes it
// many seconds (a 10 MB one-line text: 20 s to set, 14 s more to paint; cut
// into 4096-unit blocks, 0.2 s).
constexpr qsizetype kBlockLength = 4096;
// Block state of a block that continues the previous block's line.
constexpr int kContinuedLine = 1;

QRect AvailableArea(const QWidget& widget) {
  const QScreen* screen = widget.screen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// The box the card picture is drawn in: part of the screen's available area.
QSize PictureBox(const QWidget& widget) {
  const QRect area = AvailableArea(widget);
  return {area.width() * 2 / 5, area.height() * 3 / 5};
}

// Reads and decodes the picture for the box at the screen's ratio, enlarged
// once here when it is smaller, so painting never scales it. Runs on a
// worker; touches no widget.
ViewPicture DecodeForView(const Text& path, QSize box, qreal ratio) {
  const Bytes content = ReadWholeFile(path);
  const platform::Picture decoded =
      platform::LoadImageEx(content, platform::PictureFit{box, ratio, Qt::KeepAspectRatio});
  if (!decoded) return {QImage(), PictureAbsence(path, content)};
  QImage image = *decoded;
  const QSize own = (QSizeF(image.size()) / ratio).toSize();
  const QSize shown = own.scaled(box.boundedTo(own * kMostEnlarged), Qt::KeepAspectRatio);
  if (shown.width() > own.width()) {
    image = image.scaled(shown * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(ratio);
  }
  return {image, QString()};
}

// The text with every line break ("\r\n", "\r", "\n") as a block separator
// and every line longer than kBlockLength cut into blocks, after a space where
// one lies in the block's second half. `continued` receives the numbers of
// the blocks that continue a line.
QString CutIntoBlocks(const QString& text, std::vector<int>& continued) {
  const QStringView all(text);
  const qsizetype size = all.size();
  QString blocks;
  blocks.reserve(size + size / kBlockLength + 1);
  int block = 0;
  qsizetype lineStart = 0;
  while (true) {
    qsizetype lineEnd = lineStart;
    while (lineEnd < size && all[lineEnd] != u'\n' && all[lineEnd] != u'\r') ++lineEnd;
    qsizetype at = lineStart;
    while (lineEnd - at > kBlockLength) {
      const qsizetype space = all.mid(at + kBlockLength / 2, kBlockLength / 2).lastIndexOf(u' ');
      const qsizetype cut = space >= 0 ? at + kBlockLength / 2 + space + 1
                                       : platform::WholeCharacterCut(all, at + kBlockLength);
      blocks += all.mid(at, cut - at);
      blocks += QChar::ParagraphSeparator;
      continued.push_back(++block);
      at = cut;
    }
    blocks += all.mid(at, lineEnd - at);
    if (lineEnd == size) break;
    const bool crlf = all[lineEnd] == u'\r' && lineEnd + 1 < size && all[lineEnd + 1] == u'\n';
    lineStart = lineEnd + (crlf ? 2 : 1);
    blocks += QChar::ParagraphSeparator;
    ++block;
  }
  return blocks;
}

}  // namespace

// A read-only, selectable text of any length. Long lines are held as several
// blocks (see kBlockLength); copying joins them again, so what is copied is
// the text itself with "\n" line ends.
class WholeTextView : public QPlainTextEdit {
 public:
  explicit WholeTextView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }

  void setWholeText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    std::vector<int> continued;
    setPlainText(CutIntoBlocks(text, continued));
    for (int number : continued) document()->findBlockByNumber(number).setUserState(kContinuedLine);
  }

  // The whole text as shown, its blocks joined the way copying joins them.
  QString shownText() const { return TextBetween(0, document()->characterCount() - 1); }

 protected:
  QMimeData* createMimeDataFromSelection() const override {
    const QTextCursor cursor = textCursor();
    auto* mime = new QMimeData;
    mime->setText(TextBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return mime;
  }

 private:
  // The document's characters in [from, to): a block separator inside the
  // range is "\n", or nothing before a block that continues a line.
  QString TextBetween(int from, int to) const {
    QString text;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
      const int start = block.position();
      const int separator = start + block.length() - 1;
      const int first = std::max(from, start);
      const int last = std::min(to, separator);
      if (last > first) text += block.text().mid(first - start, last - first);
      const QTextBlock next = block.next();
      if (separator < to && next.isValid() && next.userState() != kContinuedLine) text += u'\n';
    }
    return text;
  }

  QString text_;
};

namespace {

QString EncodingName(CardTextEncoding encoding) {
  switch (encoding) {
    case CardTextEncoding::Utf8:
      return QStringLiteral("UTF-8");
    case CardTextEncoding::Utf8Bom:
      return QStringLiteral("UTF-8（BOM）");
    case CardTextEncoding::Gbk:
      break;
  }
  return QStringLiteral("GBK");
}

}  // namespace

QString EncodingNote(CardTextEncoding name, CardTextEncoding description) {
  if (name == description) return QStringLiteral("编码：%1").arg(EncodingName(description));
  return QStringLiteral("编码：名称 %1，描述 %2").arg(EncodingName(name), EncodingName(description));
}

QString PictureAbsence(const Text& path, const Bytes& content) {
  const QString name = platform::ToQString(PathTitle(path));
  if (!content.empty()) return QStringLiteral("不是图片：%1").arg(name);
  std::error_code error;
  const std::filesystem::path native(platform::NativePath(path.view()));
  const auto status = std::filesystem::status(native, error);
  if (!std::filesystem::exists(status)) return QStringLiteral("没有图片文件：%1").arg(name);
  if (std::filesystem::is_regular_file(status) && std::filesystem::file_size(native, error) == 0 && !error)
    return QStringLiteral("图片文件是空的：%1").arg(name);
  return QStringLiteral("图片文件读不出来：%1").arg(name);
}

CardView::CardView(QWidget& parent, const CardPanel& cards, BackgroundWork& work, bool itemsBehind)
    : QDialog(&parent),
      parent_(parent),
      cards_(cards),
      work_(work),
      itemsBehind_(itemsBehind),
      pictureLabel_(new QLabel(this)),
      nameLabel_(new QLabel(this)),
      encodingLabel_(new QLabel(this)),
      descriptionHeading_(new QLabel(QStringLiteral("中文"), this)),
      sourceHeading_(new QLabel(QStringLiteral("英文原文"), this)),
      descriptionText_(new WholeTextView(this)),
      sourceText_(new WholeTextView(this)),
      editor_(new QPlainTextEdit(this)),
      editProblem_(new QLabel(this)),
      editButton_(new QPushButton(QStringLiteral("编辑译文"), this)),
      saveButton_(new QPushButton(QStringLiteral("保存"), this)),
      cancelButton_(new QPushButton(QStringLiteral("取消"), this)) {
  setObjectName(QStringLiteral("cardView"));
  pictureLabel_->setObjectName(QStringLiteral("cardPicture"));
  pictureLabel_->setAccessibleName(QStringLiteral("卡牌图片"));
  pictureLabel_->setWordWrap(true);
  pictureLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  nameLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  nameLabel_->setWordWrap(true);
  QFont nameFont = nameLabel_->font();
  nameFont.setBold(true);
  nameFont.setPointSizeF(nameFont.pointSizeF() * 1.5);
  nameLabel_->setFont(nameFont);
  encodingLabel_->setObjectName(QStringLiteral("encodingNote"));
  QFont noteFont = encodingLabel_->font();
  noteFont.setPointSizeF(noteFont.pointSizeF() * 0.85);
  encodingLabel_->setFont(noteFont);
  encodingLabel_->setForegroundRole(QPalette::PlaceholderText);
  descriptionText_->setAccessibleName(QStringLiteral("描述"));
  sourceText_->setAccessibleName(QStringLiteral("英文原文"));

  editor_->setObjectName(QStringLiteral("translationEditor"));
  editor_->setAccessibleName(QStringLiteral("译文"));
  editor_->hide();
  editProblem_->setObjectName(QStringLiteral("editProblem"));
  editProblem_->setWordWrap(true);
  editProblem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  editProblem_->setStyleSheet(QStringLiteral("color: #b00020;"));
  editProblem_->hide();
  editButton_->setObjectName(QStringLiteral("editTranslationButton"));
  saveButton_->setObjectName(QStringLiteral("saveTranslationButton"));
  cancelButton_->setObjectName(QStringLiteral("cancelEditButton"));
  saveButton_->hide();
  cancelButton_->hide();
  connect(editButton_, &QPushButton::clicked, this, &CardView::startEditing);
  connect(cancelButton_, &QPushButton::clicked, this, &CardView::stopEditing);
  connect(saveButton_, &QPushButton::clicked, this, [this] {
    const ShownCard* card = itemsBehind_ ? nullptr : cards_.shownCard(row_);
    if (!card || saving_) return;
    saving_ = true;
    saveButton_->setEnabled(false);
    editProblem_->setText(QStringLiteral("正在保存…"));
    editProblem_->show();
    emit saveRequested(card->role, card->number, editor_->toPlainText());
  });

  auto* description = new QVBoxLayout;
  description->addWidget(descriptionHeading_);
  description->addWidget(descriptionText_);
  description->addWidget(editor_);
  description->addWidget(editProblem_);
  auto* source = new QVBoxLayout;
  source->addWidget(sourceHeading_);
  source->addWidget(sourceText_);
  auto* texts = new QHBoxLayout;
  texts->addLayout(description);
  texts->addLayout(source);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  buttons->addButton(editButton_, QDialogButtonBox::ActionRole);
  buttons->addButton(saveButton_, QDialogButtonBox::ActionRole);
  buttons->addButton(cancelButton_, QDialogButtonBox::ActionRole);
  auto* right = new QVBoxLayout;
  right->addWidget(nameLabel_);
  right->addLayout(texts, 1);
  right->addWidget(encodingLabel_);
  right->addWidget(buttons);
  auto* whole = new QHBoxLayout(this);
  whole->addWidget(pictureLabel_, 0, Qt::AlignTop);
  whole->addLayout(right, 1);

  connect(&watcher_, &QFutureWatcher<ViewPicture>::finished, this, &CardView::showPicture);
}

CardView::~CardView() = default;

void CardView::showCard(int row) {
  if (row != row_) stopEditing();
  row_ = row;
  if (const ShownCard* card = itemsBehind_ ? nullptr : cards_.shownCard(row)) role_ = card->role;
  loadPicture();
  showItem();
  if (!placed_) {
    const QRect area = AvailableArea(parent_);
    resize(QSize(area.width() * 4 / 5, area.height() * 3 / 4).boundedTo(QSize(1400, 900)));
    placed_ = true;
  }
  show();
  raise();
  activateWindow();
}

void CardView::roleChosen(const Text& role) {
  stopEditing();
  itemsBehind_ = true;
  role_ = role;
  if (!isVisible()) return;
  loadPicture();
  showItem();
}

void CardView::itemsReplaced() {
  itemsBehind_ = false;
  if (isVisible()) showItem();
}

void CardView::itemsChanged(int first, int last) {
  if (isVisible() && !itemsBehind_ && row_ >= first && row_ <= last) showItem();
}

void CardView::startEditing() {
  const ShownCard* card = itemsBehind_ ? nullptr : cards_.shownCard(row_);
  if (!card) return;
  // An untranslated card starts from nothing rather than from its English.
  const bool chinese = card->origin == DescriptionOrigin::Stored || card->origin == DescriptionOrigin::Translated;
  editor_->setPlainText(chinese ? platform::ToQString(card->description) : QString());
  editing_ = true;
  saving_ = false;
  descriptionText_->hide();
  descriptionHeading_->show();
  descriptionHeading_->setText(QStringLiteral("中文（编辑中）"));
  editor_->show();
  editProblem_->clear();
  editProblem_->hide();
  editButton_->hide();
  saveButton_->setEnabled(true);
  saveButton_->show();
  cancelButton_->show();
  editor_->setFocus();
}

void CardView::stopEditing() {
  if (!editing_) return;
  editing_ = false;
  saving_ = false;
  editor_->hide();
  editor_->clear();
  editProblem_->hide();
  saveButton_->hide();
  cancelButton_->hide();
  editButton_->show();
  descriptionText_->show();
  descriptionHeading_->setText(QStringLiteral("中文"));
  showItem();
}

void CardView::saveFinished(const Text& role, int number, const QString& reason) {
  if (!editing_ || !saving_ || role != role_ || number != row_ + 1) return;
  saving_ = false;
  saveButton_->setEnabled(true);
  if (reason.isEmpty()) {
    stopEditing();
    return;
  }
  editProblem_->setText(reason);
  editProblem_->show();
}

void CardView::reject() {
  if (editing_) {
    stopEditing();
    return;
  }
  QDialog::reject();
}

QString CardView::name() const { return nameLabel_->text(); }

QString CardView::description() const { return descriptionText_->shownText(); }

QString CardView::source() const { return showsSource_ ? sourceText_->shownText() : QString(); }

void CardView::done(int result) {
  stopEditing();
  QDialog::done(result);
  // Nothing of a closed view stays in memory or shows when it opens again.
  watcher_.setFuture(QFuture<ViewPicture>());
  pictureLoading_ = false;
  picture_ = QImage();
  pictureLabel_->clear();
  descriptionText_->setWholeText(QString());
  sourceText_->setWholeText(QString());
}

// The picture, decoded in the background; the old card's picture goes at
// once.
void CardView::loadPicture() {
  picture_ = QImage();
  pictureLabel_->clear();
  const Text path = CardFilesIn(cards_.data().configuration, role_, row_ + 1).picture;
  const QSize box = PictureBox(parent_);
  const qreal ratio = devicePixelRatioF();
  watcher_.setFuture(work_.Compute(WorkLane::Decode, kVisiblePriority,
                                   [path, box, ratio] { return DecodeForView(path, box, ratio); }));
  pictureLoading_ = true;
}

// The item's name and description; until a selection's reload has replaced
// the items, nothing (they still hold the previous role's cards).
void CardView::showItem() {
  const ShownCard* card = itemsBehind_ ? nullptr : cards_.shownCard(row_);
  const QString name = card ? platform::ToQString(card->name) : QString();
  const QString description = card ? platform::ToQString(card->description) : QString();
  nameLabel_->setText(name);
  encodingLabel_->setText(card ? EncodingNote(card->nameEncoding, card->descriptionEncoding) : QString());
  const QString role = platform::ToQString(role_);
  setWindowTitle(name.isEmpty() ? role : QStringLiteral("%1 · %2").arg(role, name));
  descriptionText_->setWholeText(description);
  // The source stands beside a translation or a stored Chinese text, never
  // beside itself (a translation pending or failed).
  const QString source = card && (card->origin == DescriptionOrigin::Stored ||
                                  card->origin == DescriptionOrigin::Translated)
                             ? platform::ToQString(card->source)
                             : QString();
  showsSource_ = !source.isEmpty() && source != description;
  sourceText_->setWholeText(showsSource_ ? source : QString());
  descriptionHeading_->setVisible(showsSource_ || editing_);
  editButton_->setEnabled(card != nullptr);
  sourceHeading_->setVisible(showsSource_);
  sourceText_->setVisible(showsSource_);
}

void CardView::showPicture() {
  const QFuture<ViewPicture> future = watcher_.future();
  pictureLoading_ = false;
  const ViewPicture shown = future.resultCount() > 0 ? future.result() : ViewPicture{};
  picture_ = shown.image;
  if (picture_.isNull()) {
    pictureLabel_->clear();
    // The view says why the card has no picture.
    pictureLabel_->setText(shown.absence);
  } else {
    pictureLabel_->setPixmap(QPixmap::fromImage(picture_));
  }
}

CardViewHost::CardViewHost(QWidget& parent, platform::IcoListboxEx* cardList,
                           const CardPanel& cards, BackgroundWork& work)
    : QObject(&parent), parent_(parent), cards_(cards), work_(work) {
  connect(cardList, &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { Open(index.row()); });
  connect(&cards, &CardPanel::cardsReplaced, this, [this] {
    itemsBehind_ = false;
    if (view_) view_->itemsReplaced();
  });
  connect(&cards, &CardPanel::cardChanged, this, [this](int row) {
    if (view_) view_->itemsChanged(row, row);
  });
}

void CardViewHost::Open(int row) {
  if (!view_) {
    view_ = new CardView(parent_, cards_, work_, itemsBehind_);
    connect(view_, &CardView::saveRequested, this, &CardViewHost::saveRequested);
  }
  view_->showCard(row);
}

void CardViewHost::Edit(int row) {
  Open(row);
  view_->startEditing();
}

void CardViewHost::SaveFinished(const Text& role, int number, const QString& reason) {
  if (view_) view_->saveFinished(role, number, reason);
}

void CardViewHost::RoleChosen(const Text& role) {
  itemsBehind_ = true;
  if (view_) view_->roleChosen(role);
}

}  // namespace cb
