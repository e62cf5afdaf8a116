/*
 * Runs a typed command for the main dialog by lending the command core a WindowPicker, then
 * turning the CommandResult into a status line message and a node line. The picker lives for one
 * call; only addressPicker persists between calls.
 */
#include "commands/command_window.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/command.h"
#include "outbound/outbound.h"
#include "nodelist/nodelist_browser.h"
#include "pm/file_dialog.h"
#include "pm/pm.h"
#include "base/window_handles.h"
#include "base/window_helpers.h"

namespace {

NodeAddressPicker addressPicker;

struct FileListFree {
  void operator()(char** list) const { WinFreeFileDlgList(list); }
};
using FileList = std::unique_ptr<char*, FileListFree>;

// The "@" forms answered by the nodelist browser and the file dialog, over the main dialog.
class WindowPicker : public CommandPicker {
 public:
  std::optional<std::string> PickAddress() override {
    char address[kAddressFieldSize] = {};
    int picked = addressPicker ? addressPicker(address, sizeof address) : PickNodeAddress(address, sizeof address);
    // A zero pick becomes an empty optional, which the command core reports as a cancelled
    // command.
    if (!picked) return std::nullopt;
    return std::string(address);
  }

  std::optional<std::vector<std::string>> ChooseFiles() override {
    FILEDLG fileDlg{};
    fileDlg.cbSize = sizeof fileDlg;
    fileDlg.fl = FDS_CENTER | FDS_OPEN_DIALOG | FDS_MULTIPLESEL;
    fileDlg.pszTitle = "ORVEX: Choose files";
    std::strcpy(fileDlg.szFullFile, "*.*");
    if (!WinFileDlg(HWND_DESKTOP, MainDialogWindow, &fileDlg) || fileDlg.lReturn != static_cast<LONG>(DID_OK))
      return std::nullopt;
    // Owns the dialog's list from here, so it is freed on every way out; the names are copied into
    // strings before that.
    FileList chosen(fileDlg.papszFQFilename);
    std::vector<std::string> files;
    for (ULONG i = 0; chosen && i < fileDlg.ulFQFCount; ++i)
      if (chosen.get()[i] != nullptr) files.emplace_back(chosen.get()[i]);
    return files;
  }
};

}  // namespace

int ExecuteCommandShown(const char* text, char* lineBuffer) {
  WindowPicker picker;
  CommandResult result = ExecuteCommand(text != nullptr ? text : "", &picker);
  // A successful send may also carry a message, when some names were skipped. The "%s" keeps a
  // percent sign in a file name from being read as a format.
  if (!result.message.empty()) ShowStatus(MainDialogWindow, "%s", result.message.c_str());
  // Writes at most kNodeLineLength characters and the zero byte, and leaves an empty text on
  // failure.
  std::snprintf(lineBuffer, kNodeLineLength + 1, "%s", result.done ? result.nodeLine.c_str() : "");
  return result.done ? 1 : 0;
}

void SetNodeAddressPicker(NodeAddressPicker picker) { addressPicker = std::move(picker); }
