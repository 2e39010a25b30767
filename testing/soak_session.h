// A long session of random use of the real browser window, shared by the
// soak benchmark and its short test: a data set that stresses the program
// (Chinese role names, huge pictures, megabyte descriptions, missing and
// corrupt files), a loopback translation service that answers, answers
// garbage or never answers, a seeded sequence of user input given to the
// window with Qt's test events, and the process's memory figures.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testing/loopback_server.h"

namespace cb {
class Browser;
}

namespace cb::soak {

struct SoakDataOptions {
  int plainRoles = 8;                       // ordinary roles with small pictures
  int bigPictureSide = 3000;                // the big-picture role's card pictures, square
  std::size_t longDescriptionBytes = 1 << 20;  // the long-text role's descriptions
};

// Writes a run folder: Configuration with the roles and the frame picture
// beside it. Roles (folder names are UTF-8 on disk, shown in code page 936):
//   ordinary roles with Chinese names, half their descriptions stored, half
//   to be translated;
//   a role whose sixteen card pictures are big JPEGs, each with bytes of its own;
//   a role whose descriptions are about longDescriptionBytes each (some
//   stored, some to be translated);
//   a role with missing files (pictures, names, descriptions, its own picture);
//   a role with corrupt files (truncated and random pictures, a header that
//   claims a huge picture, descriptions with broken double-byte pairs);
//   an empty role folder.
bool MakeSoakData(const std::filesystem::path& folder, const SoakDataOptions& options);

// How the service answers: of every ten requests, seven translated (from the
// sample glossary, unknown lines marked), two garbage, one never.
enum class ServiceMode { Mixed, Translated, Garbage, Never };
ServiceMode ServiceModeNamed(const std::string& name);  // "mixed", ... (Mixed otherwise)

// The translation service on 127.0.0.1 (HTTPS), answering in the mode.
class SoakService {
 public:
  explicit SoakService(ServiceMode mode);
  ~SoakService();
  std::string Url() const;
  std::size_t Count() const;
  void Stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::unique_ptr<testsupport::LoopbackServer> server_;
};

// The kinds of input the sequence is made of.
enum class Action {
  ClickRole,
  DoubleClickRole,
  ClickCard,
  DoubleClickCard,
  CardKey,    // an arrow, Home, End, Page Up or Page Down on the card list
  RoleKey,    // the same on the role list
  EnterCard,  // Enter on the card list (opens the card view)
  Escape,     // Esc to the card view, the search bar or the card list
  Resize,
  Search,     // Ctrl+F or "/", typing, then Enter, Esc or nothing
  SwitchService,
  Pause,      // the user reads for a second or two
  OutsideChange,  // another program rewrites a description of the role shown or adds or removes a role
  kCount
};
const char* ActionName(Action action);

// How long the user waits: after each action, and when reading.
struct SoakPauses {
  int afterLowMs = 40, afterHighMs = 320;
  int readLowMs = 700, readHighMs = 2500;
};

// Drives one browser with a seeded random sequence of actions. Window's thread.
class SoakDriver {
 public:
  // serviceUrls: the services a SwitchService chooses among (the first is
  // used from the start).
  SoakDriver(Browser& browser, std::uint64_t seed, std::vector<std::string> serviceUrls,
             SoakPauses pauses = {});

  // Takes the next action of the sequence and runs the window's events for
  // the pause that follows it. Returns what it did.
  Action Step();
  std::size_t steps() const { return steps_; }
  const std::vector<std::size_t>& counts() const { return counts_; }

  // Back to a fixed state for comparable memory figures: card view and
  // search closed, the first role chosen, the window maximised, waited until
  // its cards are in (up to `limit`) and the background work is idle (up to
  // a few seconds more). True when both happened.
  bool Checkpoint(std::chrono::milliseconds limit);

 private:
  int Uniform(int low, int high);  // inclusive
  void RunAction(Action action);
  void ChangeOutside();
  void Key(int key, int modifiers = 0);
  void Pause(int lowMs, int highMs);

  Browser& browser_;
  std::mt19937_64 random_;
  std::vector<std::string> serviceUrls_;
  SoakPauses pauses_;
  std::size_t steps_ = 0;
  std::vector<std::size_t> counts_;
};

// Runs the window's events for the span (or until done() holds).
void RunEventsFor(std::chrono::milliseconds span);

// The process's memory now.
struct MemoryNow {
  double residentMb = 0;  // resident set (statm)
  double heapMb = 0;      // allocator's bytes in use: mallinfo2 uordblks + hblkhd
  double arenaMb = 0;     // what the allocator holds from the system: arena + hblkhd
  double bigBlocksMb = 0; // of the heap, blocks mapped one by one (hblkhd): images, big buffers
  int threads = 0;        // threads of the process
};
MemoryNow MeasureMemory();

}  // namespace cb::soak
