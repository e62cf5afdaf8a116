// Window positions kept between runs in the profile "orvex.ini" (beside the orvex.cfg in use, see
// core/config_location.h), application "Positions", one key per window, value "x,y,width,height".
#pragma once

#include "pm/pm.h"

HINI PositionsProfile();
void ClosePositionsProfile();
// A window at x <= 0 is not saved; the value stored earlier stays.
void SavePosition(HWND hwnd, const char* key);
// Restores the position, and the size too when withSize is set; a value without four numbers
// changes nothing.
void RestorePosition(HWND hwnd, const char* key, bool withSize);
