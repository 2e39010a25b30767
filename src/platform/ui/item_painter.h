// How one icon-list item is painted and how large it is: a value painted by
// a thin delegate.
#pragma once

#include <QPainter>
#include <QSize>
#include <QStyleOptionViewItem>

#include "platform/ui/element_template.h"
#include "platform/ui/ico_listbox_ex.h"

namespace cb::platform {

// Side of the square a plain item's picture is fitted into.
inline constexpr int kItemPictureSide = 96;

// Paints the item into option.rect: its template elements when the template
// has any, else its picture with its title below.
void PaintIconItem(QPainter& painter, const QStyleOptionViewItem& option, const IconItem& item,
                   const ElementTemplate* templ);

// The size of every item of a list with that template (or none) and font.
QSize IconItemSize(const ElementTemplate* templ, const QFont& font);

}  // namespace cb::platform
