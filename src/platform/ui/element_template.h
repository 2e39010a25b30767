// The element template of an icon list: a set of elements, each a picture or
// a text in its own rectangle inside every item. The template sets the list's
// element layouts (the geometry and the fonts, element_layout.h); every item
// holds its own element values, which the list's delegate paints (pictures
// beneath texts, larger pictures first, so a frame picture covering the whole
// item lies under everything).
//
// GUI thread only, like the list itself. The constant 1, -1 and 0 selectors
// of these calls and the text elements' last value select nothing here and
// are not taken; the remaining arguments keep their usual order.
#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

#include "base/types.h"
#include "platform/ui/element_layout.h"
#include "platform/ui/ico_listbox_ex.h"
#include "platform/ui/picture.h"

namespace cb::platform {

// The handle of a list's element layouts. The list owns it as a child
// object, so it lives as long as the list, and knows nothing of it.
class ElementTemplate : public QObject {
  Q_OBJECT

 public:
  explicit ElementTemplate(IcoListboxEx* list) : QObject(list), list_(list) {}

  IcoListboxEx* list() const { return list_; }
  const ElementLayouts& elements() const { return list_->elementLayouts(); }

 private:
  IcoListboxEx* list_;
};

using TemplateHandle = ElementTemplate*;

// The template bound to the list (made on first request); null for no list.
TemplateHandle ControlGetBindControl(IcoListboxEx* list);

// Appends count unset elements.
void ControlInsertElem(TemplateHandle templ, int count);

// Makes the element a picture element in that rectangle of every item.
void ControlSetElemAttribute_Imsge(TemplateHandle templ, int element, int left, int top,
                                   int width, int height);

// Makes the element a text element in that rectangle, with the font the
// 84-byte font block names: UTF-16LE face in the first 64 bytes, pixel size
// in the first 32-bit value; the other four values select nothing here.
// Texts are word-wrapped and clipped to the rectangle; a rectangle lower
// than one line shows that line centred on it.
void ControlSetElemAttribute_Text(TemplateHandle templ, int element, int left, int top,
                                  int width, int height, const Bytes& fontBlock);

// What the element's text says about the item (GUI thread). The list then
// gives the Name element's text as the item's accessible name and display
// text, the Description element's as its accessible description, and both
// as its tooltip.
void ControlSetElemPurpose(TemplateHandle templ, int element, ElementPurpose purpose);

// How to decode a picture for that element so that it is kept at the size it
// is drawn at: the element's box and the list's device pixel ratio. Asked on
// the GUI thread; the value may travel to the thread that decodes. An unknown
// element gives an empty box.
PictureFit ControlGetElemFit(TemplateHandle templ, int element);

// That element of that item shows the picture (an empty handle clears it).
// The item keeps it at the size it is drawn at (the element box times the
// list's device pixel ratio), scaled once here unless it already is.
// An item or element outside the list or template changes nothing.
void ControlSetElemData_Imsge(TemplateHandle templ, int itemIndex, int element,
                              const Picture& picture);

// A text made ready for an element: the part of it an item can use,
// converted to the UI's characters once, on whichever thread makes it. A box
// shows a few hundred characters and assistive text stops at 4096, so an
// item keeps the first kElementTextKept characters of a longer text and no
// more: a megabyte description costs the item a few kilobytes. Safe to make
// and hand over on any thread.
class ElementText {
 public:
  static constexpr qsizetype kElementTextKept = 4097;

  ElementText() = default;
  explicit ElementText(const Text& text);
  // The kept part: the whole text up to kElementTextKept characters, else
  // its first kElementTextKept.
  const QString& text() const { return text_; }

 private:
  QString text_;
};

// That element of that item shows the text, in the colour extra (0xAARRGGBB)
// when given, else in the list's text colour. The lines that show are laid
// out here, once (boxed_text.h).
void ControlSetElemData_Text(TemplateHandle templ, int itemIndex, int element, const Text& text,
                             std::optional<std::int32_t> extra = std::nullopt);
void ControlSetElemData_Text(TemplateHandle templ, int itemIndex, int element,
                             const ElementText& text,
                             std::optional<std::int32_t> extra = std::nullopt);

}  // namespace cb::platform
