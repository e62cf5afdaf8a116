// The nodelist browser (dialog 4): look a node up by address, or pick an address for a command.
#pragma once

#include <cstddef>

#include "pm/pm.h"

extern HWND NodelistBrowserWindow;
void OpenNodelistBrowser(const char* address);
int PickNodeAddress(char* buffer, std::size_t size);
