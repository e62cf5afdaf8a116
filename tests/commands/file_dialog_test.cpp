// The layer's file dialog as the program calls it, answered through the test seam.
#include <gtest/gtest.h>

#include <cstring>

#include "pm/file_dialog_testing.h"
#include "pm/pm.h"

namespace {

// A record that WinFileDlg accepts when fl includes FDS_OPEN_DIALOG. The fields not set here are
// zero, so the results start out empty.
FILEDLG OpenRecord(ULONG fl) {
  FILEDLG fileDlg{};
  fileDlg.cbSize = sizeof fileDlg;
  fileDlg.fl = fl;
  fileDlg.pszTitle = "ORVEX: Choose files";
  std::strcpy(fileDlg.szFullFile, "*.*");
  return fileDlg;
}

class FileDialog : public testing::Test {
 protected:
  // The answer may refer to variables of the finished test, so it must not outlive it.
  void TearDown() override { PmSetFileDialogAnswer(nullptr); }
};

TEST_F(FileDialog, AMultipleSelectionLeavesAListToFree) {
  const std::string longName = "/srv/" + std::string(300, 'n');
  PmSetFileDialogAnswer([&](const FILEDLG&) { return std::vector<std::string>{longName, "/srv/Two.txt"}; });
  FILEDLG fileDlg = OpenRecord(FDS_CENTER | FDS_OPEN_DIALOG | FDS_MULTIPLESEL);
  ASSERT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fileDlg), NULLHANDLE);
  EXPECT_EQ(fileDlg.lReturn, static_cast<LONG>(DID_OK));
  ASSERT_EQ(fileDlg.ulFQFCount, 2u);
  ASSERT_NE(fileDlg.papszFQFilename, nullptr);
  EXPECT_EQ(std::string(fileDlg.papszFQFilename[0]), longName) << "the list holds names uncut";
  EXPECT_STREQ(fileDlg.papszFQFilename[1], "/srv/Two.txt");
  // szFullFile has a fixed size of CCHMAXPATH - 1 characters and the final zero, so the name of 5
  // + 300 = 305 characters is cut here but not in the list.
  EXPECT_EQ(std::string(fileDlg.szFullFile), longName.substr(0, CCHMAXPATH - 1));
  EXPECT_TRUE(WinFreeFileDlgList(fileDlg.papszFQFilename));
  // Freeing does not reset the caller's pointer: the second call passes the same address and gets
  // FALSE, as a null pointer does.
  EXPECT_FALSE(WinFreeFileDlgList(fileDlg.papszFQFilename)) << "freed once only";
  EXPECT_FALSE(WinFreeFileDlgList(nullptr));
}

TEST_F(FileDialog, CancelAndSingleSelection) {
  PmSetFileDialogAnswer([](const FILEDLG&) -> std::optional<std::vector<std::string>> { return std::nullopt; });
  FILEDLG cancelled = OpenRecord(FDS_OPEN_DIALOG | FDS_MULTIPLESEL);
  // A cancelled dialog still returns a handle; NULLHANDLE is kept for a record that is refused.
  // The caller has to read lReturn to tell Ok from Cancel.
  ASSERT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &cancelled), NULLHANDLE);
  EXPECT_EQ(cancelled.lReturn, static_cast<LONG>(DID_CANCEL));
  EXPECT_EQ(cancelled.ulFQFCount, 0u);
  EXPECT_EQ(cancelled.papszFQFilename, nullptr);

  PmSetFileDialogAnswer([](const FILEDLG&) { return std::vector<std::string>{"/srv/One.txt"}; });
  // Without FDS_MULTIPLESEL there is no list to free: the name is in szFullFile alone.
  FILEDLG single = OpenRecord(FDS_OPEN_DIALOG);
  ASSERT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &single), NULLHANDLE);
  EXPECT_EQ(single.lReturn, static_cast<LONG>(DID_OK));
  EXPECT_EQ(single.ulFQFCount, 1u);
  EXPECT_EQ(single.papszFQFilename, nullptr);
  EXPECT_STREQ(single.szFullFile, "/srv/One.txt");
}

TEST_F(FileDialog, RefusesARecordItCannotUse) {
  int asked = 0;
  PmSetFileDialogAnswer([&](const FILEDLG&) {
    ++asked;
    return std::vector<std::string>{"/srv/x"};
  });
  // Each record breaks one rule: a cbSize other than the size of FILEDLG, or no FDS_OPEN_DIALOG.
  // The count stays 0 because the refusal comes before the question.
  FILEDLG wrongSize = OpenRecord(FDS_OPEN_DIALOG);
  wrongSize.cbSize = 328;
  FILEDLG noOpen = OpenRecord(FDS_CENTER);
  EXPECT_EQ(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &wrongSize), NULLHANDLE);
  EXPECT_EQ(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &noOpen), NULLHANDLE);
  EXPECT_EQ(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr), NULLHANDLE);
  EXPECT_EQ(asked, 0);
}

}  // namespace
