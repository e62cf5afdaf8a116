// The main dialog (dialog 1): outbound list, View and Nodelist buttons, command box, status line.
#pragma once

#include "base/main_dialog_ids.h"
#include "base/window_handles.h"
#include "core/reason_reader.h"
#include "pm/pm.h"

MRESULT MainDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Posted to the main dialog when the background check of the nodelist has ended.
inline constexpr ULONG WM_NODELIST_CHECKED = WM_USER + 40;
// Posted to the main dialog: the selected node's reason was worked out.
inline constexpr ULONG WM_NODE_REASON = WM_USER + 43;

// The reason asked for the selected node has not reached the status line (nor been dropped).
bool SelectedNodeReasonPending();
// For tests: what works out the selected node's reason from the dialog's next start on ({} for
// NodeReasonAt), so that a test can hold it.
void SetNodeReasonComputation(ReasonReader::Computation compute);
