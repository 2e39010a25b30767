// Where the elements of an icon-list item sit: each a picture or a text in
// its own rectangle inside every item. A list holds these as the value it
// lays its items out and paints them by (ico_listbox_ex.h); the element
// template calls set them (element_template.h).
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <memory>
#include <vector>

namespace cb::platform {

// What a text element tells about its item, for assistive technology and
// tooltips.
enum class ElementPurpose { None, Name, Description };

struct ElementLayout {
  enum class Kind { Unset, Image, Text };
  Kind kind = Kind::Unset;
  QRect rect;
  QFont font;
  ElementPurpose purpose = ElementPurpose::None;
  // The last picture given to this element and the drawn-size picture made
  // from it: items that share a picture (the frame) share the drawn one too.
  std::weak_ptr<const QImage> lastGiven;
  std::weak_ptr<const QImage> lastFitted;
};

using ElementLayouts = std::vector<ElementLayout>;

// The size of one item: the union of the set element rectangles and the
// origin.
inline QSize ElementsSize(const ElementLayouts& layouts) {
  QRect bounds(0, 0, 1, 1);
  for (const ElementLayout& layout : layouts)
    if (layout.kind != ElementLayout::Kind::Unset) bounds = bounds.united(layout.rect);
  return QSize(bounds.right() + 1, bounds.bottom() + 1);
}

// The text element of that purpose, or -1.
inline int TextElementFor(const ElementLayouts& layouts, ElementPurpose purpose) {
  for (std::size_t i = 0; i < layouts.size(); ++i)
    if (layouts[i].purpose == purpose && layouts[i].kind == ElementLayout::Kind::Text)
      return static_cast<int>(i);
  return -1;
}

}  // namespace cb::platform
