// The role catalogue: one RoleList item per folder of "Configuration".
#pragma once

#include <functional>
#include <vector>

#include "app/work/background_work.h"
#include "app/cards/card_picture_store.h"
#include "base/types.h"
#include "platform/ui/ico_listbox_ex.h"

namespace cb {

// Lists the role folders of the configuration folder in the order the
// folder search gives them (names beginning with "." are not roles), adds
// one item per role with its picture "<folder>/<title>.jpg" and its title,
// then makes item 0 current (nothing when the list is empty). The pictures
// are decoded in the background; the first screenfuls are in place when this
// returns, the rest reach their items later unless `run` is superseded first.
// Big role pictures go through the store (null: none). `beforeWaiting` is
// called with the roles' folders once their first pictures are decoding and
// before they are waited for (work started there decodes beside them).
// Returns the roles' folders in list order.
std::vector<Text> FillRoleList(
    platform::IcoListboxEx* roleList, const Text& configuration, BackgroundWork& work, WorkRun& run,
    CardPictureStore* store = nullptr,
    const std::function<void(const std::vector<Text>& folders)>& beforeWaiting = {});

// What an update of the role list did to the current role.
struct RoleListUpdate {
  bool currentGone = false;  // the current role's folder is no longer listed
  int next = -1;             // then the row to choose instead (-1: none left)
};

// Brings the role list from the folders `before` to `folders` (both in
// listing order) without filling it anew: items of folders still there keep
// their pictures, gone ones are removed, new ones are inserted at their
// places with their pictures decoding in the background; the current item
// stays on its folder. When the roles kept changed order the list is filled
// anew as FillRoleList does. A current role gone leaves no item current and
// names the row to choose instead: the role after it that is still listed,
// else the last.
RoleListUpdate UpdateRoleList(platform::IcoListboxEx* roleList, const std::vector<Text>& before,
                              const std::vector<Text>& folders, BackgroundWork& work, WorkRun& run,
                              CardPictureStore* store = nullptr);

// Reads again the pictures of the rows in view whose files were replaced
// since they were read (their size or time of change differs), in the
// background; rows out of view cost nothing. For changes nobody watches: a
// role's own picture replaced while another role is shown.
void LookAgainAtRolePictures(platform::IcoListboxEx* roleList);

}  // namespace cb
