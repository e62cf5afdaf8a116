// Which back end of the window-system layer the test program runs on. A test whose promise is
// about pixels of proportional fonts skips itself on the terminal, where every glyph is one
// cell of 8 by 16 pixels, and says so.
#pragma once

bool TestsRunOnTerminal();
