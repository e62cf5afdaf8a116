#include "pm/start_app.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

#include "text/tokens.h"

extern char** environ;

namespace {

// Children whose waiter thread could not be made; reaped at the next start.
std::mutex unreapedMutex;
std::vector<pid_t> unreaped;

void ReapLeftovers() {
  std::lock_guard lock(unreapedMutex);
  std::erase_if(unreaped, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Waits for the child in a thread of its own: waitpid for one pid never takes the status of a
// child that another part of the process waits for, as a SIGCHLD handler or waitpid(-1) would.
void ReapWhenEnded(pid_t pid) {
  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }).detach();
  } catch (const std::system_error&) {
    std::lock_guard lock(unreapedMutex);
    unreaped.push_back(pid);
  }
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child gets a clean signal state: nothing blocked, nothing ignored (SIGPIPE!).
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawnattr_t* Attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* Actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

}  // namespace

std::vector<std::string> PmSplitParameters(const std::string& parameters) {
  return text::SplitWords(parameters, text::kBlanks);
}

std::vector<std::string> PmCurrentEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) environment.emplace_back(*entry);
  return environment;
}

int PmStartProgram(const std::string& program, const std::string& parameters,
                   const std::vector<std::string>& environment) {
  ReapLeftovers();
  std::vector<std::string> arguments{program};
  for (std::string& word : PmSplitParameters(parameters)) arguments.push_back(std::move(word));
  std::vector<std::string> variables = environment;
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(variables);
  SpawnSetup setup;
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), setup.Actions(), setup.Attributes(), argv.data(), envp.data());
  if (rc != 0) return -rc;
  ReapWhenEnded(pid);
  return static_cast<int>(pid);
}
