// The program's dialog templates, and texts that the windows' procedures put into controls the
// templates leave empty, for the layout tests: as long as those windows show them.
#pragma once

#include "pm/pm.h"

// The program's dialog templates.
inline constexpr ULONG kProgramTemplates[] = {1, 2, 4, 5};

struct SampleText {
  ULONG dialog;
  USHORT id;
  const char* text;
};

inline constexpr SampleText kSamples[] = {
    {1, 109, "Address          Mail  Files   Size  Age"},
    {1, 5555, "Outbound scanned: 3 nodes"},
    {2, 5555, "Pipe opened successfully"},
    {4, 5555, "Node 2:5020/2 found"},
    {4, 401, "Иван Петров"},
    {4, 410, "2:5020/2"},
    {5, 509, "Filename          Size  What    After"},
    {5, 511, "2:5020/2"},
    {5, 5555, "3 items"},
};

// The node viewer's column header: the viewer sets its width from its rows.
inline constexpr USHORT kViewerHeaderId = 509;
