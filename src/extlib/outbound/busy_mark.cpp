#include "outbound/busy_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

bool TakeBusyMark(const bso::NodeLocation& location) {
  MarkRegistry& registry = Registry();  // constructed before any mark exists
  if (!MakeDirectories(location.directory)) return false;
  std::string path = location.Path("bsy");
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.Valid()) return false;
  AdoptDirectoryGroup(fd.Get(), location.directory);
  std::string pid = PidLine(getpid());
  struct stat info;
  bool made = write(fd.Get(), pid.data(), pid.size()) == static_cast<ssize_t>(pid.size()) &&
              fstat(fd.Get(), &info) == 0;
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

bool ReleaseBusyMark(const bso::NodeLocation& location) {
  return Registry().Remove(location.Path("bsy"));
}

}  // namespace outbound_detail
