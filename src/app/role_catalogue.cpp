#include "app/role_catalogue.h"

#include "app/main_window.h"
#include "files/path_title.h"
#include "files/subfolders.h"
#include "platform/ui/ico_listbox_ex.h"
#include "platform/ui/picture.h"
#include "base/concat.h"
#include "text/path_separator.h"
#include "files/read_file.h"

namespace cb {

void FillRoleList(MainWindow& window) {
  const Text separator(std::string_view(&kPathSeparator, 1));
  const Text folder = TextConcat(window.runDirectory(), separator, "Configuration");
  TextList paths;
  ListSubfolders(folder, paths, {.fullPath = true});
  // Role pictures are decoded no larger than the icon they are shown as.
  const platform::PictureFit iconFit = window.roleList()->iconFit();
  for (const Text& path : paths.items()) {
    const Text name = PathTitle(path);
    platform::Picture picture =
        platform::LoadImageEx(ReadWholeFile(TextConcat(path, separator, name, ".jpg")), iconFit);
    platform::InsertItem_IcoListboxEx(window.roleList(), -1, 1, picture, PathTitle(path));
    platform::DestroyImageEx(picture);
  }
  window.roleList()->setCurrentItem(0);
}

}  // namespace cb
