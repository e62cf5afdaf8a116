// The file dialog on a terminal: a modal dialog of the layer's own controls. The list shows the
// directory ("../" and the directories first, then the files the pattern matches); Enter or a
// double click on a directory goes into it, on a file chooses it; the entry field takes a name
// or a path typed in. A caller that takes several files (FDS_MULTIPLESEL) gets marks: Space or
// Insert marks the file under the cursor ("[x]" before its name) or unmarks it, and Enter or
// Open then chooses the marked files in the list's order (with none marked, the file under the
// cursor). The marks belong to the directory shown: entering another drops them.
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "file_dialog_user.h"
#include "text/case_fold.h"
#include "tty_controls.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

constexpr ULONG kTemplateId = 0xFD01;
constexpr USHORT kPlaceId = 10;
constexpr USHORT kListId = 11;
constexpr USHORT kNameId = 12;
constexpr USHORT kNameLabelId = 13;
constexpr USHORT kKeysId = 14;
constexpr const char* kKeysText = "Space/Ins: mark, Enter: open";

const DlgItemTemplate kItems[] = {
    {WC_STATIC, "", WS_VISIBLE | SS_TEXT | DT_LEFT, 4, 148, 232, 8, kPlaceId},
    {WC_LISTBOX, "", WS_VISIBLE | WS_TABSTOP, 4, 40, 232, 104, kListId},
    {WC_STATIC, "~File:", WS_VISIBLE | SS_TEXT | DT_LEFT | DT_MNEMONIC, 4, 24, 24, 8, kNameLabelId},
    {WC_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP | ES_AUTOSCROLL, 32, 24, 204, 8, kNameId},
    {WC_BUTTON, "~Open", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 4, 6, 48, 12, DID_OK},
    {WC_BUTTON, "~Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 56, 6, 48, 12, DID_CANCEL},
    {WC_STATIC, kKeysText, WS_VISIBLE | SS_TEXT | DT_LEFT, 112, 8, 124, 8, kKeysId},
};
const DlgTemplate kDialog{kTemplateId, kTemplateId, "Open",  0,      FCF_TITLEBAR | FCF_SYSMENU,      8, 8,
                          240,         160,         nullptr, kItems, sizeof kItems / sizeof kItems[0]};

// What one run of the dialog looks at and ends with.
struct Picker {
  fs::path directory;
  std::string pattern = "*";
  bool multiple = false;            // files can be marked
  std::vector<std::string> names;   // the list's rows without their marks ("sub/", "a.log")
  std::vector<bool> marked;         // by row
  std::vector<std::string> chosen;  // full names, empty until files are chosen
};

bool IsDirectoryRow(const std::string& name) { return name.ends_with("/"); }

// A row as the list shows it: with marks, every file has its box and a directory the room of one.
std::string RowText(const Picker& picker, std::size_t row) {
  const std::string& name = picker.names[row];
  if (!picker.multiple) return name;
  if (IsDirectoryRow(name)) return "    " + name;
  return (picker.marked[row] ? "[x] " : "[ ] ") + name;
}

// An absolute path without "." or ".." steps and without a trailing slash.
fs::path Normal(fs::path path) {
  std::error_code error;
  if (!path.is_absolute()) path = fs::absolute(path, error);
  path = path.lexically_normal();
  if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
  return path;
}

bool IsDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// Fills the list with the directory's entries; a directory that cannot be read says why.
void Fill(HWND dialog, Picker& picker) {
  HWND list = WinWindowFromID(dialog, kListId);
  WinSendMsg(list, LM_DELETEALL, 0, 0);
  std::vector<std::string> directories, files;
  std::error_code error;
  for (fs::directory_iterator it(picker.directory, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.starts_with(".")) continue;
    std::error_code kindError;
    if (it->is_directory(kindError)) directories.push_back(name + "/");
    else if (fnmatch(picker.pattern.c_str(), name.c_str(), 0) == 0) files.push_back(name);
  }
  std::string place = picker.directory.string();
  if (error) place = "Cannot read " + place + ": " + error.message();
  WinSetDlgItemText(dialog, kPlaceId, place.c_str());
  std::sort(directories.begin(), directories.end());
  std::sort(files.begin(), files.end());
  if (picker.directory != picker.directory.root_path()) directories.insert(directories.begin(), "../");
  picker.names = std::move(directories);
  picker.names.insert(picker.names.end(), files.begin(), files.end());
  picker.marked.assign(picker.names.size(), false);
  for (std::size_t row = 0; row < picker.names.size(); ++row)
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(RowText(picker, row).c_str()));
}

