#include "platform/ui/ico_listbox_ex.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "platform/ui/element_template.h"
#include "platform/ui/item_painter.h"
#include "platform/ui/qt_text.h"

namespace cb::platform {

// The items of one list, as values.
class IconItemModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const IconItem* it = item(index.row());
    if (!it || !index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return it->title;
    return {};
  }

  const IconItem* item(int row) const {
    return row >= 0 && row < rowCount() ? &items_[static_cast<std::size_t>(row)] : nullptr;
  }

  void insert(int position, int count, const IconItem& value) {
    if (count < 1) return;
    const int size = rowCount();
    if (position < 0 || position > size) position = size;
    beginInsertRows(QModelIndex(), position, position + count - 1);
    items_.insert(items_.begin() + position, static_cast<std::size_t>(count), value);
    endInsertRows();
  }

  void remove(int index, int count) {
    const int size = rowCount();
    if (index == -1) {
      index = 0;
      count = size;
    }
    if (index < 0 || index >= size || count < 1) return;
    count = std::min(count, size - index);
    beginRemoveRows(QModelIndex(), index, index + count - 1);
    items_.erase(items_.begin() + index, items_.begin() + index + count);
    endRemoveRows();
  }

  bool setElement(int row, int element, const ElementValue& value, bool setPicture,
                  bool setText) {
    if (row < 0 || row >= rowCount() || element < 0) return false;
    auto& elements = items_[static_cast<std::size_t>(row)].elements;
    if (elements.size() <= static_cast<std::size_t>(element))
      elements.resize(static_cast<std::size_t>(element) + 1);
    ElementValue& slot = elements[static_cast<std::size_t>(element)];
    if (setPicture) slot.picture = value.picture;
    if (setText) {
      slot.text = value.text;
      slot.colour = value.colour;
    }
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
    return true;
  }

 private:
  std::vector<IconItem> items_;
};

namespace {

// Paints an item value; everything it knows comes from the list.
class IconItemDelegate : public QStyledItemDelegate {
 public:
  explicit IconItemDelegate(IcoListboxEx* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const IconItem* item = list_->item(index.row());
    if (!item) return;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    PaintIconItem(*painter, opt, *item, list_->boundTemplate());
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return IconItemSize(list_->boundTemplate(), option.font);
  }

 private:
  IcoListboxEx* list_;
};

}  // namespace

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
}

IcoListboxEx::~IcoListboxEx() = default;

int IcoListboxEx::itemCount() const { return model_->rowCount(); }

const IconItem* IcoListboxEx::item(int index) const { return model_->item(index); }

int IcoListboxEx::currentItem() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void IcoListboxEx::setCurrentItem(int index) {
  if (index < 0 || index >= itemCount()) return;
  selectionModel()->setCurrentIndex(model_->index(index), QItemSelectionModel::ClearAndSelect);
}

ElementTemplate* IcoListboxEx::elementTemplate() {
  if (!template_) template_ = std::make_unique<ElementTemplate>(this);
  return template_.get();
}

void IcoListboxEx::insertItems(int position, int count, const Picture& picture,
                               const QString& title) {
  model_->insert(position, count, IconItem{picture, title, {}});
}

void IcoListboxEx::removeItems(int index, int count) { model_->remove(index, count); }

bool IcoListboxEx::setElementValue(int itemIndex, int element, const ElementValue& value,
                                   bool setPicture, bool setText) {
  return model_->setElement(itemIndex, element, value, setPicture, setText);
}

void IcoListboxEx::templateChanged() {
  scheduleDelayedItemsLayout();
  viewport()->update();
}

void IcoListboxEx::mousePressEvent(QMouseEvent* event) {
  const QModelIndex hit = indexAt(event->position().toPoint());
  QListView::mousePressEvent(event);
  if (hit.isValid() && currentItem() == hit.row()) emit itemSelected();
}

void IcoListboxEx::keyPressEvent(QKeyEvent* event) {
  const int before = currentItem();
  QListView::keyPressEvent(event);
  const int after = currentItem();
  if (after >= 0 && after != before) emit itemSelected();
}

void InsertItem_IcoListboxEx(IcoListboxEx* list, std::optional<int> position, int count,
                             const Picture& picture, const Text& title) {
  if (!list) return;
  list->insertItems(position.value_or(0), count, picture, ToQString(title));
}

void DeleteItem_IcoListboxEx(IcoListboxEx* list, int index, int count) {
  if (list) list->removeItems(index, count);
}

Text GetItemTitle_IcoListboxEx(IcoListboxEx* list, int index) {
  const IconItem* item = list ? list->item(index) : nullptr;
  return item ? FromQString(item->title) : Text();
}

}  // namespace cb::platform
