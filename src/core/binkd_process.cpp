/*
 * Finds a running binkd from its pid file and works out, from /proc and the systemd unit files,
 * which user, groups and sandbox it runs with. FindBinkd drives most of it: the pid leads to the
 * process name, then to the status and cgroup texts, and the unit found there leads to the sandbox
 * settings. Socket sharing, process age and file access are separate questions that a caller asks
 * with the pid, or with the user and groups found. Nothing is kept between calls, and a process
 * may vanish between two reads, so an unreadable /proc entry is an ordinary result and not an
 * error.
 */
#include "core/binkd_process.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace binkd {

namespace {

namespace fs = std::filesystem;

// Reads until the end of the stream instead of asking for the size first, because files in /proc
// report a size of 0. An empty file gives "", one that cannot be opened gives none.
std::optional<std::string> ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Trim(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

// Compares exactly, so the value must already be in lower case, as ApplyUnitFile makes it.
bool IsTrue(const std::string& value) { return value == "yes" || value == "true" || value == "on" || value == "1"; }

// Changes only the settings the file names, so calling it for one file after another on the same
// sandbox layers them.
void ApplyUnitFile(const fs::path& file, UnitSandbox& sandbox) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = Trim(line.substr(0, equals));
    std::string value = Trim(line.substr(equals + 1));
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    // Assigns instead of or-ing, so a later "no" switches off an earlier "yes". "read-only" counts
    // as false here, since the home directories then stay readable.
    if (key == "ProtectHome") sandbox.protectHome = IsTrue(value) || value == "tmpfs";
    if (key == "PrivateTmp") sandbox.privateTmp = IsTrue(value);
  }
}

// "Uid:\t64000\t64000\t64000\t64000": the numbers after key.
std::vector<long> StatusNumbers(const std::string& status, const std::string& key) {
  std::vector<long> numbers;
  std::istringstream lines(status);
  std::string line;
  while (std::getline(lines, line)) {
    // A prefix test at position 0: the key must begin the line, and its colon keeps it from
    // matching a longer field name.
    if (line.rfind(key, 0) != 0) continue;
    std::istringstream values(line.substr(key.size()));
    long value;
    while (values >> value) numbers.push_back(value);
  }
  return numbers;
}

// The service of a cgroup line "0::/system.slice/binkd.service".
std::string ServiceOf(const std::string& cgroup) {
  std::istringstream lines(cgroup);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t end = line.find(".service");
    if (end == std::string::npos) continue;
    std::size_t start = line.rfind('/', end);
    if (start == std::string::npos) continue;
    // The 8 is the length of ".service", which stays in the result. For
    // "0::/system.slice/binkd.service" start is the slash before "binkd", so the text returned is
    // "binkd.service".
    return line.substr(start + 1, end + 8 - start - 1);
  }
  return "";
}

// The socket inodes among a process's open files; none when they cannot be listed.
std::optional<std::set<std::string>> SocketsOf(const fs::path& process) {
  std::error_code error;
  fs::directory_iterator fds(process / "fd", error);
  if (error) return std::nullopt;
  std::set<std::string> sockets;
  for (const fs::directory_entry& fd : fds) {
    std::error_code ignored;
    std::string target = fs::read_symlink(fd.path(), ignored).string();
    // The link target reads like "socket:[12345]", and the same text in two processes means the
    // same socket. A descriptor closed meanwhile gives an empty target and is passed over.
    if (target.rfind("socket:", 0) == 0) sockets.insert(target);
  }
  return sockets;
}

