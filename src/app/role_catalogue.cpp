#include "app/role_catalogue.h"

#include "app/main_window.h"
#include "app/side_by_side.h"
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
  // Role pictures are read and decoded side by side on helper threads, no
  // larger than the icon they are shown as; the items go in here, in listing
  // order, each as soon as its picture is ready.
  const platform::PictureFit iconFit = window.roleList()->iconFit();
  const std::vector<Text>& folders = paths.items();
  SideBySide<platform::Picture> pictures(
      static_cast<int>(folders.size()),
      [&](int k) {
        const Text& path = folders[static_cast<std::size_t>(k)];
        const Text name = PathTitle(path);
        return platform::LoadImageEx(ReadWholeFile(TextConcat(path, separator, name, ".jpg")),
                                     iconFit);
      },
      {});
  for (std::size_t k = 0; k < folders.size(); ++k) {
    platform::Picture picture = pictures.Take(static_cast<int>(k));
    platform::InsertItem_IcoListboxEx(window.roleList(), -1, 1, picture, PathTitle(folders[k]));
    platform::DestroyImageEx(picture);
  }
  window.roleList()->setCurrentItem(0);
}

}  // namespace cb
