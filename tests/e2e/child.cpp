/*
 * Starts programs with posix_spawn and makes sure they and their process groups are gone
 * afterwards. Child and Run both fill a SpawnSetup with file actions, spawn through it, and finish
 * with KillAndReap. A process is left unreaped until then, because its id also names the group
 * that gets the last SIGKILL. Child keeps the id between calls, while Run reads the output through
 * a pipe under a time limit and cleans up before it returns.
 */
#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace e2e {

namespace {

// The test's environment with the given entries added or replaced.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    // The equals sign stays in the name, so an extra "PATH=/x" replaces PATH but leaves an entry
    // such as "PATHS=/y" alone.
    std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& e : extra) replaced = replaced || e.starts_with(name);
    if (!replaced) env.push_back(text);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers lead into the strings of texts, which must outlive them and stay unchanged. The
// closing null is how the spawn call finds the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Everything a spawn needs, released in one place.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Blocked and ignored signals are inherited across a spawn. Clearing the mask and restoring
    // the defaults lets SIGTERM work whatever the test process has set.
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    // A group of its own: whatever the program forks is stopped with it.
    posix_spawnattr_setpgroup(&attributes_, 0);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* Actions() { return &actions_; }
  pid_t Spawn(std::vector<std::string> argv, const std::vector<std::string>& env) {
    std::vector<std::string> environment = Environment(env);
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> envp = Pointers(environment);
    pid_t pid = -1;
    // The error comes back as the result, and pid is not to be relied on then, so failure is
    // reported as -1.
    if (posix_spawnp(&pid, args[0], &actions_, &attributes_, args.data(), envp.data()) != 0) return -1;
    return pid;
  }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

// WNOWAIT leaves the process to be reaped later. With WNOHANG the call also returns 0 when nothing
// has ended yet, so info starts zeroed and its si_pid decides.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Kills what is left of the group, then reaps the leader. The group id is still the unreaped
// leader's, so no other process can be hit.
int KillAndReap(pid_t pid) {
  kill(-pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const ChildOptions& options) {
  SpawnSetup setup;
  std::string output = options.output.empty() ? "/dev/null" : options.output.string();
  posix_spawn_file_actions_addopen(setup.Actions(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(setup.Actions(), 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Must follow the opening of descriptor 1, since the actions run in the order they are added and
  // this one copies it.
  posix_spawn_file_actions_adddup2(setup.Actions(), 1, 2);
  if (options.handOverFd >= 0) posix_spawn_file_actions_adddup2(setup.Actions(), options.handOverFd, 3);
  std::string directory = options.directory.string();
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(setup.Actions(), directory.c_str());
  pid_ = setup.Spawn(argv, options.env);
}

Child::~Child() { Stop(); }

bool Child::Ended() const { return pid_ <= 0 || HasEnded(pid_); }

void Child::Stop(std::chrono::milliseconds grace) {
  // Makes a second Stop harmless. It also keeps -1 away from kill, where it would signal every
  // process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  WaitFor([&] { return HasEnded(pid_); }, grace);
  KillAndReap(pid_);
  pid_ = -1;
}

RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              std::chrono::milliseconds limit) {
  RunResult result;
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child. Its copy on descriptor 1 stays open
  // because dup2 does not carry the flag over.
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  pid_t pid;
  {
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(setup.Actions(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(setup.Actions(), fds[1], 1);
    // xdotool reports windows that vanish while it searches; that is no answer.
    posix_spawn_file_actions_addopen(setup.Actions(), 2, "/dev/null", O_WRONLY, 0);
    pid = setup.Spawn(argv, env);
  }
  // While this process holds a write end, read would not report the end of the output.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return result;
  }
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{fds[0], POLLIN, 0};
    // A timeout or an interrupted wait goes back to the top, where the time left is worked out
    // again.
    if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // the program closed its output
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  // Closing the output is not yet exiting, so the program gets a tenth of the limit, at least 200
  // ms: 2 s for a limit of 20 s.
  bool ended = WaitFor([&] { return HasEnded(pid); }, std::max(limit / 10, std::chrono::milliseconds(200)));
  int status = KillAndReap(pid);
  // A program that had to be killed or died by a signal keeps the exit code -1.
  if (ended && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

std::string FindProgram(const std::string& name) {
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  path += ":/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start) + "/" + name;
    // Empty entries are skipped, such as the one in front of the added directories when PATH is
    // unset.
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace e2e
