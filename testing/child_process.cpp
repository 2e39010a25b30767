#include "testing/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace cb::testsupport {

std::string ChildExit::Describe() const {
  std::ostringstream out;
  if (exited) {
    out << "exited with status " << status;
  } else {
    out << "ended by signal " << signal << " (" << strsignal(signal) << ")";
  }
  return out.str();
}

std::vector<std::string> EnvironmentWith(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    const std::string line = *entry;
    const std::string name = line.substr(0, line.find('='));
    bool changed = false;
    for (const auto& change : changes) changed = changed || change.first == name;
    if (!changed) result.push_back(line);
  }
  for (const auto& [name, value] : changes) {
    if (value) result.push_back(name + "=" + *value);
  }
  return result;
}

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& environment,
                           const std::filesystem::path& workingFolder,
                           const std::filesystem::path& stdoutFile,
                           const std::filesystem::path& stderrFile,
                           const std::vector<std::string>& arguments) {
  // Everything the child needs is made before the fork: between fork and
  // exec only async-signal-safe calls may run.
  std::vector<char*> env;
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  const std::string path = program.string();
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The constructor returns once the child has opened its files and been
  // replaced by the program (as posix_spawn does), so callers never read
  // output files an earlier run left: a close-on-exec pipe reports the exec,
  // or carries the errno of the step that failed.
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    auto fail = [&ready] {
      const int error = errno;
      [[maybe_unused]] const ssize_t written = write(ready[1], &error, sizeof error);
      _exit(127);
    };
    // A test that dies (a sanitizer's halt, a crash) must not leave its
    // program running behind it: the child goes with its parent.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, STDIN_FILENO) < 0 ||
        dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ||
        chdir(workingFolder.c_str()) != 0) {
      fail();
    }
    execve(path.c_str(), argv.data(), env.data());
    fail();
  }
  close(ready[1]);
  if (pid < 0) {
    close(ready[0]);
    return;
  }
  int error = 0;
  ssize_t got;
  do {
    got = read(ready[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(ready[0]);
  if (got > 0) {  // it never became the program: reap it, and say so
    waitpid(pid, nullptr, 0);
    return;
  }
  pid_ = pid;
}

ChildProcess::~ChildProcess() {
  if (Running()) Kill();
}

bool ChildProcess::Signal(int signal) const { return Running() && kill(pid_, signal) == 0; }

std::optional<ChildExit> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (exit_ || pid_ <= 0) return exit_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Quick to see a short child end; a long one is looked at seldom, so that
  // a measured child does not share the processor with its watcher.
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      ChildExit result;
      result.exited = WIFEXITED(status);
      result.status = result.exited ? WEXITSTATUS(status) : -1;
      result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      result.maxRssKb = usage.ru_maxrss;
      exit_ = result;
      return exit_;
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

ChildExit ChildProcess::Kill() {
  if (Running()) kill(pid_, SIGKILL);
  auto result = Wait(std::chrono::seconds(30));
  return result.value_or(ChildExit{});
}

std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::filesystem::path PlaceProgram(const std::filesystem::path& program,
                                   const std::filesystem::path& folder) {
  const auto placed = folder / program.filename();
  std::error_code error;
  std::filesystem::create_hard_link(program, placed, error);
  if (error) {
    error.clear();
    std::filesystem::copy_file(program, placed, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) return {};
    std::filesystem::permissions(placed, std::filesystem::perms::owner_all, error);
  }
  return placed;
}

}  // namespace cb::testsupport
