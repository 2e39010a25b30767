// A program started as a child process, for tests and benchmarks that drive
// the built card browser from outside: its own environment, its output in
// files, signals, a bounded wait and the peak memory it used.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cb::testsupport {

// How a child ended.
struct ChildExit {
  bool exited = false;  // ended by exit (status valid) rather than by a signal
  int status = -1;      // exit status when exited
  int signal = 0;       // the ending signal otherwise
  long maxRssKb = 0;    // peak resident memory, kilobytes

  bool Clean() const { return exited && status == 0; }
  std::string Describe() const;
};

// The current environment with the named variables set (value) or removed
// (no value), as "name=value" entries.
std::vector<std::string> EnvironmentWith(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes);

class ChildProcess {
 public:
  // Starts the program with the arguments in `workingFolder`, with the
  // environment given and its standard output and error written to the two
  // files. Empty (pid() < 0) when it cannot be started.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& environment,
               const std::filesystem::path& workingFolder, const std::filesystem::path& stdoutFile,
               const std::filesystem::path& stderrFile,
               const std::vector<std::string>& arguments = {});
  // A child still running is killed and reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool Running() const { return pid_ > 0 && !exit_; }
  // Sends the signal; false when the child is gone or was never started.
  bool Signal(int signal) const;
  // Waits up to `timeout` for the child to end; its exit, or empty while it
  // still runs.
  std::optional<ChildExit> Wait(std::chrono::milliseconds timeout);
  // Kills the child (SIGKILL) if it runs and reaps it.
  ChildExit Kill();

 private:
  pid_t pid_ = -1;
  std::optional<ChildExit> exit_;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);

// Puts the program into `folder` under its own name (a hard link, else a
// copy), so that it takes that folder as its run directory; the path of the
// placed program, empty on failure.
std::filesystem::path PlaceProgram(const std::filesystem::path& program,
                                   const std::filesystem::path& folder);

}  // namespace cb::testsupport
