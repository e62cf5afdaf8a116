// The file dialog: Qt's open dialog, or the tests' answer when one is set.
#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include <cstring>
#include <map>
#include <memory>

#include "pm/file_dialog.h"
#include "pm/file_dialog_testing.h"
#include "pm_internal.h"

namespace pm {
namespace {

// Empty until PmSetFileDialogAnswer fills it, and while it is empty WinFileDlg asks the user.
PmFileDialogAnswer& TestAnswer() {
  static PmFileDialogAnswer answer;
  return answer;
}

// A list handed out by WinFileDlg; it lives until WinFreeFileDlgList.
struct FileList {
  // Owns the characters that the pointers lead to, so it must not change once they are taken.
  std::vector<std::string> names;
  std::vector<char*> pointers;
};

// Keyed by the pointer array the caller holds, which is how WinFreeFileDlgList finds the owner
// again.
std::map<char**, std::unique_ptr<FileList>>& Lists() {
  static std::map<char**, std::unique_ptr<FileList>> lists;
  return lists;
}

// The pointers are taken only after the names have reached their final place, since a short string
// can keep its characters inside the object itself. Moving the unique_ptr into the map leaves the
// list where it is, so the handle stays valid. A null pointer ends the array.
char** NewList(std::vector<std::string> names) {
  auto list = std::make_unique<FileList>();
  list->names = std::move(names);
  for (std::string& name : list->names) list->pointers.push_back(name.data());
  list->pointers.push_back(nullptr);
  char** handle = list->pointers.data();
  Lists()[handle] = std::move(list);
  return handle;
}

// The start directory (with a file to preselect) and the name filter of a "dir/pattern" text.
struct StartPlace {
  QString directory;
  QString filter;
};

StartPlace StartOf(const char* fullFile) {
  QString text = FromUtf8(std::string(fullFile, strnlen(fullFile, CCHMAXPATH)));
  qsizetype slash = text.lastIndexOf('/');
  QString name = text.mid(slash + 1);
  if (!name.contains('*') && !name.contains('?')) return {text, QString()};
  // The old platform's "*.*" matched names without a dot as well.
  if (name == "*.*") name = "*";
  return {text.left(slash + 1), name};
}

// No value means that nothing was chosen.
std::optional<std::vector<std::string>> AskUser(HWND owner, const FILEDLG& fileDlg) {
  Window* w = Find(owner);
  QWidget* parent = w != nullptr ? w->widget.data() : nullptr;
  StartPlace start = StartOf(fileDlg.szFullFile);
  QString title = FromUtf8(fileDlg.pszTitle);
  QStringList chosen;
  if (fileDlg.fl & FDS_MULTIPLESEL) {
    chosen = QFileDialog::getOpenFileNames(parent, title, start.directory, start.filter);
  } else if (QString one = QFileDialog::getOpenFileName(parent, title, start.directory, start.filter); !one.isEmpty()) {
    chosen << one;
  }
  if (chosen.isEmpty()) return std::nullopt;
  std::vector<std::string> names;
  for (const QString& name : chosen) names.push_back(ToUtf8(name));
  return names;
}

}  // namespace
}  // namespace pm

using namespace pm;

void PmSetFileDialogAnswer(PmFileDialogAnswer answer) { TestAnswer() = std::move(answer); }

// NULLHANDLE means the request was refused and the structure left untouched. A cancelled dialog
// still returns TRUE, so callers have to look at lReturn.
HWND WinFileDlg(HWND, HWND owner, FILEDLG* fileDlg) {
  if (fileDlg == nullptr || fileDlg->cbSize != sizeof(FILEDLG) || !(fileDlg->fl & FDS_OPEN_DIALOG)) return NULLHANDLE;
  std::optional<std::vector<std::string>> chosen = TestAnswer() ? TestAnswer()(*fileDlg) : AskUser(owner, *fileDlg);
  // Cleared before the outcome is known, so that a cancel leaves no count or list from an earlier
  // call.
  fileDlg->ulFQFCount = 0;
  fileDlg->papszFQFilename = nullptr;
  if (!chosen || chosen->empty()) {
    fileDlg->lReturn = DID_CANCEL;
    return TRUE;
  }
  fileDlg->lReturn = DID_OK;
  fileDlg->ulFQFCount = static_cast<ULONG>(chosen->size());
  // The first name has to be copied before the next step moves the names away.
  CopyText(chosen->front(), fileDlg->szFullFile, CCHMAXPATH);
  if (fileDlg->fl & FDS_MULTIPLESEL) fileDlg->papszFQFilename = NewList(std::move(*chosen));
  else fileDlg->ulFQFCount = 1;
  return TRUE;
}

// Frees the names and the pointer array together. A list that is unknown or already freed is not
// found in the map and gives FALSE.
BOOL WinFreeFileDlgList(char** list) {
  if (list == nullptr) return FALSE;
  return Lists().erase(list) != 0 ? TRUE : FALSE;
}
