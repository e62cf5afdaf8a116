/*
 * Settles which orvex.cfg a run uses, and from that where the profile goes and what relative paths
 * mean. A file named with --config sits in one string behind a mutex: TakeConfigArgument fills it
 * before static objects are built, and UseConfigFile may change it later. FindConfigFile asks that
 * string first and then the disk, caching nothing, and the profile and problem lookups build on
 * its answer. ConfigFile still gives a name when the search finds nothing, and ConfigProblem
 * supplies the words for the operator.
 */
#include "core/config_location.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/settings.h"

namespace settings {

namespace {

// Guards the string in ExplicitFile(). std::mutex has a constexpr constructor, so it can be locked
// before dynamic initialisation begins.
std::mutex explicitMutex;

// Function-local, so that it exists before the arguments are taken during static initialisation.
std::string& ExplicitFile() {
  static std::string file;
  return file;
}

std::string ExplicitConfigFile() {
  // The copy is made under the lock, so callers hold no reference that UseConfigFile could change
  // under them.
  std::lock_guard lock(explicitMutex);
  return ExplicitFile();
}

bool IsFile(const std::string& path) {
  std::error_code error;
  // An error, such as a directory that may not be searched, counts as no file, and the search goes
  // on.
  return std::filesystem::is_regular_file(path, error);
}

// $variable/orvex, or $HOME/fallback/orvex; a relative value does not count (XDG base directories).
std::string BaseDirectory(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return std::string(value) + "/orvex";
  const char* home = std::getenv("HOME");
  // With HOME unset too, the fallback ".config" gives "/.config/orvex".
  return std::string(home != nullptr ? home : "") + "/" + fallback + "/orvex";
}

std::string DirectoryOf(const std::string& file) {
  std::string::size_type slash = file.rfind('/');
  // "orvex.cfg" gives "", "/orvex.cfg" gives "/" and "/etc/orvex/orvex.cfg" gives "/etc/orvex".
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// theOutbound reads the configuration while static objects are built, before main() sees the
// arguments; glibc hands the arguments to initialisers, so --config is taken here first.
__attribute__((constructor(101))) void TakeConfigArgument(int argc, char** argv, char**) {
  if (argv == nullptr) return;
  ProgramOptions options = ParseProgramOptions(argc, argv);
  if (!options.configFile.empty()) UseConfigFile(options.configFile);
}

}  // namespace

ProgramOptions ParseProgramOptions(int argc, char** argv) {
  ProgramOptions options;
  int index = 1;
  for (; index < argc && argv[index] != nullptr; ++index) {
    std::string word = argv[index];
    // A lone "-" is an operand and ends the options like a plain word.
    if (word.size() < 2 || word[0] != '-') break;
    if (word == "--") {
      ++index;
      break;
    }
    if (word == "--version") {
      options.version = true;
    } else if (word == "--help" || word == "-h") {
      options.help = true;
    } else if (word == "--tty") {
      options.tty = true;
    } else if (word == "--config" && index + 1 < argc && argv[index + 1] != nullptr && argv[index + 1][0] != '\0') {
      // The next word is taken whatever it looks like: "--config --tty" names a file called --tty.
      options.configFile = argv[++index];
    } else if (word.starts_with("--config=") && word.size() > 9) {
      options.configFile = word.substr(9);
    } else if (word == "--config" || word == "--config=") {
      options.error = "--config needs a file";
      break;
    } else {
      options.error = "unknown option " + word;
      break;
    }
  }
  // After an error this is the index of the option that caused it, not of an operand.
  options.firstOperand = index;
  return options;
}

void UseConfigFile(const std::string& file) {
  std::error_code error;
  // Taken at once against the directory the run started in: a later change of directory must not
  // move it.
  std::filesystem::path absolute = file.empty() ? std::filesystem::path() : std::filesystem::absolute(file, error);
  std::lock_guard lock(explicitMutex);
  // When the absolute path can't be worked out, the name stays as typed.
  ExplicitFile() = error ? file : absolute.string();
}

std::string UserConfigDirectory() { return BaseDirectory("XDG_CONFIG_HOME", ".config"); }
std::string UserStateDirectory() { return BaseDirectory("XDG_STATE_HOME", ".local/state"); }

std::string FindConfigFile() {
  std::string named = ExplicitConfigFile();
  if (!named.empty()) return named;
  if (IsFile(kConfigFile)) return kConfigFile;
  std::string user = UserConfigDirectory() + "/" + kConfigFile;
  if (IsFile(user)) return user;
  return "";
}

std::string ConfigFile() {
  std::string found = FindConfigFile();
  return found.empty() ? kConfigFile : found;
}

std::string PathFromConfig(const std::string& value, const std::string& configFile) {
  if (value.empty() || value[0] == '/' || value[0] == '\\') return value;
  std::string directory = DirectoryOf(configFile);
  if (directory.empty()) return value;
  // The root is set apart so that "outb" becomes "/outb" and not "//outb".
  return directory == "/" ? "/" + value : directory + "/" + value;
}

std::string ProfileFile() {
  constexpr const char* kProfile = "orvex.ini";
  std::string config = FindConfigFile();
  if (!config.empty()) {
    std::string directory = DirectoryOf(config);
    // An empty directory means the configuration goes by a bare name, so the current directory is
    // tested.
    if (::access(directory.empty() ? "." : directory.c_str(), W_OK) == 0) {
      return directory.empty() ? kProfile : PathFromConfig(kProfile, config);
    }
  }
  std::string state = UserStateDirectory();
  std::error_code error;
  // True only when the directory was made just now: one that already existed keeps its
  // permissions.
  if (std::filesystem::create_directories(state, error)) {
    std::filesystem::permissions(state, std::filesystem::perms::owner_all, error);
  }
  return state + "/" + kProfile;
}

std::string ConfigProblem() {
  std::string named = ExplicitConfigFile();
  if (!named.empty()) {
    if (::access(named.c_str(), R_OK) != 0) return "Can't read " + named + ": " + std::strerror(errno);
    return "";
  }
  if (!FindConfigFile().empty()) return "";
  return std::string("No ") + kConfigFile + " here or in " + UserConfigDirectory() + ": make one with orvexctl init";
}

}  // namespace settings
