// How one icon-list item is painted and how large it is: a value painted by
// a thin delegate.
#pragma once

#include <QPainter>
#include <QSize>
#include <QStyleOptionViewItem>

#include "platform/ui/element_layout.h"
#include "platform/ui/ico_listbox_ex.h"

namespace cb::platform {

// Side of the square a plain item's picture is fitted into.
inline constexpr int kItemPictureSide = 96;

// Paints the item into option.rect: its elements when there are element
// layouts, else its picture with its title below. Pictures and texts are
// drawn as the item keeps them (at their drawn size, laid out); nothing is
// scaled or laid out here. A selected plain item gets a band behind it and
// an outline, the current item of a focused list a focus frame.
void PaintIconItem(QPainter& painter, const QStyleOptionViewItem& option, const IconItem& item,
                   const ElementLayouts& layouts);

// The box a plain item's title is drawn in.
QSize PlainTitleSize(const QFont& font);

// The size of every item of a list with those element layouts (or none) and
// font.
QSize IconItemSize(const ElementLayouts& layouts, const QFont& font);

}  // namespace cb::platform
