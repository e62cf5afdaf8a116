// Placeholder until the system menu lands.
#include "shell/system_menu.h"

void BuildWindowMenu(HWND) {}
void AddMainMenuItems(HWND) {}
void RouteMenuCommand(HWND, SHORT) {}
