/*
 * Starts this test binary again in a chosen directory and turns what the child leaves there into a
 * ChildRun. The environment tells the child its role, the gtest filter picks its one test, and
 * child.report and child.log carry the results back. They are read after the child has been
 * reaped.
 */
#include "child_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kChildVariable = "ORVEX_BAD_INPUT_CHILD";
constexpr const char* kLookupVariable = "ORVEX_BAD_INPUT_LOOKUP";

std::vector<std::string> ChildEnvironment(const std::string& lookup) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    // Inherited copies of both variables are dropped first, so a stale lookup cannot reach a child
    // that was given none.
    if (!text.starts_with(kChildVariable) && !text.starts_with(kLookupVariable)) environment.push_back(text);
  }
  environment.push_back(std::string(kChildVariable) + "=1");
  if (!lookup.empty()) environment.push_back(std::string(kLookupVariable) + "=" + lookup);
  return environment;
}

// Waits for the child with a deadline: a hang is killed and reported, never waited out.
bool WaitFor(pid_t pid, int watchdogMs, int& status) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool ended = true;
  if (pidfd >= 0) {
    // A pidfd becomes readable when its process ends, which gives the wait a timeout that waitpid
    // lacks.
    pollfd exited{pidfd, POLLIN, 0};
    ended = poll(&exited, 1, watchdogMs) == 1;
    close(pidfd);
  }
  if (!ended) kill(pid, SIGKILL);
  // A killed child is reaped here too; the result is still false because ended is.
  return waitpid(pid, &status, 0) == pid && ended;
}

std::map<std::string, std::string> ReadReport(const TempDir& dir) {
  std::map<std::string, std::string> report;
  std::ifstream in(dir / "child.report");
  for (std::string line; std::getline(in, line);) {
    // The first '=' splits the line, so a value may itself contain one.
    std::size_t equals = line.find('=');
    if (equals != std::string::npos) report[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return report;
}

}  // namespace

ChildRun RunChild(const TempDir& dir, const std::string& lookup, int watchdogMs) {
  std::vector<std::string> environment = ChildEnvironment(lookup);
  std::vector<char*> envp;
  // envp points into these strings, so environment must stay unchanged until the spawn.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // The link is resolved to a full path, which still holds after the child changes directory.
  std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=BadInputChild.*";
  char* argv[] = {program.data(), filter.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order added: the directory change must precede the open of the
  // relative name child.log.
  posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
  // The child's test output stays beside its report, to be shown when a row fails.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "child.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ChildRun run;
  if (spawned != 0) return run;
  int status = 0;
  run.ended = WaitFor(pid, watchdogMs, status);
  // The exit status has meaning only after a normal exit, not after a signal.
  run.exitedWell = run.ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.report = ReadReport(dir);
  run.log = dir.Read("child.log");
  return run;
}

bool IsChild() { return std::getenv(kChildVariable) != nullptr; }

const char* ChildLookup() { return std::getenv(kLookupVariable); }
