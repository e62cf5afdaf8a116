#include "nodelist/unzip_member.h"

#include <array>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fido::nodelist {

namespace {

constexpr int kUnzipNoMatch = 11;  // unzip's exit code when no member matched

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { Reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

constexpr int kNotStarted = -1;
constexpr int kKilled = -2;
constexpr int kReapedElsewhere = -3;  // a SIGCHLD handler of the program took the status

struct RunResult {
  int exitCode = kNotStarted;
  std::string output;
  bool tooLarge = false;
};

int WaitForChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return errno == ECHILD ? kReapedElsewhere : kKilled;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : kKilled;
}

// Reads the child's output up to maxSize; beyond it the pipe is closed, which ends unzip.
void ReadOutput(FileDescriptor& pipeOut, std::size_t maxSize, RunResult& result) {
  std::array<char, 65536> buffer;
  while (true) {
    ssize_t n = read(pipeOut.Get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (result.output.size() + static_cast<std::size_t>(n) > maxSize) {
      result.tooLarge = true;
      break;
    }
    result.output.append(buffer.data(), static_cast<std::size_t>(n));
  }
  pipeOut.Reset();
}

RunResult RunUnzip(std::vector<std::string> arguments, std::size_t maxSize) {
  RunResult result;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  FileDescriptor pipeOut(fds[0]);
  FileDescriptor pipeIn(fds[1]);
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.Get(), pipeIn.Get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], actions.Get(), nullptr, argv.data(), environ) != 0) return result;
  pipeIn.Reset();
  ReadOutput(pipeOut, maxSize, result);
  result.exitCode = WaitForChild(pid);
  return result;
}

}  // namespace

std::optional<std::string> UnzipMember(const std::filesystem::path& archive, std::string_view base,
                                       std::size_t maxSize) {
  // An absolute path cannot be taken for an option; -C matches member names in any case.
  std::error_code ec;
  std::string path = std::filesystem::absolute(archive, ec).string();
  if (ec) return std::nullopt;
  RunResult run = RunUnzip({"unzip", "-p", "-C", path, std::string(base) + ".*"}, maxSize);
  if (run.exitCode == kUnzipNoMatch) run = RunUnzip({"unzip", "-p", path}, maxSize);
  // Exit codes 0 and 1 (warnings) deliver the member; the list's own check value catches the
  // rest when the status went to someone else.
  bool delivered = run.exitCode == 0 || run.exitCode == 1 || run.exitCode == kReapedElsewhere;
  if (run.tooLarge || !delivered || run.output.empty()) return std::nullopt;
  return std::move(run.output);
}

}  // namespace fido::nodelist
