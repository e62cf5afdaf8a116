// The file dialog on a terminal: a modal dialog of the layer's own controls. The list shows the
// directory ("../" and the directories first, then the files the pattern matches); Enter or a
// double click on a directory goes into it, on a file chooses it; the entry field takes a name
// or a path typed in. One file is chosen at a time.
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "file_dialog_user.h"
#include "tty_controls.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

constexpr ULONG kTemplateId = 0xFD01;
constexpr USHORT kPlaceId = 10;
constexpr USHORT kListId = 11;
constexpr USHORT kNameId = 12;
constexpr USHORT kNameLabelId = 13;

const DlgItemTemplate kItems[] = {
    {WC_STATIC, "", WS_VISIBLE | SS_TEXT | DT_LEFT, 4, 148, 232, 8, kPlaceId},
    {WC_LISTBOX, "", WS_VISIBLE | WS_TABSTOP, 4, 40, 232, 104, kListId},
    {WC_STATIC, "~File:", WS_VISIBLE | SS_TEXT | DT_LEFT | DT_MNEMONIC, 4, 24, 24, 8, kNameLabelId},
    {WC_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP | ES_AUTOSCROLL, 32, 24, 204, 8, kNameId},
    {WC_BUTTON, "~Open", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 4, 6, 48, 12, DID_OK},
    {WC_BUTTON, "~Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 56, 6, 48, 12, DID_CANCEL},
};
const DlgTemplate kDialog{kTemplateId, kTemplateId, "Open",  0,      FCF_TITLEBAR | FCF_SYSMENU,      8, 8,
                          240,         160,         nullptr, kItems, sizeof kItems / sizeof kItems[0]};

// What one run of the dialog looks at and ends with.
struct Picker {
  fs::path directory;
  std::string pattern = "*";
  std::string chosen;  // the full name, empty until a file is chosen
};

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
  for (const auto* group : {&directories, &files})
    for (const std::string& name : *group)
      WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(name.c_str()));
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
  picker.chosen = target.string();
  return true;
}

std::string SelectedName(HWND dialog) {
  HWND list = WinWindowFromID(dialog, kListId);
  auto row = static_cast<SHORT>(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), 0));
  if (row < 0) return "";
  char name[CCHMAXPATH * 4] = {};
  WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(row), sizeof name), MPFROMP(name));
  return name;
}

MRESULT PickerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* picker = static_cast<Picker*>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG:
      picker = PVOIDFROMMP<Picker>(mp2);
      WinSetWindowPtr(hwnd, QWL_USER, picker);
      Fill(hwnd, *picker);
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, kListId));
      return TRUE;
    case WM_CONTROL:
      if (picker == nullptr || SHORT1FROMMP(mp1) != kListId) return 0;
      if (SHORT2FROMMP(mp1) == LN_SELECT) {
        std::string name = SelectedName(hwnd);
        if (!name.ends_with("/")) WinSetDlgItemText(hwnd, kNameId, name.c_str());
      } else if (SHORT2FROMMP(mp1) == LN_ENTER && Take(hwnd, *picker, SelectedName(hwnd))) {
        WinDismissDlg(hwnd, DID_OK);
      }
      return 0;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == DID_OK && picker != nullptr) {
        char name[CCHMAXPATH * 4] = {};
        WinQueryDlgItemText(hwnd, kNameId, sizeof name, name);
        std::string typed = name;
        if (typed.empty()) typed = SelectedName(hwnd);
        if (Take(hwnd, *picker, typed)) WinDismissDlg(hwnd, DID_OK);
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
  return std::vector<std::string>{picker.chosen};
}

}  // namespace pm
