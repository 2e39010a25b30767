#include "app/role_catalogue.h"

#include <QFuture>
#include <utility>
#include <vector>

#include "base/concat.h"
#include "files/path_title.h"
#include "files/read_file.h"
#include "files/subfolders.h"
#include "platform/ui/picture.h"

namespace cb {
namespace {

// Roles whose pictures are in place before the window shows: more than a
// maximised window's role list shows at once.
constexpr int kPicturesBeforeShowing = 64;

platform::Picture LoadRolePicture(const Text& folder, const platform::PictureFit& iconFit,
                                  CardPictureStore* store) {
  const Bytes bytes = ReadWholeFile(TextConcat(folder, "/", PathTitle(folder), ".jpg"));
  const auto make = [&] { return platform::LoadImageEx(bytes, iconFit); };
  return store ? store->Get(bytes, iconFit, make) : make();
}

}  // namespace

std::vector<Text> FillRoleList(platform::IcoListboxEx* roleList, const Text& configuration,
                               BackgroundWork& work, WorkRun& run, CardPictureStore* store) {
  TextList paths;
  ListSubfolders(configuration, paths, {.fullPath = true});
  const std::vector<Text> folders = paths.items();
  const int count = static_cast<int>(folders.size());
  const platform::PictureFit iconFit = roleList->iconFit();
  const std::uint64_t number = run.Next();
  // Role pictures are read and decoded side by side in the background, no
  // larger than the icon they are shown as. The items go in here, in
  // listing order: the first ones with their pictures, the rest with theirs
  // handed over once decoded, so the window's thread never waits for more
  // pictures than it shows at first.
  std::vector<QFuture<platform::Picture>> first;
  for (int k = 0; k < count && k < kPicturesBeforeShowing; ++k)
    first.push_back(work.Compute(WorkLane::Decode, kVisiblePriority,
                                 [folder = folders[static_cast<std::size_t>(k)], iconFit, store] {
                                   return LoadRolePicture(folder, iconFit, store);
                                 }));
  for (int k = kPicturesBeforeShowing; k < count; ++k)
    work.Run(WorkLane::Decode, kLaterPriority,
             [&work, &run, number, roleList, k, folder = folders[static_cast<std::size_t>(k)], iconFit, store] {
               if (!run.IsCurrent(number)) return;
               platform::Picture picture = LoadRolePicture(folder, iconFit, store);
               work.Post([&run, number, roleList, k, picture = std::move(picture)] {
                 if (run.IsCurrent(number)) platform::SetItemPicture_IcoListboxEx(roleList, k, picture);
               });
             });
  for (int k = 0; k < count; ++k) {
    const Text& folder = folders[static_cast<std::size_t>(k)];
    platform::Picture picture;
    if (k < kPicturesBeforeShowing) {
      QFuture<platform::Picture>& future = first[static_cast<std::size_t>(k)];
      future.waitForFinished();
      picture = future.resultCount() > 0 ? future.takeResult() : LoadRolePicture(folder, iconFit, store);
    }
    platform::InsertItem_IcoListboxEx(roleList, -1, 1, picture, PathTitle(folder));
    platform::DestroyImageEx(picture);
  }
  roleList->setCurrentItem(0);
  return folders;
}

}  // namespace cb
