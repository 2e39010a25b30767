// Where the two lists go in a window of a given size.
#pragma once

#include "platform/ui/ico_listbox_ex.h"

namespace cb {

// The lists' geometry as the size-changed handler computed it.
struct ListLayout {
  int cardListWidth = 0;
  int cardListHeight = 0;
  int roleListTop = 0;
  int roleListWidth = 0;
  int roleListHeight = 0;
};

// The layout for a window of outer width W and client height H, CardList's
// top T and stored height HC, and the height the role list needs to show one
// full row of roles. Both lists are W wide. Where H - T - HC leaves that row,
// CardList keeps HC and RoleList starts at T + HC; where it does not,
// CardList gives up what the row needs (down to nothing). RoleList always
// ends at the client area's bottom edge.
ListLayout ComputeListLayout(int outerWidth, int clientHeight, int cardTop, int storedCardHeight,
                             int roleRowHeight);

// The height RoleList needs to show one full row of roles, picture and
// title: its frame, the spacing above and below and one item.
int RoleRowHeight(const platform::IcoListboxEx& roleList);

}  // namespace cb
