/*
 * Keeps the icon list's items as values in a list model, and paints them with a delegate that
 * reads each item straight from the list rather than through data(). Every item edit goes through
 * the model, so the view hears of each insert, removal and change. data() serves only display,
 * accessible and tooltip texts, which it finds through the element whose purpose is Name or
 * Description. The list holds the element layouts and the screen ratio; when either of them or the
 * font changes, refitItems remakes every drawn picture from the given one and lays the texts out
 * again, so a paint only draws. The free functions at the end check for a null list and then call
 * the list's methods.
 */
#include "platform/ui/ico_listbox_ex.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTextDocument>

#include "platform/ui/item_painter.h"
#include "platform/ui/qt_text.h"

namespace cb::platform {

// The items of one list, as values.
class IconItemModel : public QAbstractListModel {
 public:
  explicit IconItemModel(IcoListboxEx* list) : QAbstractListModel(list), list_(list) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    // A flat list has rows only at the root, so any valid parent reports no children.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    // item() is null for a row outside the list, so a stale index yields an empty QVariant.
    const IconItem* it = item(index.row());
    if (!it || !index.isValid()) return {};
    // Each lookup is null when no element has that purpose, and then the title stands in for a
    // missing Name. An element with the purpose but no value for this item gives an empty text,
    // not the title.
    const QString* name = elementText(*it, ElementPurpose::Name);
    const QString* description = elementText(*it, ElementPurpose::Description);
    switch (role) {
      case Qt::DisplayRole:
        return name ? *name : it->title;
      case Qt::AccessibleTextRole:
        return Shortened(name ? *name : it->title, kAccessibleLength);
      case Qt::AccessibleDescriptionRole:
        return description ? Shortened(*description, kAccessibleLength) : QString();
      case Qt::ToolTipRole:
        // With neither purpose set, the tooltip is the title alone, cut at 1024 characters.
        // Otherwise it is a two-line card, with an empty line for whichever part is missing.
        if (!name && !description) return Shortened(it->title, kTooltipLength);
        return CardTooltip(name ? *name : QString(), description ? *description : QString());
      default:
        return {};
    }
  }

  const IconItem* item(int row) const {
    return row >= 0 && row < rowCount() ? &items_[static_cast<std::size_t>(row)] : nullptr;
  }

  // Out-of-range positions, -1 included, append: with 3 items, insert(7, 2, v) puts copies at rows
  // 3 and 4. A count below 1 returns early, so beginInsertRows never gets an empty range.
  void insert(int position, int count, const IconItem& value) {
    if (count < 1) return;
    const int size = rowCount();
    if (position < 0 || position > size) position = size;
    beginInsertRows(QModelIndex(), position, position + count - 1);
    items_.insert(items_.begin() + position, static_cast<std::size_t>(count), value);
    endInsertRows();
  }

  // Uses the same position rule as insert, but each value is moved in, so a whole batch costs one
  // begin/end pair and one vector insert.
  void insertEach(int position, std::vector<IconItem> values) {
    if (values.empty()) return;
    const int size = rowCount();
    if (position < 0 || position > size) position = size;
    beginInsertRows(QModelIndex(), position, position + static_cast<int>(values.size()) - 1);
    items_.insert(items_.begin() + position, std::make_move_iterator(values.begin()),
                  std::make_move_iterator(values.end()));
    endInsertRows();
  }

  // An index of -1 means every row. Otherwise count is clipped to the rows that follow index: with
  // 4 rows, remove(2, 9) removes rows 2 and 3. An index outside the list, or a count below 1,
  // removes nothing.
  void remove(int index, int count, ItemLeftovers* leftovers) {
    const int size = rowCount();
    if (index == -1) {
      index = 0;
      count = size;
    }
    if (index < 0 || index >= size || count < 1) return;
    count = std::min(count, size - index);
    beginRemoveRows(QModelIndex(), index, index + count - 1);
    // Leftovers take the contents between beginRemoveRows and the erase, while the rows still
    // exist.
    if (leftovers)
      for (int i = index; i < index + count; ++i) leftovers->keep(items_[static_cast<std::size_t>(i)]);
    items_.erase(items_.begin() + index, items_.begin() + index + count);
    endRemoveRows();
  }