// Every process below pid, from the parent numbers in /proc/N/stat.
std::vector<pid_t> Descendants(pid_t pid, const fs::path& proc) {
  std::map<pid_t, std::vector<pid_t>> children;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(proc, error)) {
    std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::optional<std::string> stat = ReadText(entry.path() / "stat");
    if (!stat) continue;
    // The process name stands in parentheses and may itself hold blanks or ")", so the fields are
    // counted from the last ")": first the state, then the parent's pid.
    std::size_t close = stat->rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat->substr(close + 1));
    std::string state;
    long parent = 0;
    if (fields >> state >> parent) children[static_cast<pid_t>(parent)].push_back(std::stoi(name));
  }
  std::vector<pid_t> found;
  // Walks the tree with a list of pids still to expand, so grandchildren are found too; pid itself
  // is not in the result.
  std::vector<pid_t> next = {pid};
  while (!next.empty()) {
    pid_t current = next.back();
    next.pop_back();
    for (pid_t child : children[current]) {
      found.push_back(child);
      next.push_back(child);
    }
  }
  return found;
}

}  // namespace

std::optional<bool> SocketsShared(pid_t pid, const SystemFiles& files) {
  std::optional<std::set<std::string>> own = SocketsOf(files.proc / std::to_string(pid));
  if (!own) return std::nullopt;
  // Without sockets of its own there is nothing to share, and the scan of /proc is spared.
  if (own->empty()) return false;
  for (pid_t child : Descendants(pid, files.proc)) {
    std::optional<std::set<std::string>> theirs = SocketsOf(files.proc / std::to_string(child));
    if (!theirs) continue;  // gone meanwhile
    for (const std::string& socket : *theirs) {
      if (own->count(socket) != 0) return true;
    }
  }
  return false;
}

std::optional<UnitSandbox> ReadUnitSandbox(const std::string& unit, const SystemFiles& files) {
  // The name is appended to each unit directory, so a slash could lead out of it, and an empty
  // name would stand for the directory itself.
  if (unit.empty() || unit.find('/') != std::string::npos) return std::nullopt;
  std::optional<UnitSandbox> sandbox;
  // The first directory holding the unit wins; drop-ins of every directory apply on top.
  for (const fs::path& directory : files.unitDirectories) {
    if (fs::is_regular_file(directory / unit)) {
      sandbox = UnitSandbox{};
      ApplyUnitFile(directory / unit, *sandbox);
      break;
    }
  }
  if (!sandbox) return sandbox;
  std::vector<fs::path> dropIns;
  for (const fs::path& directory : files.unitDirectories) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory / (unit + ".d"), error)) {
      if (entry.path().extension() == ".conf") dropIns.push_back(entry.path());
    }
  }
  // Sorted by file name across directories, so 20-b.conf overrides 10-a.conf wherever the two lie.
  std::sort(dropIns.begin(), dropIns.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  for (const fs::path& dropIn : dropIns) ApplyUnitFile(dropIn, *sandbox);
  return sandbox;
}

std::string ProcessName(pid_t pid, const SystemFiles& files) {
  std::optional<std::string> comm = ReadText(files.proc / std::to_string(pid) / "comm");
  return comm ? Trim(*comm) : "";
}

std::optional<long long> ProcessAge(pid_t pid, const SystemFiles& files) {
  std::optional<std::string> stat = ReadText(files.proc / std::to_string(pid) / "stat");
  std::optional<std::string> uptime = ReadText(files.proc / "uptime");
  if (!stat || !uptime) return std::nullopt;
  // The name in parentheses may hold blanks; field 22, the start in clock ticks, follows.
  std::size_t close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat->substr(close + 1));
  std::string field;
  unsigned long long start = 0;
  // The first field after the name is number 3, the state, hence the count starts there.
  for (int number = 3; fields >> field; ++number) {
    if (number == 22) {
      start = std::strtoull(field.c_str(), nullptr, 10);
      break;
    }
  }
  double up = std::strtod(uptime->c_str(), nullptr);
  long ticks = sysconf(_SC_CLK_TCK);
  if (ticks <= 0) return std::nullopt;
  // Both values are cut to whole seconds since boot. With 100 ticks a second, a start of 12345 is
  // second 123; at an uptime of 1000.57 the age is 1000 - 123 = 877.
  long long age = static_cast<long long>(up) - static_cast<long long>(start / static_cast<unsigned long long>(ticks));
  return std::max(0LL, age);
}

