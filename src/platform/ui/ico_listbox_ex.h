// The icon list component (IcoListboxEx): a QListView in icon mode over a
// list of item values. An item holds a picture and a title, or, once the list
// has element layouts (element_layout.h), the values of those elements; the
// list's delegate paints whichever it holds.
//
// Items keep what they draw: pictures at their drawn size in device pixels
// (the icon or element box times the screen's device pixel ratio) and the
// lines of their texts that show, so a paint scales and lays out nothing.
// When the list finds at a paint that its screen's ratio changed (the window
// moved to another screen), it makes every drawn picture again, once, from
// the pictures as given, and the next paints are sharp at the new ratio.
//
// Every operation here is for the GUI thread only; worker threads hand their
// calls over with RunOnGuiThread (gui_gate.h).
//
// Arguments that would select nothing here are not taken (the absent
// trailing arguments of InsertItem_IcoListboxEx); the remaining arguments
// keep their usual order.
#pragma once

#include <QListView>
#include <QRgb>
#include <memory>
#include <optional>
#include <vector>

#include "base/types.h"
#include "platform/ui/boxed_text.h"
#include "platform/ui/element_layout.h"
#include "platform/ui/picture.h"

namespace cb::platform {

class IconItemModel;

// What one element of one item shows.
struct ElementValue {
  Picture picture;  // as drawn: the element's box times the list's ratio
  Picture given;    // as given; the drawn one is made again from it when the ratio changes
  QString text;
  std::optional<QRgb> colour;  // text colour; absent: the list's text colour
  std::shared_ptr<const BoxedText> lines;  // the lines of the text that show
};

// One item: its picture and title, and the values of its elements.
struct IconItem {
  Picture picture;  // as drawn: fitted into the icon box times the list's ratio
  Picture given;
  QString title;
  // The title laid out, made when the item is first painted: a list of many
  // items lays out only those it shows.
  mutable std::shared_ptr<const BoxedText> titleLines;
  std::vector<ElementValue> elements;
};

// What deleted items showed, handed back so that whoever deletes them can
// release it on its own thread: a huge text or picture then costs the GUI
// thread nothing when its items go. Safe to destroy on any thread.
class ItemLeftovers {
 public:
  void keep(IconItem& item);

 private:
  std::vector<QString> texts_;
  std::vector<Picture> pictures_;
};

class IcoListboxEx : public QListView {
  Q_OBJECT

 public:
  explicit IcoListboxEx(QWidget* parent = nullptr);
  ~IcoListboxEx() override;

  int itemCount() const;
  // The item at a 0-based index, or null outside the list.
  const IconItem* item(int index) const;

  // 0-based index of the current item, -1 when there is none.
  int currentItem() const;
  // Makes the item current and selected; an index outside the list does
  // nothing. Raises no itemSelected: only the user's choice does.
  void setCurrentItem(int index);

  // Where the elements of every item sit; none: plain items, a picture above
  // a title.
  const ElementLayouts& elementLayouts() const { return layouts_; }
  // Appends count unset elements.
  void appendElements(int count);
  // Makes the element a picture, or a text in that font, in that rectangle of
  // every item, and lays the items out again; false for an element the list
  // does not have.
  bool setImageElement(int element, const QRect& rect);
  bool setTextElement(int element, const QRect& rect, const QFont& font);
  // What the element's text says about its item: the Name element's text is
  // the item's accessible name and display text, the Description element's
  // its accessible description, and both its tooltip.
  void setElementPurpose(int element, ElementPurpose purpose);
  // The picture of a picture element as drawn: its box times pictureRatio().
  // Items given the same picture share the drawn one.
  Picture fitElementPicture(int element, const Picture& given);

  // Item edits behind the operations below; indexes as they describe.
  void insertItems(int position, int count, const Picture& picture, const QString& title);
  // Items with these titles and no pictures, inserted at once.
  void insertTitledItems(int position, std::vector<QString> titles);
  void removeItems(int index, int count, ItemLeftovers* leftovers = nullptr);
  // The item's picture replaced (kept fitted into the icon box); false
  // outside the list.
  bool setItemPicture(int index, const Picture& picture);
  bool setElementValue(int itemIndex, int element, const ElementValue& value, bool setPicture,
                       bool setText);

  // The device pixel ratio the items' pictures are kept at: the screen's.
  qreal pictureRatio() const { return pictureRatio_; }
  // How to decode a picture for an item's icon (made by insertItems): the
  // icon box times pictureRatio(), aspect kept. GUI thread; the value may
  // travel to the thread that decodes.
  PictureFit iconFit() const;

 signals:
  // The list's event 0: the user chose an item with the mouse or the
  // keyboard (choosing the current item again raises it too).
  void itemSelected();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Makes the drawn pictures and laid-out texts of every item again, after
  // the screen's ratio, the element layouts or the font changed.
  void refitItems();
  // Re-lays the items after the element layouts changed.
  void elementLayoutsChanged();

  IconItemModel* model_;
  ElementLayouts layouts_;
  qreal pictureRatio_ = 1.0;
};

// Inserts one item a title, without pictures, before position (-1 or a
// position past the end appends), all at once: what count calls of
// InsertItem_IcoListboxEx would do, at a cost that hardly grows with count.
void InsertTitledItems_IcoListboxEx(IcoListboxEx* list, int position, const std::vector<Text>& titles);

// Inserts count items holding the picture and the title before position
// (-1 or a position past the end appends; absent is 0, the front); count
// below 1 inserts nothing.
void InsertItem_IcoListboxEx(IcoListboxEx* list, std::optional<int> position, int count,
                             const Picture& picture = {}, const Text& title = {});

// Deletes count items from index on; index -1 deletes every item. With
// leftovers, their texts and pictures are moved there instead of released.
void DeleteItem_IcoListboxEx(IcoListboxEx* list, int index, int count,
                             ItemLeftovers* leftovers = nullptr);

// The item at the 0-based index shows the picture instead of its own; an
// index outside the list changes nothing.
void SetItemPicture_IcoListboxEx(IcoListboxEx* list, int index, const Picture& picture);

// The title of the item at the 0-based index; empty outside the list.
Text GetItemTitle_IcoListboxEx(IcoListboxEx* list, int index);

}  // namespace cb::platform
