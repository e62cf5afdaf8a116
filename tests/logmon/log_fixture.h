// A log window test: orvex.cfg in a temporary directory that is the current one, log windows
// opened from dialog 2 and closed as the user closes them, and probes of what they show.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pm/pm.h"
#include "support/temp_dir.h"
#include "support/window_probes.h"

class LogWindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void WriteConfig(const std::string& text) const { dir.Write("orvex.cfg", text); }
  // Loads log window log_num (minimised, reading) and restores it to its normal size.
  HWND Open(int log_num);
  // Closes it as its title bar does, then lets its dialog end.
  void Close(HWND window);

  TempDir dir;
  std::vector<HWND> opened;
};

HWND List(HWND window);
HWND Status(HWND window);
std::vector<std::string> Lines(HWND list);
int Count(HWND list);
int Selection(HWND list);
void Select(HWND list, int row);
// Appends a piece of pipe text as the reader does.
void Append(HWND list, std::string text);

// Every text a status line (of any window) is given, in order (window thread).
class StatusRecorder {
 public:
  StatusRecorder();
  ~StatusRecorder();
  StatusRecorder(const StatusRecorder&) = delete;
  StatusRecorder& operator=(const StatusRecorder&) = delete;
  const std::vector<std::string>& Texts() const { return texts_; }
  int CountOf(const std::string& text) const;
  // How many texts begin with prefix.
  int CountStartingWith(const std::string& prefix) const;
  void Clear() { texts_.clear(); }

 private:
  std::vector<std::string> texts_;
};

// Polls a condition with a deadline while the event loop runs.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