int CursorRow(HWND dialog) {
  HWND list = WinWindowFromID(dialog, kListId);
  return static_cast<SHORT>(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), 0));
}

std::string SelectedName(HWND dialog, const Picker& picker) {
  int row = CursorRow(dialog);
  if (row < 0 || static_cast<std::size_t>(row) >= picker.names.size()) return "";
  return picker.names[static_cast<std::size_t>(row)];
}

// Space or Insert on a file: its mark goes on or off.
void ToggleMark(HWND dialog, Picker& picker) {
  int row = CursorRow(dialog);
  if (row < 0 || static_cast<std::size_t>(row) >= picker.names.size()) return;
  auto at = static_cast<std::size_t>(row);
  if (IsDirectoryRow(picker.names[at])) return;
  picker.marked[at] = !picker.marked[at];
  WinSendMsg(WinWindowFromID(dialog, kListId), LM_SETITEMTEXT, MPFROMSHORT(static_cast<USHORT>(row)),
             MPFROMP(RowText(picker, at).c_str()));
}

// The marked files' full names in the list's order.
std::vector<std::string> MarkedFiles(const Picker& picker) {
  std::vector<std::string> files;
  for (std::size_t row = 0; row < picker.names.size(); ++row)
    if (picker.marked[row]) files.push_back((picker.directory / picker.names[row]).string());
  return files;
}

// A typed letter goes to the next name that starts with it, past the marks before the names.
void JumpToName(HWND dialog, const Picker& picker, const std::string& typed) {
  std::string wanted = text::FoldCase(typed);
  int count = static_cast<int>(picker.names.size());
  int from = CursorRow(dialog);
  for (int i = 1; i <= count; ++i) {
    int row = ((from < 0 ? -1 : from) + i) % count;
    if (text::FoldCase(picker.names[static_cast<std::size_t>(row)]).starts_with(wanted)) {
      WinSendMsg(WinWindowFromID(dialog, kListId), LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(row)),
                 MPFROMSHORT(TRUE));
      return;
    }
  }
}

PFNWP listProc = nullptr;

// The list's keys for marks; the rest is the list's own.
MRESULT MarkingListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND dialog = WinQueryWindow(hwnd, QW_PARENT);
  auto* picker = static_cast<Picker*>(WinQueryWindowPtr(dialog, QWL_USER));
  KeyEvent e;
  if (msg == WM_CHAR && picker != nullptr && picker->multiple && CharToKey(mp1, mp2, &e) && !e.alt && !e.ctrl) {
    if (e.key == Key::Insert || (e.key == Key::Char && e.ch == U' ')) {
      ToggleMark(dialog, *picker);
      return TRUE;
    }
    if (e.key == Key::Char) {
      JumpToName(dialog, *picker, e.text);
      return TRUE;
    }
  }
  return listProc(hwnd, msg, mp1, mp2);
}

// A name typed or taken from the list: a directory is entered, a file chosen. True when done.
bool Take(HWND dialog, Picker& picker, const std::string& name) {
  if (name.empty()) return false;
  fs::path target = Normal(picker.directory / name);
  if (IsDirectory(target)) {
    picker.directory = target;
    WinSetDlgItemText(dialog, kNameId, "");
    Fill(dialog, picker);
    return false;
  }
  // Only a file that is there can be opened.
  std::error_code error;
  if (!fs::exists(target, error)) {
    std::string missing = "No such file: " + target.string();
    WinSetDlgItemText(dialog, kPlaceId, missing.c_str());
    return false;
  }
  picker.chosen = {target.string()};
  return true;
}

