// The file dialog on Qt: Qt's open dialog.
#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include <cstring>

#include "file_dialog_user.h"
#include "pm_internal.h"

namespace pm {
namespace {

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

}  // namespace

std::optional<std::vector<std::string>> AskUserForFiles(HWND owner, const FILEDLG& fileDlg) {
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

}  // namespace pm
