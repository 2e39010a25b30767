/*
 * Builds and measures benchmark run folders for the program. MakeSampleRunFolder copies the
 * bundled sample, and other helpers then vary that copy: they replace pictures, lengthen
 * descriptions, undo stored translations or multiply roles. Generated pictures, texts and role
 * sets go into one cache folder under the temporary directory, and each is written under a
 * pid-suffixed name and renamed into place. VirtualDisplay sets up an X display or the offscreen
 * platform before any launch. LaunchToFirstPaint, RunToEnd and RunStallChild start child processes
 * and read their figures from "key value" lines on standard output, which ValuesOf, Stages and the
 * statistics helpers reduce.
 */
#include "bench/app/bench_support.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/shell/start_options.h"
#include "files/subfolders.h"
#include "platform/sys/native_path.h"
#include "platform/codepage/codepage.h"
#include "testing/child_process.h"
#include "testing/fake_translation_service.h"
#include "testing/qt_test_support.h"
#include "text/local.h"
#include "text/stored_translation.h"


namespace cb::bench {
namespace {

// Reads the whole file as raw bytes; a missing or unreadable file yields an empty string, which
// callers treat as "nothing found".
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The description with a stored translation from the glossary, line by
// line; a description that does not already hold exactly two pieces becomes
// its English text (separators taken out) and the translation of the whole.
std::string WithStoredTranslation(const testsupport::Glossary& glossary, const std::string& utf8) {
  // A description that already has a stored translation is returned unchanged, so running this
  // twice over one folder changes nothing more.
  if (cb::StoredTranslationOf(cb::LocalText(utf8))) return utf8;
  const std::string separator = "#FUGE#";
  std::string translated;
  std::istringstream lines(utf8);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    // Files with CRLF line ends leave a trailing CR on each getline result; it is dropped before
    // the line is translated, and CRLF is put back between lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!first) translated += "\r\n";
    translated += testsupport::TranslateLine(glossary, line);
    first = false;
  }
  std::string english = utf8;
  // Both halves are cleared of every separator so that the joined result holds exactly one, the
  // one added on the return line.
  for (auto at = english.find(separator); at != std::string::npos; at = english.find(separator))
    english.erase(at, separator.size());
  for (auto at = translated.find(separator); at != std::string::npos; at = translated.find(separator))
    translated.erase(at, separator.size());
  // An empty translation becomes "-", so the piece after the separator is never empty.
  return english + separator + (translated.empty() ? std::string("-") : translated);
}

// A helper program (Xvfb, openbox) started quietly; empty when it cannot be.
std::unique_ptr<testsupport::ChildProcess> StartQuietly(const std::string& program,
                                                       const std::vector<std::string>& arguments) {
  // Output goes to /dev/null and the working folder is "/", so the helper cannot fill the
  // benchmark's output or hold a run folder open.
  auto child = std::make_unique<testsupport::ChildProcess>(
      program, testsupport::EnvironmentWith({}), "/", "/dev/null", "/dev/null", arguments);
  if (!child->Running()) child.reset();
  return child;
}

void Stop(std::unique_ptr<testsupport::ChildProcess>& child) {
  if (!child) return;
  child->Signal(SIGTERM);
  // Waits up to five seconds for a clean exit after SIGTERM, then kills the process.
  if (!child->Wait(std::chrono::seconds(5))) child->Kill();
  child.reset();
}

namespace fs = std::filesystem;

// Where generated pictures and texts are kept between runs.
fs::path CacheFolder() {
  const fs::path folder = fs::temp_directory_path() / "cb-bench-cache";
  std::error_code ignored;
  // Errors are ignored here; a folder that cannot be made shows up later as a failed write in
  // Cached.
  fs::create_directories(folder, ignored);
  return folder;
}

bool WriteFileAtomically(const fs::path& file, const std::string& bytes) {
  // The pid suffix keeps two benchmark processes that fill the same cache entry from writing one
  // partial file; the rename then replaces the target in one step, so readers see either no file
  // or a whole one.
  const fs::path partial = file.string() + ".part" + std::to_string(getpid());
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << bytes;
    // A failed write leaves the partial file behind and returns false, and no rename is tried.
    if (!out) return false;
  }
  std::error_code error;
  fs::rename(partial, file, error);
  return !error;
}