  // Grows the item's element values to reach element, so a value can be set before earlier ones:
  // setting element 2 of an item with none gives it three values. The flags pick which half is
  // copied, the pictures or the text with its colour and laid-out lines; the other half keeps what
  // it had.
  bool setElement(int row, int element, const ElementValue& value, bool setPicture,
                  bool setText) {
    if (row < 0 || row >= rowCount() || element < 0) return false;
    auto& elements = items_[static_cast<std::size_t>(row)].elements;
    if (elements.size() <= static_cast<std::size_t>(element))
      elements.resize(static_cast<std::size_t>(element) + 1);
    ElementValue& slot = elements[static_cast<std::size_t>(element)];
    if (setPicture) {
      slot.picture = value.picture;
      slot.given = value.given;
    }
    if (setText) {
      slot.text = value.text;
      slot.colour = value.colour;
      slot.lines = value.lines;
    }
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
    return true;
  }

  // Lets f change one item, then tells the view it changed.
  template <class F>
  bool changeOne(int row, F f) {
    if (row < 0 || row >= rowCount()) return false;
    f(items_[static_cast<std::size_t>(row)]);
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
    return true;
  }

  // Lets f change every item, then tells the view they all changed.
  template <class F>
  void changeEvery(F f) {
    for (IconItem& it : items_) f(it);
    // One dataChanged spans every row; an empty list sends none, as there is no row range to name.
    if (!items_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
  }

 private:
  // Accessible texts and tooltips are for reading: a huge text is cut short.
  static constexpr qsizetype kAccessibleLength = 4096;
  static constexpr qsizetype kTooltipLength = 1024;
  // The name line of a card tooltip is cut much shorter than its description.
  static constexpr qsizetype kTooltipNameLength = 256;

  // Texts within length come back whole. Longer ones are cut where WholeCharacterCut places the
  // end for length, and an ellipsis character is added.
  static QString Shortened(const QString& text, qsizetype length) {
    if (text.size() <= length) return text;
    return text.left(WholeCharacterCut(text, length)) + QChar(0x2026);
  }

  // Name above description, as rich text so that the tooltip wraps.
  static QString CardTooltip(const QString& name, const QString& description) {
    QString plain = Shortened(name, kTooltipNameLength);
    plain += u'\n';
    plain += Shortened(description, kTooltipLength);
    // Each line break becomes a single newline before the text turns into rich text.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // convertFromPlainText escapes the text, and WhiteSpaceNormal lets it wrap rather than stay on
    // one long line.
    return Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
  }

  const QString* elementText(const IconItem& it, ElementPurpose purpose) const {
    // The layouts say which element carries the purpose; a negative index means none does.
    const int element = TextElementFor(list_->elementLayouts(), purpose);
    if (element < 0) return nullptr;
    // An item with fewer values than that element points at this one shared empty string, so
    // callers see the purpose as set but blank.
    static const QString none;
    return static_cast<std::size_t>(element) < it.elements.size()
               ? &it.elements[static_cast<std::size_t>(element)].text
               : &none;
  }

  IcoListboxEx* list_;
  std::vector<IconItem> items_;
};

namespace {

// Paints an item value; everything it knows comes from the list.
class IconItemDelegate : public QStyledItemDelegate {
 public:
  explicit IconItemDelegate(IcoListboxEx* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // A row the list no longer has paints nothing.
    const IconItem* item = list_->item(index.row());
    // The view's option is all the painter needs: no model text is asked
    // for, so painting never looks the item's texts up through data().
    if (item) PaintIconItem(*painter, option, *item, list_->elementLayouts());
  }

  // The index is ignored: every item gets the same size, from the layouts or the font alone, which
  // matches setUniformItemSizes in the list's constructor.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return IconItemSize(list_->elementLayouts(), option.font);
  }

 private:
  IcoListboxEx* list_;
};

}  // namespace

