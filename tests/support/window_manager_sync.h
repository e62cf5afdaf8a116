// Waiting for the window manager under a real X server without sleeping: a round trip through
// the window manager, then one through the program's own X connection.
#pragma once

// Returns once the window manager has handled everything asked of it so far, the program has
// handled what the X server sent it meanwhile, and the program's managed windows (place, size,
// state, which one is active) stayed the same across one more such round trip. Pumps the
// program's event loop all the while. False when the watchdog ran out first or there is no
// display to talk to.
bool WindowManagerCaughtUp(int timeoutMs = 10000);
