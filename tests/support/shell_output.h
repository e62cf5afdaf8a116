// What a shell command line writes to its standard output (empty when it cannot run), for tests
// that drive a program such as tmux by its command line.
#pragma once

#include <cstdio>
#include <string>

inline std::string ShellOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}
