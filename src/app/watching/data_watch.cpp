#include "app/watching/data_watch.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>
#include <QFileSystemWatcher>
#include <QEvent>
#include <QWidget>
#include <QSet>
#include <QTimer>
#include <utility>

#include "files/card_files.h"
#include "files/store_keys.h"
#include "files/subfolders.h"
#include "platform/sys/native_path.h"

namespace cb {
namespace {

constexpr int kFilesPerCard = 3;
constexpr int kCards = 16;

QString NativeOf(const Text& path) { return QFile::decodeName(QByteArray::fromStdString(platform::NativePath(path.view()))); }

// Asked of the file system with the path's own bytes: a Windows-made name
// need not be valid in the file-name encoding Qt decodes with.
bool IsFolder(const Text& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(platform::NativePath(path.view()), error);
}

bool Exists(const Text& path) {
  std::error_code error;
  return std::filesystem::exists(platform::NativePath(path.view()), error);
}

// The folder above `path`, empty at the top.
Text ParentOf(const Text& path) {
  const std::string_view all = path.view();
  const std::size_t slash = all.find_last_of('/');
  if (slash == std::string_view::npos || slash == 0) return Text(std::string_view(slash == 0 ? "/" : ""));
  return Text(all.substr(0, slash));
}

// The card files of a role folder in CardMarks order.
std::array<Text, kCards * kFilesPerCard> CardPathsOf(const Text& roleFolder) {
  std::array<Text, kCards * kFilesPerCard> paths;
  for (int n = 1; n <= kCards; ++n) {
    const CardFiles files = CardFilesOf(roleFolder, n);
    const auto at = static_cast<std::size_t>(kFilesPerCard * (n - 1));
    paths[at] = files.picture;
    paths[at + 1] = files.name;
    paths[at + 2] = files.description;
  }
  return paths;
}

CardMarks MarksOf(const Text& roleFolder) {
  CardMarks marks;
  const auto paths = CardPathsOf(roleFolder);
  for (std::size_t k = 0; k < paths.size(); ++k) {
    if (!Exists(paths[k])) continue;
    // Printed as it is read, a piece at a time: a big picture is never held
    // whole. One that cannot be read counts as empty.
    const std::optional<ContentPrint> content = ContentPrintOfFile(paths[k], 0);
    marks[k] = {true, content ? content->print : FingerprintOf({})};
  }
  return marks;
}

}  // namespace

std::vector<int> ChangedCards(const CardMarks& before, const CardMarks& after) {
  std::vector<int> changed;
  for (int n = 1; n <= kCards; ++n) {
    const auto at = static_cast<std::size_t>(kFilesPerCard * (n - 1));
    for (std::size_t k = at; k < at + kFilesPerCard; ++k)
      if (before[k] != after[k]) {
        changed.push_back(n);
        break;
      }
  }
  return changed;
}

// What one look found.
struct DataWatch::Look {
  bool present = true;
  bool listed = false;
  std::vector<Text> folders;
  Text roleFolder;
  std::optional<CardMarks> marks;
  QStringList cardFiles;  // the card files there, as the watcher names them
};

DataWatch::DataWatch(BackgroundWork& work, QObject* parent)
    : QObject(parent), work_(work), watcher_(new QFileSystemWatcher(this)), settle_(new QTimer(this)),
      longest_(new QTimer(this)) {
  setObjectName(QStringLiteral("dataWatch"));
  settle_->setSingleShot(true);
  settle_->setInterval(kSettle);
  longest_->setSingleShot(true);
  longest_->setInterval(kLongestWait);
  connect(settle_, &QTimer::timeout, this, &DataWatch::Settled);
  connect(longest_, &QTimer::timeout, this, &DataWatch::Settled);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &DataWatch::Changed);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &DataWatch::Changed);
  // Unwatched data is looked at when the user comes back to the window.
  if (auto* widget = qobject_cast<QWidget*>(parent)) widget->window()->installEventFilter(this);
}

bool DataWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    if (enabled_ && !systemWatches_) CheckNow();
    emit windowActivated();
  }
  return QObject::eventFilter(watched, event);
}

DataWatch::~DataWatch() { looks_.Supersede(); }

void DataWatch::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  Arm();
  // What changed while nobody watched shows now.
  if (on) CheckNow();
}

void DataWatch::Follow(const Text& configuration, const std::vector<Text>& roleFolders) {
  looks_.Next();
  configuration_ = configuration;
  roles_ = roleFolders;
  present_ = IsFolder(configuration);
  seen_ = present_;
  roleFolder_ = Text();
  roleNative_.clear();
  marks_.reset();
  rolesDirty_ = cardsDirty_ = false;
  Arm();
}

void DataWatch::ShowRole(const Text& roleFolder) {
  if (roleFolder == roleFolder_ && marks_) return;
  roleFolder_ = roleFolder;
  roleNative_ = roleFolder.empty() ? QString() : NativeOf(roleFolder);
  marks_.reset();
  Arm();
  if (roleFolder_.empty()) return;
  // The files as the role's cards are read now, to tell later changes by.
  cardsDirty_ = true;
  StartLook();
}

void DataWatch::CheckNow() {
  settle_->stop();
  longest_->stop();
  rolesDirty_ = cardsDirty_ = true;
  StartLook();
}

