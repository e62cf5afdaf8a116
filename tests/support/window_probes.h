// What a test reads off a window.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pm/pm.h"

// The whole window text.
std::string WindowText(HWND hwnd);
bool IsMinimised(HWND hwnd);
// Every item of a list box (or a combination box's list), each as LM_QUERYITEMTEXT places it
// in a buffer of bufferSize bytes.
std::vector<std::string> ListItems(HWND list, std::size_t bufferSize = 600);
