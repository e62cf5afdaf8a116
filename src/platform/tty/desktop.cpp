// Icons (their pixels mean nothing on a terminal: a loaded pointer is a handle only) and the
// switch list (the program's own frames and, inside tmux, tmux's windows: the other programs a
// terminal user switches to).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "pm/testing.h"
#include "switch_entries.h"
#include "text/utf8.h"
#include "tty_core.h"

namespace {

std::set<ULONG>& Registered() {
  static std::set<ULONG> ids;
  return ids;
}
HPOINTER nextPointer = 1;
int loads = 0;

// tmux's windows get switch handles of their own, above the program's.
constexpr HSWITCH kFirstTmuxSwitch = 0x40000000;
struct TmuxWindow {
  std::string id;  // "@N", tmux's own name for the window, never a text of the user's
  std::string name;
};
std::vector<TmuxWindow> tmuxWindows;  // as the last query found them; index = handle - first

extern "C" char** environ;

// Runs tmux with these arguments (no shell) and returns what it wrote, or false when it could
// not run, failed or took more than two seconds. The tmux server is the one $TMUX names.
bool RunTmux(const std::vector<std::string>& args, std::string* out) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv{const_cast<char*>("tmux")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  int failed = posix_spawnp(&child, "tmux", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (failed != 0) {
    close(fds[0]);
    return false;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  bool timedOut = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      timedOut = true;
      break;
    }
    char buffer[4096];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    if (out != nullptr) out->append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (timedOut) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool InsideTmux() {
  const char* tmux = std::getenv("TMUX");
  return tmux != nullptr && *tmux != '\0';
}

// tmux's windows of every session, by id and name.
void QueryTmuxWindows() {
  tmuxWindows.clear();
  std::string listing;
  if (!InsideTmux() || !RunTmux({"list-windows", "-a", "-F", "#{window_id}\t#{window_name}"}, &listing)) return;
  std::size_t at = 0;
  while (at < listing.size()) {
    std::size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(at, end - at);
    at = end + 1;
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos || line.empty() || line[0] != '@') continue;
    tmuxWindows.push_back(TmuxWindow{line.substr(0, tab), line.substr(tab + 1)});
  }
}

}  // namespace

void PmRegisterPointer(ULONG id, int width, int height, const ULONG* argb) {
  if (argb == nullptr || width <= 0 || height <= 0) return;
  Registered().insert(id);
}

HPOINTER WinLoadPointer(HWND, HMODULE, ULONG id) {
  if (!Registered().count(id)) return 0;
  ++loads;
  return nextPointer++;
}

int PmPointerLoads() { return loads; }

ULONG WinQuerySwitchList(HAB, SWBLOCK* block, ULONG cbBuffer) {
  // Entries whose frame is gone are left out.
  std::vector<SWENTRY> all;
  for (const SWENTRY& e : pm::OwnSwitchEntries())
    if (pm::Find(e.swctl.hwnd) != nullptr) all.push_back(e);
  QueryTmuxWindows();
  for (std::size_t i = 0; i < tmuxWindows.size(); ++i) {
    SWENTRY e{};
    e.hswitch = kFirstTmuxSwitch + static_cast<HSWITCH>(i);
    e.swctl.uchVisibility = SWL_VISIBLE;
    e.swctl.fbJump = SWL_JUMPABLE;
    std::snprintf(e.swctl.szSwtitle, sizeof e.swctl.szSwtitle, "%s", tmuxWindows[i].name.c_str());
    text::TrimBrokenTail(e.swctl.szSwtitle);
    all.push_back(e);
  }
  return pm::FillSwitchBlock(all, block, cbBuffer);
}

APIRET WinSwitchToProgram(HSWITCH hswitch) {
  if (hswitch >= kFirstTmuxSwitch) {
    std::size_t index = hswitch - kFirstTmuxSwitch;
    if (index >= tmuxWindows.size()) return 1;
    const std::string& id = tmuxWindows[index].id;
    if (!RunTmux({"select-window", "-t", id}, nullptr)) return 1;
    // A window of another session: the terminal's client goes over to that session (no client,
    // as in a detached session, leaves it at the selection).
    RunTmux({"switch-client", "-t", id}, nullptr);
    return NO_ERROR;
  }
  for (const SWENTRY& e : pm::OwnSwitchEntries()) {
    if (e.hswitch != hswitch) continue;
    if (pm::Find(e.swctl.hwnd) == nullptr) return 1;
    WinSetWindowPos(e.swctl.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW | SWP_ACTIVATE);
    return NO_ERROR;
  }
  return 1;
}

// A terminal has no pixels: a window's grab is its cells as it draws them alone (no sibling or
// other frame over it), each 8 by 16 pixels of its background with a block of its text's
// colour in the middle where a character stands.
PmImage PmGrabWindow(HWND hwnd) {
  return pm::OnWindowThreadResult<PmImage>([hwnd] {
    PmImage image;
    pm::Window* w = pm::Find(hwnd);
    if (w == nullptr) return image;
    pm::CellRect r = pm::ScreenRectOf(w);
    pm::ScreenBuffer screen;
    screen.Resize(pm::Screen().Cols(), pm::Screen().Rows());
    pm::PaintAlone(screen, hwnd);
    image.width = w->pos.cx;
    image.height = std::min<LONG>(w->pos.cy, pm::RowsToPx(r.rows));
    if (image.width <= 0 || image.height <= 0) return PmImage{};
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0xFF000000);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        int col = r.col + x / pm::kCellCx, row = r.row + y / pm::kCellCy;
        if (col < 0 || row < 0 || col >= screen.Cols() || row >= screen.Rows()) continue;
        const pm::Cell* cell = &screen.At(col, row);
        if (cell->width == 0 && col > 0) cell = &screen.At(col - 1, row);
        int cx = x % pm::kCellCx, cy = y % pm::kCellCy;
        bool ink = cell->glyph != " " && !cell->glyph.empty() && cx >= 2 && cx < 6 && cy >= 4 && cy < 12;
        pm::Rgb rgb = ink ? cell->fg : cell->bg;
        if (cell->attrs & pm::kAttrReverse) rgb = ink ? cell->bg : cell->fg;
        image.pixels[static_cast<std::size_t>(y) * image.width + x] = 0xFF000000 | rgb;
      }
    }
    return image;
  });
}
