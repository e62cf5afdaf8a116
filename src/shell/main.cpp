#include <cstdio>

#include "core/config_location.h"
#include "shell/orvex.h"

namespace {

constexpr const char* kUsage =
    "usage: orvex [--config FILE]\n"
    "       orvex --version\n"
    "The operator's console of a FidoNet node that runs binkd. Without --config, orvex.cfg is\n"
    "taken from the current directory, then from ~/.config/orvex/ (see orvex(1), orvex.cfg(5)).\n";

}  // namespace

int main(int argc, char** argv) {
  // --config is already in force: the static objects read the named file.
  settings::ProgramOptions options = settings::ParseProgramOptions(argc, argv);
  if (!options.error.empty() || options.firstOperand < argc) {
    std::fprintf(stderr, "orvex: %s\n%s", !options.error.empty() ? options.error.c_str() : "takes no operands", kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("orvex %s\n", ORVEX_VERSION);
    return 0;
  }
  Main application(argc, argv);
  application.Run();
  return 0;
}
