#include "app/role_catalogue.h"

#include <memory>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/side_by_side.h"
#include "base/concat.h"
#include "files/path_title.h"
#include "files/read_file.h"
#include "files/subfolders.h"
#include "platform/ui/gui_gate.h"
#include "platform/ui/ico_listbox_ex.h"
#include "platform/ui/picture.h"
#include "text/path_separator.h"

namespace cb {
namespace {

// Roles whose pictures are in place before the window shows: more than a
// maximised window's role list shows at once.
constexpr int kPicturesBeforeShowing = 64;
// Pictures handed to the window's thread together, later.
constexpr std::size_t kPicturesPerHandOver = 32;

using RolePictures = SideBySide<platform::Picture>;

// Takes the pictures of roles `from` on as they are decoded and hands them to
// the role list in groups, until all are in or the window is going away.
void HandOverLaterPictures(RolePictures& pictures, int from, int count,
                           platform::IcoListboxEx* roleList) {
  std::vector<std::pair<int, platform::Picture>> group;
  for (int k = from; k < count; ++k) {
    group.emplace_back(k, pictures.Take(k));
    if (group.size() < kPicturesPerHandOver && k + 1 < count) continue;
    if (!platform::RunOnGuiThread([&] {
          for (const auto& [index, picture] : group)
            platform::SetItemPicture_IcoListboxEx(roleList, index, picture);
        }))
      return;
    group.clear();
  }
}

}  // namespace

void FillRoleList(MainWindow& window) {
  const Text separator(std::string_view(&kPathSeparator, 1));
  const Text folder = TextConcat(window.runDirectory(), separator, "Configuration");
  TextList paths;
  ListSubfolders(folder, paths, {.fullPath = true});
  // Role pictures are read and decoded side by side on helper threads, no
  // larger than the icon they are shown as. The items go in here, in listing
  // order: the first ones with their pictures, the rest with theirs handed
  // over from a background thread once decoded, so that the window's thread
  // never waits for more pictures than it shows at first.
  const platform::PictureFit iconFit = window.roleList()->iconFit();
  const std::vector<Text> folders = paths.items();
  const int count = static_cast<int>(folders.size());
  auto pictures = std::make_shared<RolePictures>(
      count,
      [folders, separator, iconFit](int k) {
        const Text& path = folders[static_cast<std::size_t>(k)];
        const Text name = PathTitle(path);
        return platform::LoadImageEx(ReadWholeFile(TextConcat(path, separator, name, ".jpg")),
                                     iconFit);
      },
      RolePictures::Options{});
  for (int k = 0; k < count; ++k) {
    platform::Picture picture;
    if (k < kPicturesBeforeShowing) picture = pictures->Take(k);
    platform::InsertItem_IcoListboxEx(window.roleList(), -1, 1, picture,
                                      PathTitle(folders[static_cast<std::size_t>(k)]));
    platform::DestroyImageEx(picture);
  }
  window.roleList()->setCurrentItem(0);
  if (count > kPicturesBeforeShowing)
    StartCountedThread([pictures = std::move(pictures), count,
                        roleList = window.roleList()]() mutable {
      HandOverLaterPictures(*pictures, kPicturesBeforeShowing, count, roleList);
      pictures.reset();  // its helpers end here, while the run still counts
    });
}

}  // namespace cb
