// A live data set: the data folder, its role folders and the cards of the
// role shown, changed elsewhere while the program runs, show at once.
//
// Only what is shown is watched (the system's file watcher, inotify): the
// folder of roles "Configuration" with the folder above it (which sees it
// go and come back) and the shown role's folder with its card files; never
// every role. A burst of changes becomes one look once it settles (kSettle
// after the last event, at most kLongestWait after the first); a look lists
// the roles and reads the shown role's card files on the background work and
// tells what differs from the last look. Where the system cannot watch a
// folder (its watch limit reached) the look is taken when asked (CheckNow:
// F5) and when the window it belongs to (its parent's) becomes active again,
// and cannotWatch says so once.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include "app/work/background_work.h"
#include "base/types.h"
#include "files/fingerprint.h"

class QFileSystemWatcher;
class QTimer;

namespace cb {

inline constexpr std::chrono::milliseconds kSettle{250};
inline constexpr std::chrono::milliseconds kLongestWait{800};

// What one card file holds, as far as telling a change goes.
struct FileMark {
  bool exists = false;
  Fingerprint content;
  friend bool operator==(const FileMark&, const FileMark&) = default;
};

// Picture, name and description of the 16 cards, card n at 3 * (n - 1).
using CardMarks = std::array<FileMark, 48>;

// The cards (1..16) whose files differ between two looks.
std::vector<int> ChangedCards(const CardMarks& before, const CardMarks& after);

class DataWatch : public QObject {
  Q_OBJECT

 public:
  // `parent`: the watch's window, or a widget in it.
  DataWatch(BackgroundWork& work, QObject* parent = nullptr);
  ~DataWatch() override;

  // Watching on (the default) or off; off, nothing is watched and only
  // CheckNow looks.
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }

  // Another data set: its folder of roles and the role folders as listed.
  void Follow(const Text& configuration, const std::vector<Text>& roleFolders);
  // The role shown from now on (its folder; empty: none).
  void ShowRole(const Text& roleFolder);
  // The roles as the window lists them now (after it followed rolesChanged
  // or a fill of its own).
  void KnowRoles(const std::vector<Text>& roleFolders) { roles_ = roleFolders; }

  // Looks now, whatever the watcher said: F5, focus regained.
  void CheckNow();

  // The folder of roles was there at the last look.
  bool present() const { return present_; }
  // The data folder was there since Follow and has gone.
  bool vanished() const { return seen_ && !present_; }

  // False once the system refused to watch a folder that exists.
  bool systemWatches() const { return systemWatches_; }

  // The program itself is about to write `bytes` into the file at `path`
  // (936): when a look finds exactly these bytes there, the file counts as
  // unchanged and nothing is shown anew. Call it before the write; the
  // expectation is dropped once seen, or after kOwnWriteTime.
  void ExpectOwnWrite(const Text& path, const Bytes& bytes);
  static constexpr std::chrono::seconds kOwnWriteTime{10};

  // A look is waiting or under way.
  bool busy() const;

 signals:
  // The role folders differ from the last look: these, in listing order.
  void rolesChanged(const std::vector<Text>& folders);
  // Card files of the role shown changed: the cards, 1..16.
  void cardsChanged(const std::vector<int>& numbers);
  // The folder of roles went (false) or came back (true).
  void presenceChanged(bool present);
  // The system cannot watch the data; said once.
  void cannotWatch();
  // A look was taken and what it found was told.
  void looked();
  // The window the watch belongs to became active: the user came back to it.
  void windowActivated();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Look;
  void Changed(const QString& path);
  void Settled();
  void StartLook();
  void LookTaken(std::uint64_t number, Look look);
  void Arm();

  BackgroundWork& work_;
  WorkRun looks_;
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* settle_ = nullptr;
  QTimer* longest_ = nullptr;
  bool enabled_ = true;
  bool systemWatches_ = true;
  bool saidCannot_ = false;
  Text configuration_;
  Text roleFolder_;
  std::vector<Text> roles_;
  bool present_ = true;
  bool seen_ = false;
  std::optional<CardMarks> marks_;
  // The role folder and its card files of the last look, as the watcher names them.
  QString roleNative_;
  QStringList cardFiles_;
  bool rolesDirty_ = false;
  bool cardsDirty_ = false;
  bool looking_ = false;
  bool lookAgain_ = false;
  struct Expected {
    Fingerprint content;
    std::chrono::steady_clock::time_point until;
  };
  std::map<std::string, Expected> expected_;
};

}  // namespace cb
