// Which back end of the window-system layer the test program runs on. A test whose promise is
// about pixels of proportional fonts skips itself on the terminal, where every glyph is one
// cell of 8 by 16 pixels, and says so.
#pragma once

#include <string>
#include <vector>

#include "pm/types.h"

bool TestsRunOnTerminal();
// The rows of text a window shows on the terminal's screen, cut to its columns; none on the
// desktop.
std::vector<std::string> TerminalRowsOf(HWND hwnd);
