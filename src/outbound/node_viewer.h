// The outbound node viewer (dialog 5): one node's items, re-flavoured or deleted in memory while
// the viewer holds the node's busy mark, written back on Ok. At most one viewer exists; it runs
// its own modal loop and everything happens on the window thread.
#pragma once

#include "base/window_handles.h"
#include "outbound/outbound.h"
#include "pm/pm.h"

// The node the viewer shows and edits, for the whole run.
extern OutNode theViewedNode;

// Shows the node's items. An open viewer is refilled (dropping what was not written and moving
// the busy mark) and brought forward; otherwise a viewer is loaded and run, and the call returns
// when it has closed.
void OpenNodeViewer(const char* address);

// Controls of dialog 5.
inline constexpr USHORT kViewerDelete = 501;
inline constexpr USHORT kViewerOk = 502;
inline constexpr USHORT kViewerCancel = 510;
inline constexpr USHORT kViewerFileList = 508;
inline constexpr USHORT kViewerFileHeader = 509;
inline constexpr USHORT kViewerAddress = 511;
inline constexpr USHORT kViewerImmediate = 512;
inline constexpr USHORT kViewerDirect = 507;
inline constexpr USHORT kViewerCrash = 506;
inline constexpr USHORT kViewerNormal = 505;
inline constexpr USHORT kViewerHold = 504;
