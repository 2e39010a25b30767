#include "app/shell/role_catalogue.h"

#include <QEvent>
#include <QFuture>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <string_view>
#include <unordered_map>

#include "base/concat.h"
#include "files/path_join.h"
#include "files/path_title.h"
#include "files/subfolders.h"
#include "app/shell/list_layout.h"
#include "app/shell/main_window.h"
#include "platform/sys/native_path.h"
#include "platform/ui/item_painter.h"
#include "platform/ui/picture.h"

namespace cb {
namespace {

// Roles whose pictures are in place before the window shows: at most this
// many, and no more than the role list can show at once in a window filling
// its screen (every picture decoded before the first paint delays it).
constexpr int kPicturesBeforeShowing = 64;
constexpr int kFewestPicturesBeforeShowing = 16;

int PicturesBeforeShowing(const platform::IcoListboxEx& roleList) {
  const QScreen* screen = roleList.screen();
  if (!screen) return kPicturesBeforeShowing;
  const QRect area = screen->availableGeometry();
  int listHeight = area.height();
  if (const auto* window = qobject_cast<const MainWindow*>(roleList.window()))
    listHeight = ComputeListLayout(area.width(), area.height(), window->storedCardTop(),
                                   window->storedCardHeight(), RoleRowHeight(roleList))
                     .roleListHeight;
  const QSize item = platform::IconItemSize(roleList.elementLayouts(), roleList.font());
  // Partly shown rows and columns count whole.
  const int perRow = area.width() / std::max(1, item.width() + roleList.spacing()) + 1;
  const int rows = listHeight / std::max(1, item.height() + roleList.spacing()) + 1;
  return std::clamp(perRow * rows, kFewestPicturesBeforeShowing, kPicturesBeforeShowing);
}
const char* const kRolePicturesName = "rolePictures";

Text RolePicturePath(const Text& folder) { return PathJoin(folder, TextConcat(PathTitle(folder), ".jpg")); }

// What tells a role picture replaced: its size and time of change; zero
// size and time for none.
struct PictureStamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type changed{};
  friend bool operator==(const PictureStamp&, const PictureStamp&) = default;
};

PictureStamp StampOf(const Text& folder) {
  const std::filesystem::path path = platform::NativePath(RolePicturePath(folder).view());
  std::error_code error;
  PictureStamp stamp;
  stamp.changed = std::filesystem::last_write_time(path, error);
  if (error) return {};
  stamp.size = std::filesystem::file_size(path, error);
  return error ? PictureStamp{} : stamp;
}

platform::Picture LoadRolePicture(const Text& folder, const platform::PictureFit& iconFit,
                                  CardPictureStore* store) {
  const Text path = RolePicturePath(folder);
  const auto make = [&](const platform::PictureData& data) { return platform::LoadImageEx(data, iconFit); };
  return store ? store->GetFile(path, iconFit, make) : CardPictureStore::MakeFromFile(path, make);
}

// The role pictures of the rows in view and of a screenful either side are
// decoded, in view first; pictures of rows more than two screenfuls away are
// given up, so the list holds pictures in proportion to what it shows, not
// to how many roles there are. Lives as a child of the list until the next
// fill.
class RolePictures : public QObject {
 public:
  RolePictures(platform::IcoListboxEx* list, std::vector<Text> folders, platform::PictureFit fit,
               BackgroundWork& work, WorkRun& run, std::uint64_t number, CardPictureStore* store)
      : QObject(list),
        list_(list),
        folders_(std::move(folders)),
        fit_(fit),
        work_(work),
        run_(run),
        number_(number),
        store_(store),
        state_(folders_.size(), State::None),
        stamps_(folders_.size()),
        keep_(std::make_shared<Window>()) {
    setObjectName(QString::fromLatin1(kRolePicturesName));
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, &RolePictures::Schedule);
    viewport_ = list->viewport();
    viewport_->installEventFilter(this);
  }

