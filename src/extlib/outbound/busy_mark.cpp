#include "outbound/busy_mark.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "outbound/file_util.h"

namespace outbound_detail {

namespace {

std::string PidLine(pid_t pid) { return std::to_string(pid) + "\n"; }

// A mark this process made: the file it created (inode numbers are reused, so the content
// counts too) and the process (a forked child inherits the list, not the marks).
struct Mark {
  dev_t device = 0;
  ino_t inode = 0;
  pid_t maker = 0;
};

// The marks made here, by path. What is left at a normal exit is removed then, so that binkd
// is not kept from the node.
class MarkRegistry {
 public:
  ~MarkRegistry() {
    for (const auto& [path, mark] : marks_) RemoveIfOurs(path, mark);
  }

  void Add(const std::string& path, Mark mark) {
    std::lock_guard lock(mutex_);
    marks_[path] = mark;
  }

  bool Remove(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto found = marks_.find(path);
    if (found == marks_.end() || found->second.maker != getpid()) return false;
    Mark mark = found->second;
    marks_.erase(found);
    return RemoveIfOurs(path, mark);
  }

 private:
  // Someone may have removed a stale-looking mark and made their own: that one stays.
  static bool RemoveIfOurs(const std::string& path, const Mark& mark) {
    if (mark.maker != getpid()) return false;
    std::optional<FileStat> now = StatFile(path);
    if (!now || now->device != mark.device || now->inode != mark.inode) return false;
    if (ReadFile(path) != PidLine(mark.maker)) return false;
    return unlink(path.c_str()) == 0;
  }

