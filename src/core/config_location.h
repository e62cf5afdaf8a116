// Where orvex.cfg and orvex.ini are. The configuration in use is, first found:
//   1. the file named with --config FILE (used even when it does not exist: its keys then take
//      their defaults, and ConfigProblem() says why);
//   2. orvex.cfg in the current directory;
//   3. orvex.cfg in $XDG_CONFIG_HOME/orvex/ ($HOME/.config/orvex/ when the variable is unset).
// The search runs again at every request, since the current directory may change between two
// requests. Relative paths written in the file are taken relative to the file's directory.
// The profile orvex.ini goes beside the configuration in use, or into $XDG_STATE_HOME/orvex/
// ($HOME/.local/state/orvex/) when that directory is not writable or no configuration exists.
// Any thread.
#pragma once

#include <string>

namespace settings {

// The options before the first word that is not one: --config FILE (or --config=FILE),
// --version and --help. Both programs take them the same way.
struct ProgramOptions {
  std::string configFile;  // "" when not given
  bool version = false;
  bool help = false;
  bool tty = false;      // --tty: the console in the terminal (orvex and orvex-tty only)
  int firstOperand = 1;  // index in argv of the first argument after the options
  std::string error;     // an unknown option, or --config without a file
};
ProgramOptions ParseProgramOptions(int argc, char** argv);

// The file named with --config for the rest of the run; "" returns to the search. A run's
// --config is already taken before static objects are built, so they read the named file.
void UseConfigFile(const std::string& file);

// The configuration in use, or "" when none of the places holds one.
std::string FindConfigFile();
// The file requests read: FindConfigFile(), or plain "orvex.cfg" when none is found (every key
// then takes its default, as for a missing file).
std::string ConfigFile();
// $XDG_CONFIG_HOME/orvex (or $HOME/.config/orvex): where a user's orvex.cfg goes.
std::string UserConfigDirectory();
// $XDG_STATE_HOME/orvex (or $HOME/.local/state/orvex).
std::string UserStateDirectory();

// A path as written in the configuration file configFile: an absolute path, a backslash path
// of the old form ("\rescan.01", "\PIPE\NAME") and "" stay as they are; a relative one is taken
// relative to the file's directory.
std::string PathFromConfig(const std::string& value, const std::string& configFile);

// The profile orvex.ini of this run (see above); the state directory is made when needed.
std::string ProfileFile();

// What keeps the configuration from being read, for a status line or standard error, or "":
// the named file cannot be read, or no orvex.cfg exists in any of the places.
std::string ConfigProblem();

}  // namespace settings