// Enter or Open on a name: a directory is entered; with files marked, they are chosen; else
// the name is taken. True when done.
bool TakeOrMarked(HWND dialog, Picker& picker, const std::string& name) {
  if (!name.empty() && IsDirectory(Normal(picker.directory / name))) return Take(dialog, picker, name);
  std::vector<std::string> marked = MarkedFiles(picker);
  if (marked.empty()) return Take(dialog, picker, name);
  picker.chosen = std::move(marked);
  return true;
}

MRESULT PickerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* picker = static_cast<Picker*>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG:
      picker = PVOIDFROMMP<Picker>(mp2);
      WinSetWindowPtr(hwnd, QWL_USER, picker);
      Fill(hwnd, *picker);
      if (!picker->multiple) WinSetDlgItemText(hwnd, kKeysId, "");
      listProc = WinSubclassWindow(WinWindowFromID(hwnd, kListId), MarkingListProc);
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, kListId));
      return TRUE;
    case WM_CONTROL:
      if (picker == nullptr || SHORT1FROMMP(mp1) != kListId) return 0;
      if (SHORT2FROMMP(mp1) == LN_SELECT) {
        std::string name = SelectedName(hwnd, *picker);
        if (!IsDirectoryRow(name)) WinSetDlgItemText(hwnd, kNameId, name.c_str());
      } else if (SHORT2FROMMP(mp1) == LN_ENTER && TakeOrMarked(hwnd, *picker, SelectedName(hwnd, *picker))) {
        WinDismissDlg(hwnd, DID_OK);
      }
      return 0;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == DID_OK && picker != nullptr) {
        char name[CCHMAXPATH * 4] = {};
        WinQueryDlgItemText(hwnd, kNameId, sizeof name, name);
        std::string typed = name;
        if (typed.empty()) typed = SelectedName(hwnd, *picker);
        if (TakeOrMarked(hwnd, *picker, typed)) WinDismissDlg(hwnd, DID_OK);
        return 0;
      }
      WinDismissDlg(hwnd, DID_CANCEL);
      return 0;
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

// The start directory and the name pattern of a "dir/pattern" text; a name without wildcards
// is a file to preselect.
Picker StartOf(const char* fullFile) {
  Picker picker;
  std::string text(fullFile, strnlen(fullFile, CCHMAXPATH));
  std::size_t slash = text.rfind('/');
  std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  std::error_code error;
  picker.directory = slash == std::string::npos ? fs::current_path(error) : fs::path(text.substr(0, slash + 1));
  if (picker.directory.empty()) picker.directory = "/";
  picker.directory = Normal(picker.directory);
  if (!IsDirectory(picker.directory)) picker.directory = Normal(fs::current_path(error));
  // The old platform's "*.*" matched names without a dot as well.
  if (name.find_first_of("*?[") != std::string::npos) picker.pattern = name == "*.*" ? "*" : name;
  return picker;
}

}  // namespace

std::optional<std::vector<std::string>> AskUserForFiles(HWND owner, const FILEDLG& fileDlg) {
  static bool registered = false;
  if (!registered) {
    PmRegisterDialogTemplate(&kDialog);
    registered = true;
  }
  Picker picker = StartOf(fileDlg.szFullFile);
  picker.multiple = fileDlg.fl & FDS_MULTIPLESEL;
  HWND dialog = WinLoadDlg(HWND_DESKTOP, owner, PickerProc, NULLHANDLE, kTemplateId, &picker);
  if (dialog == NULLHANDLE) return std::nullopt;
  if (fileDlg.pszTitle != nullptr) WinSetWindowText(dialog, fileDlg.pszTitle);
  if (fileDlg.fl & FDS_CENTER) {
    SWP swp;
    WinQueryWindowPos(dialog, &swp);
    LONG x = std::max<LONG>(0, (ColsToPx(ScreenCols()) - swp.cx) / 2);
    LONG y = std::max<LONG>(0, (DesktopHeightPx() - swp.cy) / 2);
    WinSetWindowPos(dialog, HWND_TOP, x, y, 0, 0, SWP_MOVE);
  }
  WinShowWindow(dialog, TRUE);
  ULONG result = WinProcessDlg(dialog);
  if (result != DID_OK || picker.chosen.empty()) return std::nullopt;
  return picker.chosen;
}

}  // namespace pm