  void MarkShown(int row, PictureStamp stamp) {
    state_[static_cast<std::size_t>(row)] = State::Shown;
    stamps_[static_cast<std::size_t>(row)] = stamp;
  }
  PictureStamp StampAt(int row) const { return stamps_[static_cast<std::size_t>(row)]; }

  // The pictures of the rows in view whose files changed since they were
  // read are read again; other rows cost nothing.
  void LookAgain() {
    if (!run_.IsCurrent(number_)) return;
    const auto [first, last] = RowsInView();
    struct Row {
      int row;
      Text folder;
      PictureStamp stamp;
    };
    std::vector<Row> rows;
    for (int row = first; row <= last; ++row)
      if (IsShown(row)) rows.push_back({row, folders_[static_cast<std::size_t>(row)], StampAt(row)});
    if (rows.empty()) return;
    work_.Run(WorkLane::Decode, kNormalPriority,
              [this, owner = GuardOf(this), rows = std::move(rows), fit = fit_, store = store_, &work = work_,
               run = run_, number = number_] {
                for (const auto& [row, folder, stamp] : rows) {
                  if (!run.IsCurrent(number)) return;
                  const PictureStamp now = StampOf(folder);
                  if (now == stamp) continue;
                  platform::Picture picture = LoadRolePicture(folder, fit, store);
                  work.Post(owner, [this, row = row, now, number, run, picture = std::move(picture)] {
                    if (!run.IsCurrent(number) || !IsShown(row)) return;
                    platform::SetItemPicture_IcoListboxEx(list_, row, picture);
                    stamps_[static_cast<std::size_t>(row)] = now;
                  });
                }
              });
  }
  bool IsShown(int row) const { return state_[static_cast<std::size_t>(row)] == State::Shown; }

  void Schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
      scheduled_ = false;
      Update();
    });
  }

 private:
  enum class State : unsigned char { None, Asked, Shown };
  // The rows whose pictures are kept, read by the workers too.
  struct Window {
    std::atomic<int> from{0};
    std::atomic<int> to{-1};
    bool Holds(int row) const { return row >= from.load() && row <= to.load(); }
  };

  // Compared with the viewport kept, not asked of the list: the viewport
  // still sends events while the list is being destroyed.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == viewport_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
      Schedule();
    return false;
  }

  // The first and last rows the viewport shows (first > last: none). Rows run
  // left to right, then down, so their tops never decrease with the row.
  std::pair<int, int> RowsInView() const {
    const int count = static_cast<int>(folders_.size());
    const int height = list_->viewport()->height();
    if (count == 0 || height <= 0) return {0, -1};
    const auto top = [&](int row) { return list_->visualRect(list_->model()->index(row, 0)); };
    int low = 0, high = count;  // the first row whose bottom is in view or below
    while (low < high) {
      const int middle = (low + high) / 2;
      if (top(middle).bottom() < 0) low = middle + 1; else high = middle;
    }
    const int first = low;
    high = count;  // the first row whose top is below the view
    while (low < high) {
      const int middle = (low + high) / 2;
      if (top(middle).top() < height) low = middle + 1; else high = middle;
    }
    return {first, low - 1};
  }

  void Update() {
    if (!run_.IsCurrent(number_)) return;
    const auto [first, last] = RowsInView();
    if (first > last) return;
    const int count = static_cast<int>(folders_.size());
    const int span = last - first + 1;
    keep_->from = std::max(0, first - 2 * span);
    keep_->to = std::min(count - 1, last + 2 * span);
    for (int row = 0; row < count; ++row) {
      State& state = state_[static_cast<std::size_t>(row)];
      if (state == State::Shown && !keep_->Holds(row)) {
        platform::SetItemPicture_IcoListboxEx(list_, row, {});
        state = State::None;
      }
    }
    for (int row = first; row <= last; ++row) Ask(row, kVisiblePriority);
    for (int step = 1; step <= span; ++step) {
      if (last + step < count) Ask(last + step, kNormalPriority);
      if (first - step >= 0) Ask(first - step, kNormalPriority);
    }
  }

  void Ask(int row, int priority) {
    State& state = state_[static_cast<std::size_t>(row)];
    if (state != State::None) return;
    state = State::Asked;
    work_.Run(WorkLane::Decode, priority,
              [this, owner = GuardOf(this), row, folder = folders_[static_cast<std::size_t>(row)], fit = fit_,
               store = store_, keep = keep_, &work = work_, run = run_, number = number_] {
                if (!run.IsCurrent(number)) return;
                // Scrolled far away before its turn: not decoded.
                const bool wanted = keep->Holds(row);
                const PictureStamp stamp = wanted ? StampOf(folder) : PictureStamp{};
                platform::Picture picture = wanted ? LoadRolePicture(folder, fit, store) : platform::Picture();
                // Shown only while this fill is current and its pictures live.
                work.Post(owner, [this, row, number, run, stamp, picture = std::move(picture)] {
                  if (run.IsCurrent(number)) Arrived(row, picture, stamp);
                });
              });
  }

  void Arrived(int row, const platform::Picture& picture, PictureStamp stamp) {
    State& state = state_[static_cast<std::size_t>(row)];
    if (state != State::Asked) return;
    if (!keep_->Holds(row)) {
      state = State::None;
      return;
    }
    platform::SetItemPicture_IcoListboxEx(list_, row, picture);
    state = State::Shown;
    stamps_[static_cast<std::size_t>(row)] = stamp;
  }

  platform::IcoListboxEx* list_;
  QWidget* viewport_ = nullptr;
  const std::vector<Text> folders_;
  const platform::PictureFit fit_;
  BackgroundWork& work_;
  const WorkRun run_;
  const std::uint64_t number_;
  CardPictureStore* store_;
  std::vector<State> state_;
  std::vector<PictureStamp> stamps_;  // of the pictures shown, as read
  std::shared_ptr<Window> keep_;
  bool scheduled_ = false;
};

}  // namespace

