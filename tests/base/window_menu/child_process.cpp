/*
 * Starts a program with fork and execve, reads its output line by line against a deadline, and
 * reaps it. A positive pid_ means a child not yet reaped; Wait and Stop both reset it to -1, so a
 * later call does nothing. Bytes read beyond a newline stay in pending_ for the next ReadLine.
 * RunToEnd joins these steps: it drains the output first and then waits, so a full pipe cannot
 * block the child.
 */
#include "child_process.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    // The "=" is part of the comparison: a change "PATH=/x" drops the inherited "PATH=/bin" but
    // keeps "PATHEXT=a".
    bool replaced =
        std::any_of(changes.begin(), changes.end(), [&](const std::string& c) { return c.rfind(name + "=", 0) == 0; });
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), changes.begin(), changes.end());
  return env;
}

// The pointers lead into the strings, so texts must stay alive and unchanged until execve. The
// closing null ends the array for it.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
  // Everything that allocates happens before the fork, since the child may not allocate.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = MergedEnvironment(options.env);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  int pipeFds[2] = {-1, -1};
  if (options.readOutput && pipe2(pipeFds, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec.
    if (options.readOutput) dup2(pipeFds[1], STDOUT_FILENO);
    // dup2 of 3 onto itself would leave a close-on-exec flag set, so here the flag is cleared
    // directly.
    if (options.handOverFd == 3) fcntl(3, F_SETFD, 0);
    else if (options.handOverFd >= 0) dup2(options.handOverFd, 3);
    // The parent sees a failed chdir as exit code 126 and a failed execve as 127; Started is true
    // in both cases.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  if (options.readOutput) {
    // While the parent held this end open, read would never report the end of the output.
    close(pipeFds[1]);
    output_ = pipeFds[0];
  }
}

ChildProcess::~ChildProcess() {
  Stop();
  if (output_ >= 0) close(output_);
}

bool ChildProcess::ReadLine(std::string* line, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (std::size_t end = pending_.find('\n'); end != std::string::npos) {
      *line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    // Computed anew in each round, so output arriving in small pieces does not extend the timeout.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (output_ < 0 || left.count() <= 0) return false;
    pollfd fd{output_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[512];
    ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) {
      // At the end of the output an unfinished last line is still handed out once; the next call
      // returns false.
      if (pending_.empty()) return false;
      *line = std::exchange(pending_, {});
      return true;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid_, &status, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      Stop();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // polling a process, not the GUI
  }
  // Once reaped, the number may belong to another process, so Stop must not signal it.
  pid_ = -1;
  return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 300 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // After 300 polls of 10 ms, about 3 s, SIGKILL follows. If the loop already reaped the child,
  // waitpid answers -1 here, not 0.
  if (waitpid(pid_, &status, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

RunResult RunToEnd(const std::vector<std::string>& argv, const ChildProcess::Options& options,
                   std::chrono::milliseconds timeout) {
  ChildProcess::Options withOutput = options;
  withOutput.readOutput = true;
  ChildProcess child(argv, withOutput);
  RunResult result;
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (child.ReadLine(
      &line, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())))
    result.lines.push_back(line);
  // The lines and the exit share one deadline; the extra 100 ms let a child that has just closed
  // its output finish.
  result.exitCode =
      child.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()) +
                 std::chrono::milliseconds(100));
  return result;
}
