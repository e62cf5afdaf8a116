// The file dialog's part that differs by back end: asking the user.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pm/file_dialog.h"

namespace pm {

// Shows the back end's open dialog for the record; the chosen files' full names, or nothing
// for Cancel.
std::optional<std::vector<std::string>> AskUserForFiles(HWND owner, const FILEDLG& fileDlg);

}  // namespace pm
