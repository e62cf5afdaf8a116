// The test mains keep the user's own configuration out of the run: ORVEX_TEST_HOME,
// XDG_CONFIG_HOME and XDG_STATE_HOME point into home, unless a run that started this one has
// set them already. A run started inside tmux forgets that tmux, so no test lists or switches
// the user's own windows; the tests of tmux start servers of their own.
#pragma once

#include <cstdlib>

#include "support/temp_dir.h"

inline void KeepTheUsersConfigurationOut(const TempDir& home) {
  unsetenv("TMUX");
  if (std::getenv("ORVEX_TEST_HOME") != nullptr) return;
  setenv("ORVEX_TEST_HOME", home.Path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
}