std::vector<Text> FillRoleList(platform::IcoListboxEx* roleList, const Text& configuration,
                               BackgroundWork& work, WorkRun& run, CardPictureStore* store,
                               const std::function<void(const std::vector<Text>&)>& beforeWaiting) {
  delete roleList->findChild<QObject*>(QString::fromLatin1(kRolePicturesName),
                                       Qt::FindDirectChildrenOnly);
  TextList paths;
  ListSubfolders(configuration, paths, {.fullPath = true});
  const std::vector<Text> folders = std::move(paths.items());
  const int count = static_cast<int>(folders.size());
  const platform::PictureFit iconFit = roleList->iconFit();
  const std::uint64_t number = run.Next();
  // The first pictures are read and decoded side by side in the background,
  // no larger than the icon they are shown as, and are in place when the
  // window first shows; the rest follow the view (RolePictures). The items
  // go in here, in listing order.
  using Read = std::pair<platform::Picture, PictureStamp>;
  std::vector<QFuture<Read>> first;
  const int before = std::min(count, PicturesBeforeShowing(*roleList));
  for (int k = 0; k < before; ++k)
    first.push_back(work.Compute(WorkLane::Decode, kVisiblePriority,
                                 [folder = folders[static_cast<std::size_t>(k)], iconFit, store] {
                                   const PictureStamp stamp = StampOf(folder);
                                   return Read(LoadRolePicture(folder, iconFit, store), stamp);
                                 }));
  if (beforeWaiting) beforeWaiting(folders);
  auto* pictures = new RolePictures(roleList, folders, iconFit, work, run, number, store);
  std::vector<Text> titles;
  titles.reserve(folders.size());
  for (const Text& folder : folders) titles.push_back(PathTitle(folder));
  platform::InsertTitledItems_IcoListboxEx(roleList, -1, titles);
  for (int k = 0; k < before; ++k) {
    const Text& folder = folders[static_cast<std::size_t>(k)];
    QFuture<Read>& future = first[static_cast<std::size_t>(k)];
    future.waitForFinished();
    Read read = future.resultCount() > 0 ? future.takeResult()
                                         : Read(LoadRolePicture(folder, iconFit, store), StampOf(folder));
    platform::SetItemPicture_IcoListboxEx(roleList, k, read.first);
    platform::DestroyImageEx(read.first);
    pictures->MarkShown(k, read.second);
  }
  roleList->setCurrentItem(0);
  pictures->Schedule();
  return folders;
}

