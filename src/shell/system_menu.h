// The window menu that the main dialog and the log windows carry in their system menus.
#pragma once

#include "pm/pm.h"

void BuildWindowMenu(HWND window);
void AddMainMenuItems(HWND window);
void RouteMenuCommand(HWND window, SHORT id);