// The cached file of that name, made by `make` when it is not there yet.
fs::path Cached(const std::string& name, const std::function<std::string()>& make) {
  const fs::path file = CacheFolder() / name;
  std::error_code error;
  // Only a present, non-empty file counts as cached; an empty file left by an earlier failure is
  // made again.
  if (fs::exists(file, error) && fs::file_size(file, error) > 0) return file;
  const std::string bytes = make();
  // An empty result from `make` or a failed write gives an empty path, which every caller checks.
  if (bytes.empty() || !WriteFileAtomically(file, bytes)) return {};
  return file;
}

std::string Encode(const QImage& image, int quality) { return cb::platform::testing_support::JpegBytes(image, quality); }

// Puts `source` at `target`: a hard link when the file system allows, else a copy.
bool PlaceFile(const fs::path& source, const fs::path& target) {
  std::error_code error;
  // The target is removed first because create_hard_link fails on an existing file. A copy is the
  // fallback, for example when the cache and the run folder are on different file systems.
  fs::remove(target, error);
  fs::create_hard_link(source, target, error);
  if (!error) return true;
  error.clear();
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
  return !error;
}

// Puts a copy of the JPEG bytes at `target`, made distinct by a comment
// segment that names its place: real cards do not share their pictures'
// bytes, so none of the program's stores may find one card's picture under
// another's. The decoder skips the comment; the cost of decoding is the same.
bool PlaceDistinctCopy(const std::string& jpeg, const fs::path& target) {
  // Only data that starts with the JPEG start-of-image marker is accepted; the comment segment
  // goes straight after those two bytes.
  if (jpeg.size() < 2 || jpeg.compare(0, 2, "\xFF\xD8") != 0) return false;
  // The tag is cut to 60000 bytes so that the segment length, which counts its own two bytes,
  // still fits the 16-bit field.
  const std::string tag = target.string().substr(0, 60000);
  // Worked example: a 30-byte path gives length 32, written big-endian as the bytes 0x00 and 0x20.
  const std::size_t length = tag.size() + 2;
  std::string bytes = jpeg.substr(0, 2);
  bytes += "\xFF\xFE";
  bytes += static_cast<char>((length >> 8) & 0xFF);
  bytes += static_cast<char>(length & 0xFF);
  bytes += tag;
  // The rest of the original stream follows unchanged, from its first byte after the
  // start-of-image marker.
  bytes.append(jpeg, 2);
  std::error_code error;
  // Removing first breaks any hard link at the target, so files that share its bytes under other
  // names are not overwritten.
  fs::remove(target, error);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// Each subfolder of Configuration is one role. A missing Configuration gives an empty list,
// because the error-code form of directory_iterator is then the end iterator.
std::vector<fs::path> RoleFolders(const fs::path& folder) {
  std::vector<fs::path> roles;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder / "Configuration", error))
    if (entry.is_directory()) roles.push_back(entry.path());
  // Sorted so that every helper walks the roles in the same order.
  std::sort(roles.begin(), roles.end());
  return roles;
}

fs::path CardFile(const fs::path& role, int n, const std::string& extension) {
  // u8path keeps the non-ASCII card name in UTF-8 on every platform.
  return role / fs::u8path("卡牌" + std::to_string(n) + extension);
}

}  // namespace

bool ReplacePictures(const fs::path& folder, const fs::path& source, PictureTargets targets) {
  if (source.empty()) return false;
  // An unreadable source gives empty bytes, and each PlaceDistinctCopy call then fails on the
  // marker check.
  const std::string jpeg = ReadAll(source);
  bool placed = true;
  for (const fs::path& role : RoleFolders(folder)) {
    if (targets.cards)
      for (int n = 1; n <= 16; ++n) placed = PlaceDistinctCopy(jpeg, CardFile(role, n, ".jpg")) && placed;
    if (targets.roles)
      placed = PlaceDistinctCopy(jpeg, role / (role.filename().string() + ".jpg")) && placed;
  }
  if (targets.frame) placed = PlaceDistinctCopy(jpeg, folder / fs::u8path("1级图标.jpg")) && placed;
  return placed;
}

