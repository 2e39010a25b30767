#include "bench/app/bench_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/codepage/codepage.h"
#include "text/local.h"
#include "tools/translation_standin.h"

extern char** environ;

namespace cb::bench {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
    ++count;
  return count;
}

// The description with a stored translation from the glossary, line by
// line; a description that does not already hold exactly two pieces becomes
// its English text (separators taken out) and the translation of the whole.
std::string WithStoredTranslation(const standin::Glossary& glossary, const std::string& utf8) {
  const std::string separator = "#FUGE#";
  const std::size_t separators = Count(utf8, separator);
  const bool twoPieces =
      (separators == 1 && utf8.size() > utf8.find(separator) + separator.size()) ||
      (separators == 2 && utf8.size() >= separator.size() &&
       utf8.compare(utf8.size() - separator.size(), separator.size(), separator) == 0);
  if (twoPieces) return utf8;
  std::string translated;
  std::istringstream lines(utf8);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!first) translated += "\r\n";
    translated += standin::TranslateLine(glossary, line);
    first = false;
  }
  std::string english = utf8;
  for (auto at = english.find(separator); at != std::string::npos; at = english.find(separator))
    english.erase(at, separator.size());
  for (auto at = translated.find(separator); at != std::string::npos; at = translated.find(separator))
    translated.erase(at, separator.size());
  return english + separator + (translated.empty() ? std::string("-") : translated);
}

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(int pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace

bool MakeSampleRunFolder(const std::filesystem::path& folder, bool storedTranslations) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::copy(fs::path(CB_SAMPLE_DIR), folder, fs::copy_options::recursive, error);
  if (error) return false;
  if (!storedTranslations) return true;
  const standin::Glossary glossary = standin::ReadGlossary(CB_STANDIN_GLOSSARY);
  for (const auto& entry : fs::recursive_directory_iterator(folder / "Configuration")) {
    if (entry.path().extension() != ".card_description") continue;
    const std::string utf8 = platform::Cp936ToUtf8(ReadAll(entry.path()));
    std::ofstream(entry.path(), std::ios::binary | std::ios::trunc)
        << LocalText(WithStoredTranslation(glossary, utf8)).bytes();
  }
  return true;
}

ScratchFolder::ScratchFolder(const std::string& prefix) {
  std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(name.data())) path_ = name;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

VirtualDisplay::VirtualDisplay() {
  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    description_ = std::string("DISPLAY=") + display;
    return;
  }
  for (int number = 91; number < 99 && xvfb_ < 0; ++number) {
    if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) continue;
    const std::string name = std::string(":") + std::to_string(number);
    const pid_t xvfb = Spawn({"Xvfb", name, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    if (xvfb <= 0) break;
    // Ready once its socket exists.
    bool ready = false;
    for (int i = 0; i < 200 && !ready; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ready = std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number));
      if (waitpid(xvfb, nullptr, WNOHANG) == xvfb) break;
    }
    if (!ready) {
      Stop(xvfb);
      continue;
    }
    xvfb_ = xvfb;
    setenv("DISPLAY", name.c_str(), 1);
    openbox_ = Spawn({"openbox"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the window manager settles
    description_ = "Xvfb " + name + (openbox_ > 0 ? " + openbox" : " (no window manager)");
  }
  if (xvfb_ < 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    description_ = "offscreen";
  }
}

VirtualDisplay::~VirtualDisplay() {
  Stop(openbox_);
  Stop(xvfb_);
}

}  // namespace cb::bench
