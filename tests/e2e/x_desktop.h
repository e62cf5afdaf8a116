// A real X server (Xvfb, on a display number it picks itself) with a real window manager
// (openbox), driven with xdotool as a user's mouse and keyboard would, and photographed with
// ImageMagick's import.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child.h"

namespace e2e {

struct WindowBox {
  int x = 0, y = 0, width = 0, height = 0;  // the window's client area on the screen
  bool operator==(const WindowBox&) const = default;
};

class XDesktop {
 public:
  // The programs the desktop needs that are not installed; empty when all are there.
  static std::vector<std::string> MissingPrograms();

  // Starts the server and the window manager; an empty text when both are up, else why not.
  std::string Start(const std::filesystem::path& logDirectory);

  // DISPLAY=... and the Qt platform for programs that open windows here.
  std::vector<std::string> ClientEnv() const;

  // The id of the window whose title is exactly `title`, if there is one.
  std::optional<std::string> FindWindow(const std::string& title) const;
  std::optional<WindowBox> Box(const std::string& window) const;
  bool Activate(const std::string& window) const;
  bool IsActive(const std::string& window) const;
  // A click at a point of a window's client area, x and y from its top left corner.
  bool Click(const std::string& window, int x, int y) const;
  bool Type(const std::string& text) const;
  bool Key(const std::string& keys) const;
  bool Move(const std::string& window, int x, int y) const;
  // The whole screen into a PNG file.
  bool Screenshot(const std::filesystem::path& file) const;

 private:
  RunResult Xdotool(const std::vector<std::string>& args) const;
  bool WindowManagerUp() const;

  std::string display_;
  std::unique_ptr<Child> server_;
  std::unique_ptr<Child> windowManager_;
};

}  // namespace e2e
