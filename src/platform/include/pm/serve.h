// Waiting on the window thread for another thread without shutting it out.
#pragma once

#include <functional>

#include "pm/types.h"

// Window thread. Asks done() until it holds or timeoutMs have passed, and in between carries
// out the messages other threads send to windows (WinSendMsg), so a thread blocked in such a
// send can go on. Posted messages, input, paint and timers wait for the event loop. done()
// should block for a short while itself (a timed wait). True when done() held.
bool PmWaitServingSends(const std::function<bool()>& done, ULONG timeoutMs);
