// The window menu that the main dialog and the log windows carry in their system menus: raise
// the main dialog or a log window, show or minimise them all, switch to the mailer's task; the
// main dialog's also rescans and exits. Window thread only.
#pragma once

#include <string>

#include "pm/pm.h"

inline constexpr USHORT kCmdMainDialog = 10000;
inline constexpr USHORT kCmdShowAll = 10002;
inline constexpr USHORT kCmdHideAll = 10003;
inline constexpr USHORT kCmdMailer = 10004;
inline constexpr USHORT kCmdLogWindowBase = 10005;  // log window N has 10005 + N

// Keeps only Move and Minimize of the standard items and appends the common items.
void BuildWindowMenu(HWND window);
// Appends the separator, Rescan and Exit.
void AddMainMenuItems(HWND window);
// Inserts one item into the system menu's pull-down; a separator takes no text.
void AppendSystemMenuItem(HWND window, const MENUITEM* item, const char* text);
// Carries out a command of the window menu; any other id does nothing.
void RouteMenuCommand(HWND window, SHORT id);
// Section "mailer", key "taskname" of orvex.cfg, read at every call (at most 79 characters).
std::string MailerTaskName();
// Switches to the first task whose title contains the task name taken at the first call that
// found one configured, in any case; 1 when it found one, else 0.
int SwitchToMailer();