BinkdState FindBinkd(const std::string& pidFile, const SystemFiles& files) {
  BinkdState state;
  std::ifstream in(pidFile);
  if (!in) {
    // Saved at once, since building the strings below may change errno.
    int error = errno;
    if (error == ENOENT) {
      state.running = BinkdState::kNotRunning;
      state.detail = "no " + pidFile;
    } else {
      // The file may exist but be closed to us, so running stays kUnknown.
      state.detail = pidFile + ": " + std::strerror(error);
    }
    return state;
  }
  long number = 0;
  if (!(in >> number) || number <= 0) {
    state.running = BinkdState::kNotRunning;
    state.detail = "no pid in " + pidFile;
    return state;
  }
  auto pid = static_cast<pid_t>(number);
  std::string name = ProcessName(pid, files);
  // A pid file can outlive its process and the number can be given to another program, so the name
  // decides.
  if (name != "binkd") {
    state.running = BinkdState::kNotRunning;
    state.detail = "pid " + std::to_string(pid) + " of " + pidFile + (name.empty() ? " is gone" : " is " + name);
    return state;
  }
  state.running = BinkdState::kRunning;
  BinkdProcess process;
  process.pid = pid;
  fs::path proc = files.proc / std::to_string(pid);
  std::string status = ReadText(proc / "status").value_or("");
  std::vector<long> uids = StatusNumbers(status, "Uid:");
  std::vector<long> gids = StatusNumbers(status, "Gid:");
  // The state is then kRunning with no process set, so callers must check process even when binkd
  // runs.
  if (uids.size() < 4 || gids.size() < 4) return state;  // gone between the reads
  // The four numbers are the real, effective, saved and file system ids; index 3 is the one the
  // kernel checks when a file is opened.
  process.uid = static_cast<uid_t>(uids[3]);
  process.groups.push_back(static_cast<gid_t>(gids[3]));
  for (long group : StatusNumbers(status, "Groups:")) process.groups.push_back(static_cast<gid_t>(group));
  process.unit = ServiceOf(ReadText(proc / "cgroup").value_or(""));
  // With no unit found, both sandbox flags keep their default of false.
  if (std::optional<UnitSandbox> sandbox = ReadUnitSandbox(process.unit, files)) process.sandbox = *sandbox;
  state.process = process;
  return state;
}

std::optional<bool> UserMayRead(const fs::path& path, uid_t uid, const std::vector<gid_t>& groups) {
  if (uid == 0) return true;
  // Only the first class that fits counts, as in the kernel: an owner without the owner bit is
  // refused even if the group or other bits would allow it.
  auto allowed = [&](const struct stat& info, mode_t ownerBit, mode_t groupBit, mode_t otherBit) {
    if (info.st_uid == uid) return (info.st_mode & ownerBit) != 0;
    if (std::find(groups.begin(), groups.end(), info.st_gid) != groups.end()) return (info.st_mode & groupBit) != 0;
    return (info.st_mode & otherBit) != 0;
  };
  fs::path absolute = path.lexically_normal();
  fs::path walked = absolute.root_path();
  fs::path relative = absolute.relative_path();
  // Each directory is checked before the next part is added, so for /a/b/c the search bit is
  // tested on /, /a and /a/b, and the file itself is left to the read test below. A relative path
  // has an empty root, so the first stat fails and the answer is none.
  for (const fs::path& part : relative) {
    struct stat info;
    if (stat(walked.c_str(), &info) != 0) return std::nullopt;
    if (!allowed(info, S_IXUSR, S_IXGRP, S_IXOTH)) return false;
    walked /= part;
  }
  struct stat info;
  if (stat(absolute.c_str(), &info) != 0) return std::nullopt;
  return allowed(info, S_IRUSR, S_IRGRP, S_IROTH);
}

std::string UserName(uid_t uid) {
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[1024];
  // A return of 0 with found still null means there is no such user. That case and a failed
  // lookup, such as an entry too large for the buffer, both fall through to the number.
  if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  return std::to_string(uid);
}

}  // namespace binkd