fs::path NoisyJpeg(int side) {
  // The seed is fixed, so the same side always gives the same image; only the file name carries
  // the size, so one cache entry serves every run with that side.
  return Cached("noisy-" + std::to_string(side) + ".jpg", [side] {
    QImage image(side, side, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    // The value is about 2π/side, so fx full sine periods fit across the width and fy cosine
    // periods down the height.
    const double scale = 6.283 / side;
    for (int y = 0; y < side; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < side; ++x) {
        seed = seed * 1664525u + 1013904223u;
        // The top eight bits of the linear congruential step, taken mod 49 and shifted, give grain
        // from -24 to +24.
        const int grain = static_cast<int>((seed >> 24) % 49) - 24;
        const auto channel = [&](double phase, double fx, double fy) {
          // The field ranges from 20 to 200; with the grain it spans -4 to 224, and the clamp
          // keeps it within 0..255.
          const double field = 110 + 90 * std::sin(fx * x * scale + phase) * std::cos(fy * y * scale);
          return std::clamp(static_cast<int>(field) + grain, 0, 255);
        };
        line[x] = qRgb(channel(0.0, 3.0, 2.0), channel(1.7, 5.0, 3.0), channel(3.1, 2.0, 7.0));
      }
    }
    return Encode(image, 72);
  });
}

fs::path GradientJpeg(int side) {
  return Cached("gradient-" + std::to_string(side) + ".jpg", [side] {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      // Integer division keeps each channel below 255: at side 5600, x = 5599 gives 5599*255/5600
      // = 254.
      for (int x = 0; x < side; ++x) line[x] = qRgb(x * 255 / side, y * 255 / side, 128);
    }
    return Encode(image, 75);
  });
}

fs::path CraftedJpeg(int side) {
  return Cached("crafted-" + std::to_string(side) + ".jpg", [side] {
    // A small real picture whose frame header (SOF0) then claims the big size.
    QImage image(48, 48, QImage::Format_RGB32);
    std::uint32_t seed = 777;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        seed = seed * 1664525u + 1013904223u;
        // Random 24-bit colours make the small picture hard to compress. The 0xFF alpha byte from
        // qRgb is not set here, and the RGB32 format ignores it.
        image.setPixel(x, y, seed >> 8);
      }
    std::string bytes = Encode(image, 90);
    const std::size_t at = bytes.find("\xFF\xC0");
    // The frame header's two size fields end at offset at+8, so the stream must reach at least
    // at+9 bytes; otherwise nothing is cached.
    if (at == std::string::npos || at + 9 > bytes.size()) return std::string();
    // In the SOF0 header, after the marker (2 bytes), the length (2) and the precision (1), the
    // height lies at at+5 and the width at at+7. For side 5600 = 0x15E0, each field becomes the
    // bytes 0x15 and 0xE0.
    for (std::size_t offset : {at + 5, at + 7}) {
      bytes[offset] = static_cast<char>((side >> 8) & 0xFF);
      bytes[offset + 1] = static_cast<char>(side & 0xFF);
    }
    return bytes;
  });
}

bool SetLongDescriptions(const fs::path& folder, std::size_t bytes) {
  const fs::path text = Cached("description-" + std::to_string(bytes) + ".txt", [bytes] {
    const std::string phrase = LocalText("对所有敌方随从造成三点伤害，然后抽一张牌。").bytes();
    std::string description = LocalText("Deal 3 damage to all enemy minions, then draw a card.#FUGE#").bytes();
    // Whole phrases are appended until the size reaches `bytes`, so the text can run past it by up
    // to one phrase and a CRLF; the reservation covers that.
    description.reserve(bytes + phrase.size() + 2);
    for (int i = 1; description.size() < bytes; ++i) {
      description += phrase;
      // A CRLF after every twentieth phrase splits the translation into lines of twenty phrases.
      if (i % 20 == 0) description += "\r\n";
    }
    return description;
  });
  if (text.empty()) return false;
  bool placed = true;
  for (const fs::path& role : RoleFolders(folder))
    for (int n = 1; n <= 16; ++n) placed = PlaceFile(text, CardFile(role, n, ".card_description")) && placed;
  return placed;
}

