// Child processes for the tests that need a real X server: started directly (no shell), with
// their own environment and directory, their output read through a pipe; stopped and reaped
// when the object goes away.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> env;  // "NAME=value" added to (or replacing in) our environment
    std::string directory;         // empty: ours
    bool readOutput = false;       // stdout through a pipe
    int handOverFd = -1;           // becomes the child's fd 3
  };
  ChildProcess(const std::vector<std::string>& argv, const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // One line of output without its newline; false at the end or when the time is up.
  bool ReadLine(std::string* line, std::chrono::milliseconds timeout);
  // Waits for the end; the exit code, or -1 when it had to be killed after the timeout.
  int Wait(std::chrono::milliseconds timeout);

 private:
  void Stop();
  pid_t pid_ = -1;
  int output_ = -1;
  std::string pending_;
};

// Runs a program to its end; its exit code and output.
struct RunResult {
  int exitCode = -1;
  std::vector<std::string> lines;
};
RunResult RunToEnd(const std::vector<std::string>& argv, const ChildProcess::Options& options,
                   std::chrono::milliseconds timeout);