// The model and the delegate are children of the list, so they are destroyed with it.
IcoListboxEx::IcoListboxEx(QWidget* parent) : QListView(parent), model_(new IconItemModel(this)) {
  setModel(model_);
  setItemDelegate(new IconItemDelegate(this));
  setViewMode(QListView::IconMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(true);
  setSpacing(4);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // paintEvent compares this value with the viewport's ratio at each paint and refits whenever
  // they differ.
  pictureRatio_ = devicePixelRatioF();
  NoteScreenRatio(pictureRatio_);
}

IcoListboxEx::~IcoListboxEx() = default;

int IcoListboxEx::itemCount() const { return model_->rowCount(); }

const IconItem* IcoListboxEx::item(int index) const { return model_->item(index); }

int IcoListboxEx::currentItem() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

// Out-of-range indexes return before the selection model is touched. No itemSelected is raised
// here, since only the mouse and key handlers emit it.
void IcoListboxEx::setCurrentItem(int index) {
  if (index < 0 || index >= itemCount()) return;
  selectionModel()->setCurrentIndex(model_->index(index), QItemSelectionModel::ClearAndSelect);
}

// The new layouts are default-constructed, and the items are refitted and laid out again at once.
void IcoListboxEx::appendElements(int count) {
  if (count < 1) return;
  layouts_.resize(layouts_.size() + static_cast<std::size_t>(count));
  elementLayoutsChanged();
}

bool IcoListboxEx::setImageElement(int element, const QRect& rect) {
  // An element must already exist through appendElements; nothing is grown here.
  if (element < 0 || static_cast<std::size_t>(element) >= layouts_.size()) return false;
  ElementLayout& layout = layouts_[static_cast<std::size_t>(element)];
  layout.kind = ElementLayout::Kind::Image;
  layout.rect = rect;
  elementLayoutsChanged();
  return true;
}

bool IcoListboxEx::setTextElement(int element, const QRect& rect, const QFont& font) {
  if (element < 0 || static_cast<std::size_t>(element) >= layouts_.size()) return false;
  ElementLayout& layout = layouts_[static_cast<std::size_t>(element)];
  layout.kind = ElementLayout::Kind::Text;
  layout.rect = rect;
  layout.font = font;
  elementLayoutsChanged();
  return true;
}

// Only data()'s texts depend on the purpose, so no refit or relayout follows.
void IcoListboxEx::setElementPurpose(int element, ElementPurpose purpose) {
  if (element >= 0 && static_cast<std::size_t>(element) < layouts_.size())
    layouts_[static_cast<std::size_t>(element)].purpose = purpose;
}

// Returns a null Picture for an unknown element or a null given. Each element weakly remembers the
// last given picture and the picture fitted from it. The cached picture is reused while both are
// still alive, the given is the same one, and fitting the cached picture again returns it
// unchanged, so items given the same picture in a row share one. Otherwise given is fitted to the
// element's box at the current ratio and remembered.
Picture IcoListboxEx::fitElementPicture(int element, const Picture& given) {
  if (element < 0 || static_cast<std::size_t>(element) >= layouts_.size() || !given) return {};
  ElementLayout& layout = layouts_[static_cast<std::size_t>(element)];
  const PictureFit fit{layout.rect.size(), pictureRatio_};
  Picture fitted = layout.lastFitted.lock();
  if (!fitted || layout.lastGiven.lock() != given || FitPictureToBox(fitted, fit) != fitted) {
    fitted = FitPictureToBox(given, fit);
    layout.lastGiven = given;
    layout.lastFitted = fitted;
  }
  return fitted;
}

PictureFit IcoListboxEx::iconFit() const {
  return PictureFit{QSize(kItemPictureSide, kItemPictureSide), pictureRatio_, Qt::KeepAspectRatio};
}


// The picture is fitted once, and that one item value is copied count times. The title lines stay
// unset, for the first paint to lay out.
void IcoListboxEx::insertItems(int position, int count, const Picture& picture,
                               const QString& title) {
  IconItem item;
  item.given = picture;
  item.picture = FitPictureToBox(picture, iconFit());
  item.title = title;
  model_->insert(position, count, item);
}

// The titles are moved into default items, so no picture is fitted and the model gets the whole
// batch in one insert.
void IcoListboxEx::insertTitledItems(int position, std::vector<QString> titles) {
  std::vector<IconItem> items(titles.size());
  for (std::size_t k = 0; k < titles.size(); ++k) items[k].title = std::move(titles[k]);
  model_->insertEach(position, std::move(items));
}

// Moves out the title, both pictures, and each element's text and pictures, leaving them in their
// moved-from state on the item about to be erased. The laid-out lines stay with the item.
void ItemLeftovers::keep(IconItem& item) {
  texts_.push_back(std::move(item.title));
  pictures_.push_back(std::move(item.picture));
  pictures_.push_back(std::move(item.given));
  for (ElementValue& value : item.elements) {
    texts_.push_back(std::move(value.text));
    pictures_.push_back(std::move(value.picture));
    pictures_.push_back(std::move(value.given));
  }
}

// A new given picture replaces the old one and is fitted to the icon box. changeOne returns false,
// changing nothing, for an index outside the list.
bool IcoListboxEx::setItemPicture(int index, const Picture& picture) {
  const PictureFit icon = iconFit();
  return model_->changeOne(index, [&](IconItem& item) {
    item.given = picture;
    item.picture = FitPictureToBox(picture, icon);
  });
}

void IcoListboxEx::removeItems(int index, int count, ItemLeftovers* leftovers) {
  model_->remove(index, count, leftovers);
}

bool IcoListboxEx::setElementValue(int itemIndex, int element, const ElementValue& value,
                                   bool setPicture, bool setText) {
  return model_->setElement(itemIndex, element, value, setPicture, setText);
}

// The item size comes from the layouts, so the view's item layout is scheduled again as well as
// the repaint.
void IcoListboxEx::elementLayoutsChanged() {
  refitItems();
  scheduleDelayedItemsLayout();
  viewport()->update();
}

// Plain pictures are refitted from the given ones, and title lines are dropped so the next paint
// lays them out in the current font. Only element indexes that both the item and the layouts have
// are touched. Each value keeps only what its layout's kind draws: an image element's lines and a
// text element's picture are cleared, and an element of neither kind loses both.
void IcoListboxEx::refitItems() {
  const PictureFit icon = iconFit();
  model_->changeEvery([&](IconItem& item) {
    item.picture = FitPictureToBox(item.given, icon);
    item.titleLines.reset();
    for (std::size_t e = 0; e < item.elements.size() && e < layouts_.size(); ++e) {
      ElementValue& value = item.elements[e];
      const ElementLayout& layout = layouts_[e];
      value.picture = layout.kind == ElementLayout::Kind::Image
                          ? fitElementPicture(static_cast<int>(e), value.given)
                          : Picture();
      value.lines = layout.kind == ElementLayout::Kind::Text
                        ? BoxedText::Block(value.text, layout.font, layout.rect.size())
                        : nullptr;
    }
  });
}

void IcoListboxEx::paintEvent(QPaintEvent* event) {
  // Moved to a screen of another ratio: the pictures are made again for it,
  // once, from the pictures as given.
  const qreal ratio = viewport()->devicePixelRatioF();
  // Checking at each paint catches a move between screens, and the refit runs once per change of
  // ratio.
  if (ratio != pictureRatio_) {
    pictureRatio_ = ratio;
    NoteScreenRatio(ratio);
    refitItems();
  }
  QListView::paintEvent(event);
}

void IcoListboxEx::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  // The base handler runs first, so the new font is in place. Title lines are laid out again from
  // the option's font at the next paint, while element texts keep their layouts' own fonts.
  if (event->type() == QEvent::FontChange) refitItems();
}