void DataWatch::ExpectOwnWrite(const Text& path, const Bytes& bytes) {
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(expected_, [now](const auto& entry) { return entry.second.until < now; });
  expected_[std::string(path.bytes())] = {FingerprintOf(bytes.view()), now + kOwnWriteTime};
}

bool DataWatch::busy() const { return looking_ || settle_->isActive() || longest_->isActive(); }

void DataWatch::Changed(const QString& path) {
  if (!enabled_) return;
  if (path == roleNative_ || watcher_->files().contains(path)) {
    cardsDirty_ = true;
  } else {
    rolesDirty_ = true;
  }
  settle_->start();
  if (!longest_->isActive()) longest_->start();
}

void DataWatch::Settled() {
  settle_->stop();
  longest_->stop();
  StartLook();
}

// One look at a time; changes meanwhile make one more when it is back.
void DataWatch::StartLook() {
  if (!rolesDirty_ && !cardsDirty_) return;
  if (looking_) {
    lookAgain_ = true;
    return;
  }
  looking_ = true;
  const bool roles = std::exchange(rolesDirty_, false);
  const bool cards = std::exchange(cardsDirty_, false) && !roleFolder_.empty();
  const std::uint64_t number = looks_.Latest();
  work_.Run(WorkLane::Decode, kNormalPriority,
            [this, owner = GuardOf(this), &work = work_, number, roles, cards, configuration = configuration_,
             roleFolder = roleFolder_] {
              Look look;
              look.present = IsFolder(configuration);
              if (roles && look.present) {
                TextList paths;
                ListSubfolders(configuration, paths, {.fullPath = true});
                look.folders = paths.items();
              }
              look.listed = roles || !look.present;
              look.roleFolder = roleFolder;
              if (cards) {
                look.marks = MarksOf(roleFolder);
                const auto paths = CardPathsOf(roleFolder);
                for (std::size_t k = 0; k < paths.size(); ++k)
                  if ((*look.marks)[k].exists) look.cardFiles.push_back(NativeOf(paths[k]));
              }
              work.Post(owner, [this, number, look = std::move(look)]() mutable { LookTaken(number, std::move(look)); });
            });
}

void DataWatch::LookTaken(std::uint64_t number, Look look) {
  looking_ = false;
  if (looks_.IsCurrent(number)) {
    if (look.present != present_) {
      present_ = look.present;
      seen_ = seen_ || present_;
      emit presenceChanged(present_);
    }
    if (look.listed && look.folders != roles_) {
      roles_ = look.folders;
      emit rolesChanged(roles_);
    }
    // The window may have chosen another role meanwhile (ShowRole).
    if (look.marks && look.roleFolder == roleFolder_) {
      if (marks_) {
        std::vector<int> changed = ChangedCards(*marks_, *look.marks);
        const auto paths = CardPathsOf(roleFolder_);
        // A card whose every changed file holds what the program wrote
        // itself did not change from outside.
        std::erase_if(changed, [&](int n) {
          bool own = true;
          for (int f = 0; f < kFilesPerCard; ++f) {
            const auto k = static_cast<std::size_t>(kFilesPerCard * (n - 1) + f);
            if ((*marks_)[k] == (*look.marks)[k]) continue;
            const auto expected = expected_.find(std::string(paths[k].bytes()));
            if (expected == expected_.end() || !(*look.marks)[k].exists ||
                !(expected->second.content == (*look.marks)[k].content)) {
              own = false;
            } else {
              expected_.erase(expected);
            }
          }
          return own;
        });
        marks_ = look.marks;
        cardFiles_ = std::move(look.cardFiles);
        if (!changed.empty()) emit cardsChanged(changed);
      } else {
        marks_ = look.marks;
        cardFiles_ = std::move(look.cardFiles);
      }
    }
    Arm();
  }
  emit looked();
  if (std::exchange(lookAgain_, false)) StartLook();
}

// Watches what is shown, and nothing when watching is off.
void DataWatch::Arm() {
  QStringList wanted;
  if (enabled_ && !configuration_.empty()) {
    // The nearest folder above that exists sees the data folder come back.
    Text above = ParentOf(configuration_);
    while (!above.empty() && !IsFolder(above)) above = ParentOf(above);
    if (!above.empty()) wanted.push_back(NativeOf(above));
    if (IsFolder(configuration_)) wanted.push_back(NativeOf(configuration_));
    if (IsFolder(roleFolder_)) {
      wanted.push_back(roleNative_);
      // The files too: a file written in place changes no folder.
      if (marks_) wanted.append(cardFiles_);
    }
  }
  const QSet<QString> wantedSet(wanted.begin(), wanted.end());
  QStringList gone;
  for (const QStringList& list : {watcher_->directories(), watcher_->files()})
    for (const QString& path : list)
      if (!wantedSet.contains(path)) gone.push_back(path);
  if (!gone.isEmpty()) watcher_->removePaths(gone);
  QStringList added;
  const QStringList directories = watcher_->directories();
  const QStringList files = watcher_->files();
  for (const QString& path : wanted)
    if (!directories.contains(path) && !files.contains(path)) added.push_back(path);
  if (added.isEmpty()) return;
  const QStringList failed = watcher_->addPaths(added);
  for (const QString& path : failed) {
    // A path gone since is no refusal.
    if (!QFileInfo::exists(path)) continue;
    systemWatches_ = false;
    if (!std::exchange(saidCannot_, true)) emit cannotWatch();
    break;
  }
}

}  // namespace cb
