// Programs the end-to-end test starts: each in a process group of its own, its output in a file,
// stopped by its process id when the object goes away (SIGTERM, then SIGKILL to what is left of
// its group), so no path out of a test leaves one running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

struct ChildOptions {
  std::filesystem::path directory;  // working directory; empty: the test's
  std::vector<std::string> env;     // NAME=value entries added to (or replacing) the test's own
  std::filesystem::path output;     // stdout and stderr appended here; empty: /dev/null
  int handOverFd = -1;              // becomes the child's descriptor 3 (Xvfb -displayfd 3)
};

class Child {
 public:
  Child(const std::vector<std::string>& argv, const ChildOptions& options);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  bool Started() const { return pid_ > 0; }
  // Whether the process has ended (it stays unreaped until Stop, so its id is not reused).
  bool Ended() const;
  // SIGTERM, up to `grace` for the process to end, then SIGKILL to its group; reaps it.
  void Stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

 private:
  pid_t pid_ = -1;
};

struct RunResult {
  int exitCode = -1;  // -1 when it did not end in time or could not start
  std::string out;    // stdout
};

// Runs a program to its end, at most `limit`, with its stdout captured (stderr is dropped).
RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              std::chrono::milliseconds limit = std::chrono::seconds(20));

// The program's full path from PATH and the system directories; empty when it is not there.
std::string FindProgram(const std::string& name);

// Polls the condition every 50 ms until it holds (true) or the time is up (false).
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace e2e
