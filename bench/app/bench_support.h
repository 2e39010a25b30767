// What the whole-program benchmarks share: a run folder made from the
// bundled sample data and a virtual display.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "bench/app/monotonic_clock.h"

namespace cb::bench {

// Copies the sample data (Configuration and the frame picture) into
// `folder`. With storedTranslations every description that does not hold
// exactly one "#FUGE#"-separated translation gets one from the stand-in's
// glossary, so that no card needs the network.
bool MakeSampleRunFolder(const std::filesystem::path& folder, bool storedTranslations);

// A temporary folder removed with its content.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix);
  ~ScratchFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// An X display for the programs: with DISPLAY already set, that one;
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
  int xvfb_ = -1;
  int openbox_ = -1;
  std::string description_;
};

}  // namespace cb::bench
