// Seam of the file dialog for tests: no modal dialog ever blocks a test.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pm/file_dialog.h"

// When set, WinFileDlg hands the record, as the caller filled it, to the answer instead of
// showing a dialog. The answer gives the chosen files' full names, or nothing for Cancel.
using PmFileDialogAnswer = std::function<std::optional<std::vector<std::string>>(const FILEDLG&)>;
void PmSetFileDialogAnswer(PmFileDialogAnswer answer);