bool MakeTranslationsPending(const fs::path& folder, const std::vector<int>& cards) {
  const std::string separator = "#FUGE#";
  for (const fs::path& role : RoleFolders(folder)) {
    for (int n : cards) {
      const fs::path file = CardFile(role, n, ".card_description");
      // A missing file reads as empty and has no separator, so it is skipped, like a description
      // with no stored translation.
      std::string bytes = ReadAll(file);
      const auto at = bytes.find(separator);
      if (at == std::string::npos) continue;
      // Everything from the separator on is dropped, for example "Deal 3 damage#FUGE#..." becomes
      // "Deal 3 damage".
      bytes.erase(at);
      std::error_code ignored;
      fs::remove(file, ignored);  // a hard-linked file is not changed under its other names
      if (!WriteFileAtomically(file, bytes)) return false;
    }
  }
  return true;
}

bool MakeRoles(const fs::path& folder, int count) {
  // The existing roles serve as templates, so the sample must have been copied in first; with no
  // roles nothing is made.
  const std::vector<fs::path> samples = RoleFolders(folder);
  if (samples.empty()) return false;
  // The roles are built in a side folder and swapped in only at the end. If a step before the swap
  // fails, the existing Configuration is not touched.
  const fs::path made = folder / "Configuration.made";
  std::error_code error;
  fs::create_directories(made, error);
  for (int i = 0; i < count && !error; ++i) {
    // Templates are used round-robin: with 3 samples and count 5, samples 0, 1, 2, 0 and 1 give
    // roles -0001 to -0005.
    const fs::path& source = samples[static_cast<std::size_t>(i) % samples.size()];
    char number[16];
    std::snprintf(number, sizeof number, "-%04d", i + 1);
    const std::string name = source.filename().string() + number;
    const fs::path role = made / name;
    fs::create_directories(role, error);
    for (const auto& entry : fs::directory_iterator(source, error)) {
      // The role picture carries the role's name, so each copy's picture is renamed to match the
      // new folder name; every other file keeps its name.
      const bool isRolePicture = entry.path().filename() == source.filename().string() + ".jpg";
      const fs::path target = role / (isRolePicture ? fs::path(name + ".jpg") : entry.path().filename());
      if (!PlaceFile(entry.path(), target)) return false;
    }
  }
  if (error) return false;
  fs::remove_all(folder / "Configuration", error);
  fs::rename(made, folder / "Configuration", error);
  return !error;
}

fs::path CachedRoleSet(int count) {
  const fs::path set = CacheFolder() / ("roles-" + std::to_string(count));
  const fs::path done = set / "complete";
  std::error_code error;
  // The "complete" file is written last, so a set whose making was cut off lacks it and is removed
  // and built again.
  if (fs::exists(done, error)) return set;
  const fs::path partial = set.string() + ".part" + std::to_string(getpid());
  fs::remove_all(partial, error);
  fs::remove_all(set, error);
  // Each step runs only if the one before it succeeded. The set carries stored translations, so
  // its cards do not wait on translation.
  const bool made = fs::create_directories(partial, error) && MakeSampleRunFolder(partial, true) &&
                    MakeRoles(partial, count) && WriteFileAtomically(partial / "complete", std::to_string(count));
  // The set is built under a pid-suffixed name and renamed whole, so a process that finds
  // "complete" at the final path sees a finished set.
  if (made) fs::rename(partial, set, error);
  if (!made || error) {
    fs::remove_all(partial, error);
    return {};
  }
  return set;
}