void IcoListboxEx::mousePressEvent(QMouseEvent* event) {
  // The hit is taken before the base handler moves the current index. A click on an item that ends
  // up current emits, including a click on the item that was already current; a click on empty
  // space emits nothing.
  const QModelIndex hit = indexAt(event->position().toPoint());
  QListView::mousePressEvent(event);
  if (hit.isValid() && currentItem() == hit.row()) emit itemSelected();
}

void IcoListboxEx::keyPressEvent(QKeyEvent* event) {
  const int before = currentItem();
  QListView::keyPressEvent(event);
  const int after = currentItem();
  // A key emits only when it moved the current item to a valid row; a key that leaves the current
  // item in place raises nothing.
  if (after >= 0 && after != before) emit itemSelected();
}

void InsertItem_IcoListboxEx(IcoListboxEx* list, std::optional<int> position, int count,
                             const Picture& picture, const Text& title) {
  if (!list) return;
  // An absent position becomes 0, the front; -1 reaches the model as out of range and so appends.
  list->insertItems(position.value_or(0), count, picture, ToQString(title));
}

void InsertTitledItems_IcoListboxEx(IcoListboxEx* list, int position, const std::vector<Text>& titles) {
  if (!list) return;
  std::vector<QString> texts;
  texts.reserve(titles.size());
  for (const Text& title : titles) texts.push_back(ToQString(title));
  list->insertTitledItems(position, std::move(texts));
}

void DeleteItem_IcoListboxEx(IcoListboxEx* list, int index, int count,
                             ItemLeftovers* leftovers) {
  if (list) list->removeItems(index, count, leftovers);
}

void SetItemPicture_IcoListboxEx(IcoListboxEx* list, int index, const Picture& picture) {
  if (list) list->setItemPicture(index, picture);
}

Text GetItemTitle_IcoListboxEx(IcoListboxEx* list, int index) {
  const IconItem* item = list ? list->item(index) : nullptr;
  // A null list and an index outside the list both give an empty Text.
  return item ? FromQString(item->title) : Text();
}

}  // namespace cb::platform
