// Window positions kept between runs in the profile "orvex.ini" (beside the orvex.cfg in use, see
// core/config_location.h), application "Positions", one key per window, value "x,y,width,height".
// A terminal's positions are cells, not a desktop's pixels: they go to an application of their
// own, "Positions.tty", so a desktop and a terminal session of one node keep their places apart.
#pragma once

#include "pm/pm.h"

// The profile application the windows' positions are stored under on this back end.
const char* PositionsApplication();

HINI PositionsProfile();
void ClosePositionsProfile();
// A window at x <= 0 is not saved; the value stored earlier stays.
void SavePosition(HWND hwnd, const char* key);
// Restores the position, and the size too when withSize is set; a value without four numbers
// changes nothing.
void RestorePosition(HWND hwnd, const char* key, bool withSize);