  std::mutex mutex_;
  std::map<std::string, Mark> marks_;
};

MarkRegistry& Registry() {
  static MarkRegistry registry;
  return registry;
}

// A mark or calling flag of the node in another case than ours (written by other software).
bool OtherMarkExists(const bso::NodeLocation& location, const std::string& ours) {
  for (const DirEntry& entry : ListDirectory(location.directory)) {
    std::optional<bso::NodeFileName> name = bso::ParseNodeFileName(entry.name);
    if (!name || entry.directory || location.directory + "/" + entry.name == ours) continue;
    if (name->kind != bso::FileKind::kBusy && name->kind != bso::FileKind::kCalling) continue;
    std::string base = entry.name.substr(0, 8);
    for (char& c : base) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (base == location.base) return true;
  }
  return false;
}

// Whether the file is a mark or calling flag of the node, in any case.
bool IsMarkOf(const DirEntry& entry, const std::string& base) {
  std::optional<bso::NodeFileName> name = bso::ParseNodeFileName(entry.name);
  if (!name || entry.directory) return false;
  if (name->kind != bso::FileKind::kBusy && name->kind != bso::FileKind::kCalling) return false;
  std::string lower = entry.name.substr(0, 8);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == base;
}

// The pid binkd writes ("12777\n"); none for an empty mark or one that holds no such number.
std::optional<pid_t> PidInside(const std::string& content) {
  std::size_t end = content.find_last_not_of(" \t\r\n");
  if (end == std::string::npos || end >= 10) return std::nullopt;
  long value = 0;
  for (std::size_t i = 0; i <= end; ++i) {
    if (content[i] < '0' || content[i] > '9') return std::nullopt;
    value = value * 10 + (content[i] - '0');
  }
  if (value <= 0 || value > 0x3FFFFFFF) return std::nullopt;
  return static_cast<pid_t>(value);
}

// A process of another user answers EPERM: it runs all the same.
bool ProcessRuns(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

std::optional<BusyHolder> JudgeMark(const std::string& path, std::time_t now) {
  // Opened once, so that the content and the times belong to the same file.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!fd.Valid() || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  char bytes[32];
  ssize_t got = read(fd.Get(), bytes, sizeof bytes);
  BusyHolder holder;
  holder.path = path;
  holder.device = info.st_dev;
  holder.inode = info.st_ino;
  holder.pid = got > 0 ? PidInside(std::string(bytes, static_cast<std::size_t>(got))) : std::nullopt;
  holder.running = holder.pid && ProcessRuns(*holder.pid);
  holder.untouchedSeconds = static_cast<std::int64_t>(now) - static_cast<std::int64_t>(info.st_mtime);
  holder.stale = !holder.running && holder.untouchedSeconds >= kStaleMarkSeconds;
  return holder;
}

std::string AgeText(std::int64_t seconds) {
  if (seconds < 120) return std::to_string(seconds < 0 ? 0 : seconds) + " s";
  if (seconds < 120 * 60) return std::to_string(seconds / 60) + " min";
  if (seconds < 48 * 3600) return std::to_string(seconds / 3600) + " h";
  return std::to_string(seconds / 86400) + " d";
}

// Moves the mark aside and removes it if it is still the file that was judged; otherwise puts
// it back. A holder that touches its mark meanwhile keeps it.
bool RemoveJudgedMark(const BusyHolder& holder, std::time_t now, std::string& reason) {
  std::string aside = TemporaryNameFor(holder.path);
  if (rename(holder.path.c_str(), aside.c_str()) != 0) {
    if (errno == ENOENT) return true;  // its holder removed it meanwhile
    reason = holder.path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info;
  bool same = lstat(aside.c_str(), &info) == 0 && info.st_dev == holder.device && info.st_ino == holder.inode &&
              static_cast<std::int64_t>(info.st_mtime) == static_cast<std::int64_t>(now) - holder.untouchedSeconds;
  if (same && unlink(aside.c_str()) == 0) return true;
  int error = errno;
  RenameNoReplace(aside, holder.path);
  reason = holder.path + (same ? std::string(": ") + std::strerror(error) : ": changed while it was cleared");
  return false;
}

}  // namespace

std::vector<BusyHolder> FindBusyHolders(const std::vector<bso::NodeLocation>& locations, std::time_t now) {
  std::vector<BusyHolder> holders;
  std::vector<std::string> seen;
  for (const bso::NodeLocation& location : locations) {
    for (const DirEntry& entry : ListDirectory(location.directory)) {
      if (!IsMarkOf(entry, location.base)) continue;
      std::string path = location.directory + "/" + entry.name;
      if (std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
      seen.push_back(path);
      if (std::optional<BusyHolder> holder = JudgeMark(path, now)) holders.push_back(*holder);
    }
  }
  return holders;
}

BusyClearing ClearStaleBusyMarks(const std::vector<bso::NodeLocation>& locations, std::time_t now) {
  std::vector<BusyHolder> holders = FindBusyHolders(locations, now);
  if (holders.empty()) return {BusyClearing::kNotBusy, ""};
  for (const BusyHolder& holder : holders)
    if (!holder.stale) return {BusyClearing::kNotStale, holder.path + ": " + holder.Describe()};
  for (const BusyHolder& holder : holders) {
    std::string reason;
    if (!RemoveJudgedMark(holder, now, reason)) return {BusyClearing::kFailed, reason};
  }
  return {BusyClearing::kCleared, ""};
}

bool TakeBusyMark(const bso::NodeLocation& location) {
  MarkRegistry& registry = Registry();  // constructed before any mark exists
  if (!MakeDirectories(location.directory)) return false;
  std::string path = location.Path("bsy");
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.Valid()) return false;
  AdoptDirectoryGroup(fd.Get(), location.directory);
  std::string pid = PidLine(getpid());
  struct stat info;
  bool made =
      write(fd.Get(), pid.data(), pid.size()) == static_cast<ssize_t>(pid.size()) && fstat(fd.Get(), &info) == 0;
  int error = made ? EEXIST : errno;
  fd.Reset();
  // binkd makes the .csy before it connects and the .bsy only after the handshake.
  if (!made || OtherMarkExists(location, path)) {
    unlink(path.c_str());
    errno = error;
    return false;
  }
  registry.Add(path, {info.st_dev, info.st_ino, getpid()});
  return true;
}

bool ReleaseBusyMark(const bso::NodeLocation& location) { return Registry().Remove(location.Path("bsy")); }

}  // namespace outbound_detail

std::string BusyHolder::Describe() const {
  std::string who = pid ? "pid " + std::to_string(*pid) + (running ? " running" : " gone") : "empty mark";
  if (stale) return who + ", untouched " + outbound_detail::AgeText(untouchedSeconds) + ": stale";
  return who + ", touched " + outbound_detail::AgeText(untouchedSeconds) + " ago";
}
