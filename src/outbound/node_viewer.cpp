// Placeholder until the node viewer lands.
#include "outbound/node_viewer.h"

HWND NodeViewerWindow = NULLHANDLE;
void OpenNodeViewer(const char*) {}
