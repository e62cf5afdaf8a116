// The standard file dialog: WinFileDlg shows it modally, WinFreeFileDlgList frees the list of
// chosen files that a multiple selection leaves in the record. Window thread only.
#pragma once

#include "pm/types.h"

inline constexpr ULONG FDS_CENTER = 0x00000001;
inline constexpr ULONG FDS_OPEN_DIALOG = 0x00000100;
inline constexpr ULONG FDS_MULTIPLESEL = 0x00000400;

inline constexpr ULONG CCHMAXPATH = 260;

// Cleared to zero by the caller, cbSize set to sizeof(FILEDLG).
struct FILEDLG {
  ULONG cbSize = 0;
  ULONG fl = 0;      // FDS_*
  LONG lReturn = 0;  // DID_OK or DID_CANCEL once the dialog ended
  const char* pszTitle = nullptr;
  // In: where the dialog starts, "dir/pattern" ("*.*" means every file, as it always did).
  // Out: the first chosen file, cut to CCHMAXPATH - 1 characters.
  char szFullFile[CCHMAXPATH] = {};
  ULONG ulFQFCount = 0;              // how many files were chosen
  char** papszFQFilename = nullptr;  // FDS_MULTIPLESEL: the chosen files' full names, uncut
};

// Runs the open dialog modally. Nonzero when it ran (lReturn then tells how it ended),
// NULLHANDLE for a record it cannot use.
HWND WinFileDlg(HWND parent, HWND owner, FILEDLG* fileDlg);
// Frees the list of a multiple selection; null is ignored.
BOOL WinFreeFileDlgList(char** list);