RoleListUpdate UpdateRoleList(platform::IcoListboxEx* roleList, const std::vector<Text>& before,
                              const std::vector<Text>& folders, BackgroundWork& work, WorkRun& run,
                              CardPictureStore* store) {
  RoleListUpdate update;
  const int current = roleList->currentItem();
  const Text currentFolder =
      current >= 0 && current < static_cast<int>(before.size()) ? before[static_cast<std::size_t>(current)] : Text();
  std::unordered_map<std::string_view, int> newRow;
  newRow.reserve(folders.size());
  for (std::size_t k = 0; k < folders.size(); ++k) newRow.emplace(folders[k].view(), static_cast<int>(k));
  // The kept roles must keep their order; otherwise the list is filled anew.
  bool inOrder = static_cast<int>(before.size()) == roleList->itemCount();
  for (int k = 0, last = -1; inOrder && k < static_cast<int>(before.size()); ++k) {
    const auto found = newRow.find(before[static_cast<std::size_t>(k)].view());
    if (found == newRow.end()) continue;
    inOrder = found->second > last;
    last = found->second;
  }
  const auto chooseAfterGone = [&] {
    if (current < 0 || currentFolder.empty() || newRow.contains(currentFolder.view())) return;
    update.currentGone = true;
    for (int k = current + 1; k < static_cast<int>(before.size()); ++k)
      if (const auto found = newRow.find(before[static_cast<std::size_t>(k)].view()); found != newRow.end()) {
        update.next = found->second;
        return;
      }
    update.next = static_cast<int>(folders.size()) - 1;
  };
  chooseAfterGone();
  auto* old = roleList->findChild<RolePictures*>(QString::fromLatin1(kRolePicturesName), Qt::FindDirectChildrenOnly);
  std::vector<std::optional<PictureStamp>> shown(folders.size());
  std::unordered_map<std::string_view, bool> kept;
  if (!inOrder) {
    platform::DeleteItem_IcoListboxEx(roleList, -1, 1);
  } else {
    kept.reserve(before.size());
    // From the end, so that the rows still to look at keep their numbers.
    for (int k = static_cast<int>(before.size()) - 1; k >= 0; --k) {
      const Text& folder = before[static_cast<std::size_t>(k)];
      const auto found = newRow.find(folder.view());
      if (found == newRow.end()) {
        platform::DeleteItem_IcoListboxEx(roleList, k, 1);
      } else {
        kept.emplace(folder.view(), true);
        if (old && old->IsShown(k)) shown[static_cast<std::size_t>(found->second)] = old->StampAt(k);
      }
    }
  }
  for (std::size_t k = 0; k < folders.size(); ++k)
    if (!kept.contains(folders[k].view()))
      platform::InsertItem_IcoListboxEx(roleList, static_cast<int>(k), 1, {}, PathTitle(folders[k]));
  delete old;
  auto* pictures = new RolePictures(roleList, folders, roleList->iconFit(), work, run, run.Next(), store);
  for (std::size_t k = 0; k < folders.size(); ++k)
    if (shown[k]) pictures->MarkShown(static_cast<int>(k), *shown[k]);
  pictures->Schedule();
  if (!update.currentGone && !currentFolder.empty()) roleList->setCurrentItem(newRow.at(currentFolder.view()));
  return update;
}

void LookAgainAtRolePictures(platform::IcoListboxEx* roleList) {
  if (auto* pictures = roleList->findChild<RolePictures*>(QString::fromLatin1(kRolePicturesName),
                                                          Qt::FindDirectChildrenOnly))
    pictures->LookAgain();
}

}  // namespace cb
