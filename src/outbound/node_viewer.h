// The outbound node viewer (dialog 5): one node's items, re-flavoured or deleted under the
// node's busy mark.
#pragma once

#include "pm/pm.h"

extern HWND NodeViewerWindow;
void OpenNodeViewer(const char* address);
