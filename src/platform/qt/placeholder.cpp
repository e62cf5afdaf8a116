// Placeholder until the layer lands: enough for the pure libraries' tests to link.
#include "pm/pm.h"

HAB WinInitialize(ULONG) { return 1; }
BOOL WinTerminate(HAB) { return TRUE; }
HMQ WinCreateMsgQueue(HAB, LONG) { return 1; }
BOOL WinDestroyMsgQueue(HMQ) { return TRUE; }
