// Placeholder until the nodelist browser lands.
#include "nodelist/nodelist_browser.h"

HWND NodelistBrowserWindow = NULLHANDLE;
void OpenNodelistBrowser(const char*) {}
int PickNodeAddress(char*, std::size_t) { return 0; }
