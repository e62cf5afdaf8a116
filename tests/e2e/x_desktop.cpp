/*
 * Runs a private X desktop for the end-to-end tests by launching command line programs and reading
 * their output. Start has to succeed before the other window and input calls: it launches Xvfb,
 * learns the display number through a pipe, and then launches openbox on that display. The number
 * is kept in display_, and ClientEnv turns it into the environment handed to the later programs.
 * Window ids travel as the text xdotool printed, from FindWindow into calls such as Box, Activate
 * and Click.
 */
#include "x_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <sstream>

namespace e2e {

namespace {

using namespace std::chrono_literals;

// Looked up by name in MissingPrograms; a program newly launched from this code belongs here too,
// or its absence shows up as a failed step instead.
const char* const kPrograms[] = {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import"};

// The display number Xvfb writes to its -displayfd descriptor once it accepts clients.
std::string ReadDisplayNumber(int fd) {
  // Reads one byte at a time up to the newline, so a number cut short by end of file or the
  // deadline is dropped, not returned as a wrong display. The 100 ms poll lets the loop look at
  // the deadline while Xvfb is silent.
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, 100) <= 0) continue;
    char c;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return number;
    number += c;
  }
  return {};
}

// The number after `label` in xwininfo's report.
std::optional<int> Field(const std::string& report, const std::string& label) {
  // The search is case-sensitive and takes the first match, so "Width:" does not stop at "Border
  // width:". stoi skips the blanks after the label and stops at the line end; it throws if no
  // number follows.
  std::size_t at = report.find(label);
  if (at == std::string::npos) return std::nullopt;
  return std::stoi(report.substr(at + label.size()));
}

}  // namespace

std::vector<std::string> XDesktop::MissingPrograms() {
  std::vector<std::string> missing;
  for (const char* program : kPrograms)
    if (FindProgram(program).empty()) missing.push_back(program);
  return missing;
}

std::string XDesktop::Start(const std::filesystem::path& logDirectory) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "no pipe for Xvfb's display number";
  ChildOptions options;
  options.output = logDirectory / "xvfb.txt";
  // Xvfb is told to write to descriptor 3, so the write end of the pipe has to reach it under that
  // number.
  options.handOverFd = fds[1];
  server_ = std::make_unique<Child>(
      std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, options);
  // The parent's copy of the write end must go before the read; while it is open, an Xvfb that
  // exits early would give no end of file, and the wait would last the full 30 seconds.
  close(fds[1]);
  std::string number = ReadDisplayNumber(fds[0]);
  close(fds[0]);
  if (number.empty()) return "Xvfb did not start (see xvfb.txt)";
  display_ = ":" + number;
  ChildOptions wmOptions;
  wmOptions.env = ClientEnv();
  wmOptions.output = logDirectory / "openbox.txt";
  windowManager_ = std::make_unique<Child>(std::vector<std::string>{"openbox", "--sm-disable"}, wmOptions);
  // A running openbox process may not manage windows yet, so its announcement on the root window
  // is awaited.
  if (!WaitFor([&] { return WindowManagerUp(); }, 30s)) return "openbox did not come up (see openbox.txt)";
  return {};
}

std::vector<std::string> XDesktop::ClientEnv() const { return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"}; }

bool XDesktop::WindowManagerUp() const {
  RunResult r = Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, ClientEnv(), 10s);
  // xprop can answer without having found the property, so the exit code alone is not enough; the
  // text must name a window.
  return r.exitCode == 0 && r.out.find("window id") != std::string::npos;
}

RunResult XDesktop::Xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, ClientEnv(), 15s);
}

std::optional<std::string> XDesktop::FindWindow(const std::string& title) const {
  // xdotool takes a regular expression; the titles searched for hold no special characters.
  RunResult r = Xdotool({"search", "--name", "^" + title + "$"});
  std::istringstream ids(r.out);
  std::string id;
  // If several windows share the title, the first id listed wins.
  if (r.exitCode != 0 || !std::getline(ids, id) || id.empty()) return std::nullopt;
  return id;
}

std::optional<WindowBox> XDesktop::Box(const std::string& window) const {
  RunResult r = Run({"xwininfo", "-id", window}, ClientEnv(), 10s);
  if (r.exitCode != 0) return std::nullopt;
  auto x = Field(r.out, "Absolute upper-left X:"), y = Field(r.out, "Absolute upper-left Y:");
  auto width = Field(r.out, "Width:"), height = Field(r.out, "Height:");
  if (!x || !y || !width || !height) return std::nullopt;
  return WindowBox{*x, *y, *width, *height};
}

bool XDesktop::Activate(const std::string& window) const {
  return Xdotool({"windowactivate", "--sync", window}).exitCode == 0;
}

bool XDesktop::IsActive(const std::string& window) const {
  RunResult r = Xdotool({"getactivewindow"});
  // A plain text comparison, so `window` must be the decimal id as xdotool prints it; the same id
  // in hexadecimal would not match.
  return r.exitCode == 0 && r.out.substr(0, r.out.find('\n')) == window;
}

bool XDesktop::Click(const std::string& window, int x, int y) const {
  // Moving and clicking share one xdotool call, and --sync holds the click back until the pointer
  // has moved.
  return Xdotool({"mousemove", "--window", window, "--sync", std::to_string(x), std::to_string(y), "click", "1"})
             .exitCode == 0;
}

// The keys go to whichever window has the focus, so activate the target first. At 40 ms a
// character, the 15 seconds in Xdotool leave room for about 375 characters.
bool XDesktop::Type(const std::string& text) const { return Xdotool({"type", "--delay", "40", text}).exitCode == 0; }

bool XDesktop::Key(const std::string& keys) const { return Xdotool({"key", "--delay", "40", keys}).exitCode == 0; }

bool XDesktop::Move(const std::string& window, int x, int y) const {
  // No --sync: the window manager may place the frame a few pixels off the asked position.
  return Xdotool({"windowmove", window, std::to_string(x), std::to_string(y)}).exitCode == 0;
}

bool XDesktop::Screenshot(const std::filesystem::path& file) const {
  return Run({"import", "-window", "root", file.string()}, ClientEnv(), 20s).exitCode == 0;
}

}  // namespace e2e
