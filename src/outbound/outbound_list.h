// The main dialog's outbound list (list box 101): one owner-drawn line per node under the
// column header painted into static 109. A line's text is the node line of the outbound
// library ("2:5020/2,3,12K,0,5m,P ,M3,X2,A ,R2"); it is cut into fixed columns whose widths
// are multiples of the list font's average character width. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/outbound_snapshot.h"
#include "outbound/outbound.h"
#include "pm/pm.h"

// The columns add up to this many average character widths.
inline constexpr SHORT kOutboundLineWidth = 57;

// Empties the list and inserts one line per node of out, in the library's order.
void FillOutboundList(Out& out, HWND list);
// Asks for theOutbound to be re-read into the list off the window thread (see
// outbound_refresh.h); while theOutbound is invalid nothing happens and the list is left alone.
void RescanOutbound(HWND list);
// Shows a reading of the outbound: a whole one replaces every line, one of single nodes
// replaces, removes or inserts (at its place in the library's order) their lines. The
// selection stays on its node, or goes when the node's line goes.
void ShowOutboundReading(const OutboundSnapshot& reading, HWND list);

// A whole reading shown in steps, so that the window thread answers between them: Begin
// remembers the selected node and the node at the top and empties the list, each Insert adds
// the lines of nodes [from, to), End puts the selection and the top back.
struct OutboundListPlace {
  std::string selected;  // "" when no line was selected
  std::string top;
};
OutboundListPlace BeginOutboundFill(HWND list);
void InsertOutboundLines(HWND list, const std::vector<NodeLineEntry>& nodes, std::size_t from, std::size_t to);
void EndOutboundFill(HWND list, const OutboundListPlace& place);
// The address field of the selected line into buffer (at least 128 bytes), or null and the
// buffer untouched when no line is selected.
char* SelectedNodeAddress(char* buffer);
// Index of the line whose address field is the address field of line (in any case), or
// LIT_NONE.
SHORT FindNodeLine(const char* line);
// Replaces the node's line with line; a node without a line gets one at its place in the
// library's order.
void UpdateNodeLine(const char* line);
// Deletes the node's line, if it has one.
void RemoveNodeLine(const char* line);

// Text colour of a line that is not selected: another colour while its node has items binkd
// will not send (they stand in another spelling of its directory).
LONG NodeLineForeground(const char* line);
// Colour of a flavour letter by the digit after it ("0" to "5"); any other character (a
// space: no such items) gives foreground, the line's own colour.
LONG FlavourColours(char digit, LONG foreground);
// Draws the ten cells of a node line from rect's left edge over its full height; on return
// rect holds the last cell.
void DrawOutboundColumns(HPS hps, RECTL* rect, std::string_view text, LONG foreground, LONG background);
void PaintOutboundHeader(HWND header);
// Narrows (a negative delta widens) the list, header, command box, status line and the main
// dialog itself; every window keeps its lower-left corner.
void FitMainDialogWidth(SHORT delta);

// Fits the main dialog so that its header, whose template width is the room of the columns,
// holds them in the list's font.
void FitMainDialogToColumns();

// Handlers of the main dialog's table and the subclassed header's procedure.
MRESULT OutboundMeasureItem(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT OutboundDrawItem(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT HeaderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
extern PFNWP previousHeaderProc;
