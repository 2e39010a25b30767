// What the whole-program benchmarks share: run folders made from the bundled
// sample data (and variants of it: big pictures, long texts, many roles,
// pending translations), a virtual display, launches of a program to its
// first painted card, and the figures printed.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/app/monotonic_clock.h"
#include "testing/child_process.h"
#include "testing/temp_folder.h"

namespace cb::bench {

// Copies the sample data (Configuration and the frame picture) into
// `folder`. With storedTranslations every description that does not hold
// exactly one "#FUGE#"-separated translation gets one from the stand-in's
// glossary, so that no card needs the network.
bool MakeSampleRunFolder(const std::filesystem::path& folder, bool storedTranslations);

// Which pictures of a run folder a variant replaces.
struct PictureTargets {
  bool cards = true;  // every role's sixteen card pictures
  bool roles = true;  // every role's own picture
  bool frame = false; // the frame picture beside the program
};

// Puts a copy of the JPEG `source` in place of the chosen pictures of every
// role in the run folder, each copy with bytes of its own (a comment segment
// naming its place), as real pictures have.
bool ReplacePictures(const std::filesystem::path& folder, const std::filesystem::path& source,
                     PictureTargets targets);

// Big picture files, made once and kept in a cache folder under the
// temporary directory (later runs reuse them):
//   noisy:    side x side, smooth colour fields with grain (about 7 MB at 5600)
//   gradient: side x side, a plain two-way gradient (about 0.5 MB at 5600)
//   crafted:  a 2-3 KB JPEG whose header claims side x side
// The path of the file, empty when it cannot be made.
std::filesystem::path NoisyJpeg(int side);
std::filesystem::path GradientJpeg(int side);
std::filesystem::path CraftedJpeg(int side);

// Gives card 1..16 of every role a description of about `bytes` bytes
// (an English piece and a long stored Chinese translation, in code page
// 936), one shared file hard-linked into place.
bool SetLongDescriptions(const std::filesystem::path& folder, std::size_t bytes);

// Turns the stored translations of the named cards (1..16) of every role
// back into pending ones: the description keeps only its English piece.
bool MakeTranslationsPending(const std::filesystem::path& folder, const std::vector<int>& cards);

// Makes `count` roles in the run folder's Configuration (replacing the
// sample's), each a copy (hard links) of one of the sample roles under a
// numbered name, with its own role picture.
bool MakeRoles(const std::filesystem::path& folder, int count);

// A run folder of `count` roles (the sample with stored translations, then
// MakeRoles), made once and kept in the cache folder under the temporary
// directory; later runs reuse it, so whoever uses it changes nothing in it.
// Empty when it cannot be made.
std::filesystem::path CachedRoleSet(int count);

// A run folder of its own beside a cached role set: the frame picture and
// a Configuration of links to the set's roles, except the role first in the
// program's listing order, which is a copy of its own files that may be
// changed. Returns that role's folder, empty when it cannot be made.
std::filesystem::path LinkRoleSet(const std::filesystem::path& set, const std::filesystem::path& folder);

// A temporary folder removed with its content.
using ScratchFolder = testsupport::TempFolder;

// An X display for the programs: none when QT_QPA_PLATFORM is already
// "offscreen"; with DISPLAY already set, that one;
// otherwise Xvfb (1920x1080) with openbox on a free display number, stopped
// again on destruction; when neither can be had, the offscreen platform.
// Sets DISPLAY or QT_QPA_PLATFORM in this process's environment.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  // "Xvfb :N + openbox", "DISPLAY=...", or "offscreen".
  const std::string& description() const { return description_; }

 private:
  std::unique_ptr<testsupport::ChildProcess> xvfb_;
  std::unique_ptr<testsupport::ChildProcess> openbox_;
  std::string description_;
};

// One launch of a program placed in a run folder, measured from outside.
struct Launch {
  double firstPaintMs = -1;  // from just before the spawn to its "first-card-paint" stamp
  double maxRssMb = 0;       // peak resident memory (wait4's rusage)
  double exitMs = -1;        // from the SIGTERM that ends it to its exit; negative when it had to be killed
  std::map<std::string, double> stageMs;  // its "stage <name> <ns>" lines, from the spawn
  std::string output;                     // its standard output
};

// Starts the program (already placed in its run folder) with the extra
// environment entries ("NAME=value"; without XDG_CACHE_HOME among them the
// program starts with an empty cache folder of its own), waits for its first painted card (up
// to `limitMs`), lets it settle, ends it with SIGTERM and returns the
// figures. firstPaintMs stays negative when no card was painted; the reason
// goes to standard error.
Launch LaunchToFirstPaint(const std::filesystem::path& program,
                          const std::vector<std::string>& environment = {}, int limitMs = 60000,
                          int settleMs = 700);

// Runs a child program in the working folder to its end (up to limitMs)
// with the extra environment entries and returns its standard output; empty when it failed (the reason
// goes to standard error). For benchmarks that run one measurement in a
// fresh process of their own.
std::string RunToEnd(const std::filesystem::path& program, const std::filesystem::path& workingFolder,
                     const std::vector<std::string>& environment, int limitMs);

// The numbers following `key` at the start of lines of `output` ("key 12.5").
std::vector<double> ValuesOf(const std::string& output, const std::string& key);

// The figures a stall-measuring child reports ("idle-stall <ms>",
// "largest-stall <ms>" and "largest-stall-cpu <ms>", the window thread's own
// CPU time in its busiest gap); negative when missing.
struct StallFigures {
  double idle = -1, largest = -1, largestCpu = -1;
  double largestOwn = -1;  // the largest less the time its processor stood still
};

// Makes a run folder from the sample (with or without stored translations),
// varies it, and runs this program again in it, in a fresh process, with
// variable=value in its environment; echoes its other output lines.
StallFigures RunStallChild(bool storedTranslations,
                           const std::function<bool(const std::filesystem::path&)>& vary,
                           const std::string& variable, int value);

// Prints the lines of `output` except those starting with one of the keys.
void PrintLinesExcept(const std::string& output, const std::vector<std::string>& keys);

double Median(std::vector<double> values);
double Min(const std::vector<double>& values);
double Max(const std::vector<double>& values);
// The p-th percentile (0..100) by nearest rank.
double Percentile(std::vector<double> values, double p);

// "met" or "MISSED".
const char* Verdict(bool met);

// This program's own path (for re-running itself in a fresh process).
std::filesystem::path SelfPath();

}  // namespace cb::bench
