#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/config_location.h"
#include "shell/orvex.h"

// One main routine, two programs: orvex links the desktop back end of the window system,
// orvex-tty (ORVEX_TTY_PROGRAM) the terminal one. The terminal console is a program of its own
// rather than a back end orvex loads at run time: a server without X installs it without Qt or
// any X library, and the two builds of the same libraries never meet across a loader boundary.
namespace {

#ifdef ORVEX_TTY_PROGRAM
constexpr const char* kProgram = "orvex-tty";
constexpr const char* kUsage =
    "usage: orvex-tty [--tty] [--config FILE]\n"
    "       orvex-tty --version\n"
    "The operator's console of a FidoNet node that runs binkd, in the terminal (orvex --tty\n"
    "starts it; --tty is accepted and changes nothing). Without --config, orvex.cfg is taken\n"
    "from the current directory, then from ~/.config/orvex/ (see orvex(1), orvex.cfg(5)).\n";
#else
constexpr const char* kProgram = "orvex";
constexpr const char* kUsage =
    "usage: orvex [--tty] [--config FILE]\n"
    "       orvex [--tty] --version\n"
    "The operator's console of a FidoNet node that runs binkd: in a window of the desktop when\n"
    "DISPLAY or WAYLAND_DISPLAY is set, else (and with --tty) in the terminal, where orvex-tty\n"
    "runs it. Without --config, orvex.cfg is taken from the current directory, then from\n"
    "~/.config/orvex/ (see orvex(1), orvex.cfg(5)).\n";

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// Runs the terminal console, orvex-tty from this program's own directory (from PATH when that
// cannot be known), with the same arguments but --tty; returns only when it cannot be started,
// with the exit status.
int ExecTerminalConsole(int argc, char** argv) {
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string program = "orvex-tty";
  if (length > 0) {
    std::string path(self, static_cast<size_t>(length));
    std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos) program = path.substr(0, slash + 1) + program;
  }
  std::vector<char*> arguments{program.data()};
  // --tty goes where it is an option, not where it is the file --config names.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
      arguments.push_back(argv[i++]);
    } else if (std::strcmp(argv[i], "--tty") == 0) {
      continue;
    }
    arguments.push_back(argv[i]);
  }
  arguments.push_back(nullptr);
  execvp(program.c_str(), arguments.data());
  int error = errno;
  if (error == ENOENT) {
    std::fprintf(stderr,
                 "orvex: the terminal console is not installed (%s is missing): install the package "
                 "orvex-tty, or start orvex on a desktop (DISPLAY or WAYLAND_DISPLAY set)\n",
                 program.c_str());
  } else {
    std::fprintf(stderr, "orvex: cannot start the terminal console %s: %s\n", program.c_str(), std::strerror(error));
  }
  return 2;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // --config is already in force: the static objects read the named file.
  settings::ProgramOptions options = settings::ParseProgramOptions(argc, argv);
  if (!options.error.empty() || options.firstOperand < argc) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, !options.error.empty() ? options.error.c_str() : "takes no operands",
                 kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
#ifndef ORVEX_TTY_PROGRAM
  // The terminal console answers from here on, --version too: it names the program that runs.
  if (options.tty || (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY"))) return ExecTerminalConsole(argc, argv);
#endif
  if (options.version) {
    std::printf("%s %s\n", kProgram, ORVEX_VERSION);
    return 0;
  }
#ifdef ORVEX_TTY_PROGRAM
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "orvex-tty: standard input and output must be a terminal\n");
    return 2;
  }
#endif
  Main application(argc, argv);
  application.Run();
  return 0;
}