fs::path LinkRoleSet(const fs::path& set, const fs::path& folder) {
  std::error_code error;
  TextList names;
  // ListSubfolders gives the roles in the program's own listing order, so "first" is the role the
  // program shows first, not the first in RoleFolders' sorted order.
  ListSubfolders(LocalText((set / "Configuration").string()), names);
  if (names.empty()) return {};
  fs::create_directories(folder / "Configuration", error);
  for (const auto& entry : fs::directory_iterator(set, error))
    if (entry.is_regular_file() && entry.path().extension() == ".jpg")
      fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing, error);
  if (error) return {};
  const std::vector<Text>& listed = names.items();
  const std::string firstName = platform::NativePath(listed.front().view());
  const fs::path first = folder / "Configuration" / firstName;
  // Only this role is copied into the run folder, so a benchmark may change it without touching
  // the shared cache.
  fs::copy(set / "Configuration" / firstName, first, error);
  for (std::size_t k = 1; k < listed.size() && !error; ++k) {
    const std::string name = platform::NativePath(listed[k].view());
    // The other roles are directory symlinks into the cached set; the loop stops at the first
    // error, and the function then returns an empty path.
    fs::create_directory_symlink(set / "Configuration" / name, folder / "Configuration" / name, error);
  }
  return error ? fs::path() : first;
}

bool MakeSampleRunFolder(const std::filesystem::path& folder, bool storedTranslations) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Copies the whole bundled sample tree; whether that works is reported by the error code alone.
  fs::copy(fs::path(CB_SAMPLE_DIR), folder, fs::copy_options::recursive, error);
  if (error) return false;
  if (!storedTranslations) return true;
  const testsupport::Glossary glossary = testsupport::ReadGlossary(testsupport::SampleGlossaryPath());
  for (const auto& entry : fs::recursive_directory_iterator(folder / "Configuration")) {
    if (entry.path().extension() != ".card_description") continue;
    // Descriptions are converted from code page 936 to UTF-8 before the glossary is applied, then
    // written back through LocalText over the same file.
    const std::string utf8 = platform::Cp936ToUtf8(ReadAll(entry.path()));
    std::ofstream(entry.path(), std::ios::binary | std::ios::trunc)
        << LocalText(WithStoredTranslation(glossary, utf8)).bytes();
  }
  return true;
}

VirtualDisplay::VirtualDisplay() {
  // Asked for the offscreen platform: no display is wanted, and an idle X
  // server beside the measurement would only be noise.
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && std::string_view(platform) == "offscreen") {
    description_ = "offscreen";
    return;
  }
  // An existing non-empty DISPLAY is used as it is, and nothing is started.
  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    description_ = std::string("DISPLAY=") + display;
    return;
  }
  // Numbers 91 to 98 are tried; a number whose socket file already exists belongs to another X
  // server and is skipped.
  for (int number = 91; number < 99 && !xvfb_; ++number) {
    if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) continue;
    const std::string name = std::string(":") + std::to_string(number);
    auto xvfb = StartQuietly("/usr/bin/Xvfb", {name, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    // If Xvfb cannot be started at all, no other number would help, so the search ends and the
    // offscreen platform is chosen below.
    if (!xvfb) break;
    // Ready once its socket exists.
    bool ready = false;
    // Polls for the socket every 10 ms for up to 2 s, and stops early if Xvfb exits.
    for (int i = 0; i < 200 && !ready; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ready = std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number));
      if (!xvfb->Running() || xvfb->Wait(std::chrono::milliseconds(0))) break;
    }
    if (!ready) {
      Stop(xvfb);
      continue;
    }
    xvfb_ = std::move(xvfb);
    // DISPLAY is set in this process's environment, so children started later inherit it.
    setenv("DISPLAY", name.c_str(), 1);
    openbox_ = StartQuietly("/usr/bin/openbox", {});
    // Without openbox the description says so, but the display is still used.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the window manager settles
    description_ = "Xvfb " + name + (openbox_ ? " + openbox" : " (no window manager)");
  }
  if (!xvfb_) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    description_ = "offscreen";
  }
}

VirtualDisplay::~VirtualDisplay() {
  // The window manager is stopped before the X server it is connected to.
  Stop(openbox_);
  Stop(xvfb_);
}

