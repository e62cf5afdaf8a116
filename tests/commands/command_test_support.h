// The program's main dialog over an outbound in a temporary directory, for the tests of the
// command language and the command box.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pm/pm.h"
#include "shell/orvex.h"
#include "support/temp_dir.h"
#include "support/window_probes.h"

class MainDialogOverOutbound : public testing::Test {
 protected:
  static constexpr ULONG kListControl = 101;
  static constexpr ULONG kBoxControl = 110;

  // Extra text for orvex.cfg (sections after the ones every test needs).
  virtual std::string ExtraConfig() const { return ""; }
  void SetUp() override;
  void TearDown() override;

  // The outbound directory of the own zone.
  std::filesystem::path Outbound() const { return dir / "outb"; }
  // Every file of the outbound tree by its path under the outbound, each as its lines.
  std::map<std::string, std::vector<std::string>> OutboundFiles() const;
  std::string Status() const;
  std::string BoxText() const;
  std::vector<std::string> History() const;
  // Whether the outbound list of the build answers SelectedNodeAddress (it may still be the
  // stand-in that knows no lines).
  bool OutboundListAnswers() const;

  TempDir dir;
  std::unique_ptr<Main> application;
  HWND main = NULLHANDLE;
  HWND box = NULLHANDLE;
  HWND list = NULLHANDLE;
};
