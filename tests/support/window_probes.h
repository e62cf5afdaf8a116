// What a test reads off a window.
#pragma once

#include <string>

#include "pm/pm.h"

// The whole window text.
std::string WindowText(HWND hwnd);
bool IsMinimised(HWND hwnd);
