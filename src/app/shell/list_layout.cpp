/*
 * Computes the two lists' geometry from the window's size and the height of one full row of roles.
 */
#include "app/shell/list_layout.h"

#include <algorithm>

#include "platform/ui/item_painter.h"

namespace cb {

ListLayout ComputeListLayout(int outerWidth, int clientHeight, int cardTop, int storedCardHeight,
                             int roleRowHeight) {
  ListLayout layout;
  layout.cardListWidth = outerWidth;
  // For example, with H=682, T=31 and a row of 143, the cards get 508. A taller client caps the
  // cards at HC, and a shorter one at 0.
  layout.cardListHeight = std::clamp(clientHeight - cardTop - roleRowHeight, 0, storedCardHeight);
  layout.roleListTop = cardTop + layout.cardListHeight;
  layout.roleListWidth = outerWidth;
  layout.roleListHeight = std::max(0, clientHeight - layout.roleListTop);
  return layout;
}

int RoleRowHeight(const platform::IcoListboxEx& roleList) {
  const QSize item = platform::IconItemSize(roleList.elementLayouts(), roleList.font());
  return 2 * roleList.frameWidth() + 2 * roleList.spacing() + item.height();
}

}  // namespace cb