namespace {

std::vector<std::pair<std::string, std::optional<std::string>>> Changes(
    const std::vector<std::string>& environment) {
  std::vector<std::pair<std::string, std::optional<std::string>>> changes;
  for (const std::string& entry : environment) {
    const auto equals = entry.find('=');
    // "NAME=value" becomes a name and its value; an entry with no '=' keeps the whole text as the
    // name and no value.
    changes.emplace_back(entry.substr(0, equals),
                         equals == std::string::npos ? std::optional<std::string>() : entry.substr(equals + 1));
  }
  return changes;
}

// The program's own "stage" stamps, as milliseconds from the launch.
std::map<std::string, double> Stages(const std::string& output, long long launched) {
  std::map<std::string, double> stages;
  std::istringstream lines(output);
  std::string word, name;
  long long ns = 0;
  // Reads whitespace-separated words. A "stage" followed by a name and a number records that
  // stage; a number that cannot be read stops the scan.
  while (lines >> word) {
    // Worked example: a stamp 250,000,000 ns after `launched` is recorded as 250 ms. A repeated
    // name keeps the last value.
    if (word == "stage" && lines >> name >> ns) stages[name] = static_cast<double>(ns - launched) / 1e6;
  }
  return stages;
}

}  // namespace

Launch LaunchToFirstPaint(const fs::path& program, const std::vector<std::string>& environment,
                          int limitMs, int settleMs) {
  using namespace std::chrono_literals;
  ScratchFolder outputs("cb-launch");
  const auto out = outputs.path() / "stdout";
  const auto err = outputs.path() / "stderr";
  // The program reads the run folder beside it and the service it was built
  // with: no service named in this environment, no choice remembered in the
  // user's settings (its configuration folder is an empty one of its own),
  // and nothing kept from earlier runs (an empty cache folder of its own)
  // unless the caller names a cache folder (XDG_CACHE_HOME) to start with.
  std::vector<std::string> entries = {kServiceUrlVariable,
                                      "XDG_CONFIG_HOME=" + (outputs.path() / "config").string()};
  // Checks whether the caller already names a cache folder, in which case the default empty one is
  // not added.
  const bool namesCache = std::any_of(environment.begin(), environment.end(), [](const std::string& entry) {
    return entry.rfind("XDG_CACHE_HOME=", 0) == 0;
  });
  if (!namesCache) entries.push_back("XDG_CACHE_HOME=" + (outputs.path() / "cache").string());
  entries.insert(entries.end(), environment.begin(), environment.end());
  // The time is taken just before the spawn, so firstPaintMs includes starting the process.
  const long long launched = MonotonicNs();
  testsupport::ChildProcess child(program, testsupport::EnvironmentWith(Changes(entries)), program.parent_path(),
                          out, err);
  Launch launch;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  // Reads standard output again every millisecond; a child that exits early ends the loop without
  // a paint time.
  while (std::chrono::steady_clock::now() < deadline && child.Running()) {
    const std::string text = testsupport::ReadFileBytes(out);
    const auto at = text.find("first-card-paint ");
    // The stamp is used only once its line has ended, so a half-written number is never parsed.
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      // 17 is the length of "first-card-paint " with its space, so the number starts right after
      // it.
      const long long painted = std::atoll(text.c_str() + at + 17);
      launch.firstPaintMs = static_cast<double>(painted - launched) / 1e6;
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  // Settle (the window shown, the first frames flushed), then end it.
  std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  const long long terminated = MonotonicNs();
  child.Signal(SIGTERM);
  auto end = child.Wait(60s);
  // exitMs is set only for an exit within 60 s of SIGTERM; otherwise it stays -1 and the child is
  // killed.
  if (end) launch.exitMs = static_cast<double>(MonotonicNs() - terminated) / 1e6;
  const testsupport::ChildExit exit = end ? *end : child.Kill();
  // Peak memory comes from the exit record, whether the child ended by itself or was killed.
  launch.maxRssMb = static_cast<double>(exit.maxRssKb) / 1024.0;
  launch.output = testsupport::ReadFileBytes(out);
  launch.stageMs = Stages(launch.output, launched);
  if (launch.firstPaintMs < 0)
    std::fprintf(stderr, "%s: no first paint (%s)\nstdout:\n%s\nstderr:\n%s\n",
                 program.c_str(), exit.Describe().c_str(), launch.output.c_str(),
                 testsupport::ReadFileBytes(err).c_str());
  return launch;
}

std::string RunToEnd(const fs::path& program, const fs::path& workingFolder,
                     const std::vector<std::string>& environment, int limitMs) {
  ScratchFolder outputs("cb-run");
  const auto out = outputs.path() / "stdout";
  const auto err = outputs.path() / "stderr";
  testsupport::ChildProcess child(program, testsupport::EnvironmentWith(Changes(environment)), workingFolder, out, err);
  auto end = child.Wait(std::chrono::milliseconds(limitMs));
  // A child that outlives limitMs is killed, and its exit is then reported as not clean.
  const testsupport::ChildExit exit = end ? *end : child.Kill();
  if (!exit.Clean()) {
    std::fprintf(stderr, "%s: %s%s\nstderr:\n%s\n", program.c_str(), exit.Describe().c_str(),
                 end ? "" : " (killed: over its time limit)", testsupport::ReadFileBytes(err).c_str());
    return {};
  }
  return testsupport::ReadFileBytes(out);
}

StallFigures RunStallChild(bool storedTranslations, const std::function<bool(const fs::path&)>& vary,
                           const std::string& variable, int value) {
  ScratchFolder folder("cb-stall-child");
  if (folder.path().empty() || !MakeSampleRunFolder(folder.path(), storedTranslations) || !vary(folder.path())) {
    std::fprintf(stderr, "cannot make the run folder\n");
    return {};
  }
  // Runs this same executable again in a fresh process; the 1,800,000 ms limit is 30 minutes.
  const std::string output = RunToEnd(SelfPath(), folder.path(), {variable + "=" + std::to_string(value)}, 1800000);
  // The figure lines are kept out of the echo and parsed below; each figure takes the first value
  // reported and stays -1 when none was.
  PrintLinesExcept(output, {"idle-stall", "largest-stall", "largest-stall-cpu", "largest-own-stall"});
  StallFigures figures;
  if (const auto idle = ValuesOf(output, "idle-stall"); !idle.empty()) figures.idle = idle.front();
  if (const auto largest = ValuesOf(output, "largest-stall"); !largest.empty()) figures.largest = largest.front();
  if (const auto cpu = ValuesOf(output, "largest-stall-cpu"); !cpu.empty()) figures.largestCpu = cpu.front();
  if (const auto own = ValuesOf(output, "largest-own-stall"); !own.empty()) figures.largestOwn = own.front();
  return figures;
}

std::vector<double> ValuesOf(const std::string& output, const std::string& key) {
  std::vector<double> values;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    // The key must be followed by a space, so "largest-stall" does not match the line
    // "largest-stall-cpu 3.2". Text after the key that is not a number reads as 0.
    if (line.compare(0, key.size() + 1, key + " ") == 0) values.push_back(std::atof(line.c_str() + key.size() + 1));
  }
  return values;
}

void PrintLinesExcept(const std::string& output, const std::vector<std::string>& keys) {
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const bool keyed = std::any_of(keys.begin(), keys.end(), [&](const std::string& key) {
      return line.compare(0, key.size() + 1, key + " ") == 0;
    });
    if (!keyed) std::printf("%s\n", line.c_str());
  }
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  // With an even count, the two middle values are averaged: {4,1,3,2} sorts to 1,2,3,4 and gives
  // 2.5. An empty list gives -1.
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double Min(const std::vector<double>& values) {
  return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

double Max(const std::vector<double>& values) {
  return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  // Nearest rank: for p = 90 and 5 values, ceil(4.5) = 5 gives the largest. p = 0 gives rank 0,
  // which is clamped to 1, so the minimum.
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

fs::path SelfPath() {
  std::error_code error;
  // On Linux this link names the running executable; an error yields an empty path.
  return fs::read_symlink("/proc/self/exe", error);
}

}  // namespace cb::bench
