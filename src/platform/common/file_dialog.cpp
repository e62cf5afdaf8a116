// The file dialog's record and the lists it hands out: the same on both back ends. The dialog
// itself is the back end's, or the tests' answer when one is set.
#include <map>
#include <memory>

#include "file_dialog_user.h"
#include "layer_internal.h"
#include "pm/file_dialog_testing.h"

namespace pm {
namespace {

PmFileDialogAnswer& TestAnswer() {
  static PmFileDialogAnswer answer;
  return answer;
}

// A list handed out by WinFileDlg; it lives until WinFreeFileDlgList.
struct FileList {
  std::vector<std::string> names;
  std::vector<char*> pointers;
};

std::map<char**, std::unique_ptr<FileList>>& Lists() {
  static std::map<char**, std::unique_ptr<FileList>> lists;
  return lists;
}

char** NewList(std::vector<std::string> names) {
  auto list = std::make_unique<FileList>();
  list->names = std::move(names);
  for (std::string& name : list->names) list->pointers.push_back(name.data());
  list->pointers.push_back(nullptr);
  char** handle = list->pointers.data();
  Lists()[handle] = std::move(list);
  return handle;
}

}  // namespace
}  // namespace pm

using namespace pm;

void PmSetFileDialogAnswer(PmFileDialogAnswer answer) { TestAnswer() = std::move(answer); }

HWND WinFileDlg(HWND, HWND owner, FILEDLG* fileDlg) {
  if (fileDlg == nullptr || fileDlg->cbSize != sizeof(FILEDLG) || !(fileDlg->fl & FDS_OPEN_DIALOG)) return NULLHANDLE;
  std::optional<std::vector<std::string>> chosen =
      TestAnswer() ? TestAnswer()(*fileDlg) : AskUserForFiles(owner, *fileDlg);
  fileDlg->ulFQFCount = 0;
  fileDlg->papszFQFilename = nullptr;
  if (!chosen || chosen->empty()) {
    fileDlg->lReturn = DID_CANCEL;
    return TRUE;
  }
  fileDlg->lReturn = DID_OK;
  fileDlg->ulFQFCount = static_cast<ULONG>(chosen->size());
  CopyText(chosen->front(), fileDlg->szFullFile, CCHMAXPATH);
  if (fileDlg->fl & FDS_MULTIPLESEL) fileDlg->papszFQFilename = NewList(std::move(*chosen));
  else fileDlg->ulFQFCount = 1;
  return TRUE;
}

BOOL WinFreeFileDlgList(char** list) {
  if (list == nullptr) return FALSE;
  return Lists().erase(list) != 0 ? TRUE : FALSE;
}
