// The running binkd as the console can see it from outside: the process its pid file names,
// the user it runs as, and what its systemd unit hides from it. Read from /proc and the unit
// files; nothing here talks to binkd. Any thread.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace binkd {

// Where the system's files are; tests point them at fixtures (a unit with ProtectHome=yes).
struct SystemFiles {
  std::filesystem::path proc = "/proc";
  std::vector<std::filesystem::path> unitDirectories = {"/etc/systemd/system", "/run/systemd/system",
                                                        "/lib/systemd/system", "/usr/lib/systemd/system"};
};

// The sandbox settings of a systemd unit that change what binkd can read.
struct UnitSandbox {
  bool protectHome = false;  // ProtectHome=yes or tmpfs: /home, /root and /run/user are empty
  bool privateTmp = false;   // PrivateTmp=yes: /tmp and /var/tmp are binkd's own
};
// The unit file and its drop-ins (name.d/*.conf), the last setting winning; none when no file
// of that name exists.
std::optional<UnitSandbox> ReadUnitSandbox(const std::string& unit, const SystemFiles& files = {});

struct BinkdProcess {
  pid_t pid = 0;
  uid_t uid = 0;              // the file system user id: the one that opens files
  std::vector<gid_t> groups;  // its group and supplementary groups
  std::string unit;           // its systemd service ("binkd.service"), "" when none
  UnitSandbox sandbox;
};

struct BinkdState {
  enum Running { kUnknown, kRunning, kNotRunning } running = kUnknown;
  std::optional<BinkdProcess> process;  // when running
  // Why it is not running or unknown: "no /run/ftn/binkd.pid", "pid 4242 of
  // /run/ftn/binkd.pid is gone", "/run/ftn/binkd.pid: Permission denied".
  std::string detail;
};

// Looks at the process named by pidFile: running when it exists and its name is binkd.
BinkdState FindBinkd(const std::string& pidFile, const SystemFiles& files = {});

// Whether a process below pid holds one of pid's sockets. binkd forks each incoming session
// with its listening socket, which the session closes soon after; binkd 1.1a's reload on
// SIGHUP binds that socket anew and stops its server when a copy is still open. none when it
// cannot be told (the process is another user's).
std::optional<bool> SocketsShared(pid_t pid, const SystemFiles& files = {});

// The process's name (/proc/PID/comm), "" when it is gone.
std::string ProcessName(pid_t pid, const SystemFiles& files = {});
// Seconds since the process started, none when it is gone.
std::optional<long long> ProcessAge(pid_t pid, const SystemFiles& files = {});

// Whether user (with groups) may read path by its mode bits (searching every directory on the
// way, reading the file); none when this process cannot tell (a directory it cannot see).
// root may read anything.
std::optional<bool> UserMayRead(const std::filesystem::path& path, uid_t uid, const std::vector<gid_t>& groups);

// The user's name, or its number when it has none.
std::string UserName(uid_t uid);

}  // namespace binkd
