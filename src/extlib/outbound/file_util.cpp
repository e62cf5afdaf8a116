/*
 * Reads, lists and atomically replaces files and makes directories, so that other processes
 * working in the same tree see whole files they can still open. New content goes to a temporary
 * file in the target's directory, gets its ownership there, is synced, and only then takes the
 * real name by a rename. Failures come back as false, an empty string or nullopt, and the writing
 * paths save errno across their cleanup so the caller sees the first error. The fault hook is
 * asked before directories, temporaries and renames, so one replacement asks it twice for the same
 * path.
 */
#include "outbound/file_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace outbound_detail {

namespace {

FaultHook faultHook;
// Per thread: undoing a write on one thread leaves the hook in force on the others.
thread_local int faultsOff = 0;

bool GroupWritable(const std::string& directory) {
  struct stat info;
  return stat(directory.c_str(), &info) == 0 && (info.st_mode & S_IWGRP) != 0;
}

// A short write is continued from where it stopped, and a signal before any byte was written just
// repeats the call. Empty data succeeds without a write.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Writes a complete temporary file beside path, owned as old was (or as a new file of the
// directory); returns its name, or "" on failure with errno set.
std::string WriteTemporary(const std::string& path, std::string_view content, const std::optional<FileStat>& old) {
  // Asked before anything is created, so a fault here leaves no temporary behind.
  if (Faulted(path)) return {};
  std::string temporary = TemporaryNameFor(path);
  UniqueFd fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.Valid()) return {};
  if (old) KeepOwnership(fd.Get(), *old, DirectoryOf(path));
  else AdoptDirectoryGroup(fd.Get(), DirectoryOf(path));
  // Synced before the caller renames it, so that after a crash the real name does not stand for
  // content that never reached the disk.
  bool written = WriteAll(fd.Get(), content) && fsync(fd.Get()) == 0;
  int error = errno;
  fd.Reset();
  if (!written) {
    unlink(temporary.c_str());
    errno = error;
    return {};
  }
  return temporary;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test a self-move would close the descriptor it is meant to keep.
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

// The caller must close the result from here on; the move operations rely on this so that one
// object alone closes it.
int UniqueFd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::optional<FileStat> StatFile(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileStat{info.st_size, info.st_mtime, info.st_mode, info.st_dev, info.st_ino, info.st_uid, info.st_gid};
}

// An empty file gives an empty string, not nullopt. A read error midway drops what was read rather
// than passing off a part as the whole.
std::optional<std::string> ReadFile(const std::string& path) {
  // Regular files only: opening a FIFO would wait for a writer, and a device may never end.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return std::nullopt;
  struct stat info;
  if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string content;
  char buffer[16384];
  for (;;) {
    ssize_t got = read(fd.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return content;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

std::vector<DirEntry> ListDirectory(const std::string& path) {
  std::vector<DirEntry> entries;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
  // A directory that cannot be opened looks the same as an empty one.
  if (!dir) return entries;
  while (dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool directory = entry->d_type == DT_DIR;
    // The type is unknown on some file systems, and a link must be followed: one to a directory
    // counts as a directory, a dangling one does not.
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat info;
      directory = fstatat(dirfd(dir.get()), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }
    entries.push_back({std::string(name), directory});
  }
  return entries;
}

bool MakeDirectories(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  std::size_t slash = path.find_last_of('/');
  // Parents come first; the recursion ends at an existing directory, at a name directly under the
  // root or at a relative name without a slash.
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash))) return false;
  if (Faulted(path)) return false;
  // EEXIST means another process made it since the stat; its group and mode are then left alone.
  if (mkdir(path.c_str(), 0777) != 0) return errno == EEXIST;
  struct stat parent;
  if (stat(DirectoryOf(path).c_str(), &parent) == 0) {
    mode_t mode = parent.st_mode & 07777;
    // A parent of 0775 gives 02775, one of 0755 stays 0755. The chmod is needed because the umask
    // has cut the mode given to mkdir.
    if ((mode & S_IWGRP) != 0) mode |= S_ISGID;
    // Where the group cannot be given, the mode still is: chown first, since it may clear setgid.
    if (chown(path.c_str(), static_cast<uid_t>(-1), parent.st_gid) != 0) {}
    chmod(path.c_str(), mode);
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LinkTarget(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

void AdoptDirectoryGroup(int fd, const std::string& directory) {
  struct stat dir;
  struct stat file;
  if (stat(directory.c_str(), &dir) != 0 || fstat(fd, &file) != 0) return;
  if (file.st_gid != dir.st_gid && fchown(fd, static_cast<uid_t>(-1), dir.st_gid) != 0) {}
  if ((dir.st_mode & S_IWGRP) != 0) fchmod(fd, (file.st_mode & 07777) | S_IRGRP | S_IWGRP);
}

void KeepOwnership(int fd, const FileStat& old, const std::string& directory) {
  // Changing the owner usually needs privilege, so the group alone is tried next. The mode is set
  // last, since chown may clear setuid and setgid bits.
  if (fchown(fd, old.owner, old.group) != 0 && fchown(fd, static_cast<uid_t>(-1), old.group) != 0) {}
  mode_t mode = old.mode & 07777;
  struct stat now;
  // A 0644 file whose owner was lost becomes 0664, so the old owner can still write through the
  // group.
  if (fstat(fd, &now) == 0 && now.st_uid != old.owner && GroupWritable(directory)) mode |= S_IRGRP | S_IWGRP;
  fchmod(fd, mode);
}

void SetFaultHook(FaultHook hook) { faultHook = std::move(hook); }

bool Faulted(const std::string& path) {
  if (!faultHook || faultsOff > 0) return false;
  int error = faultHook(path);
  if (error == 0) return false;
  errno = error;
  return true;
}

// A counter rather than a flag, so nested objects keep faults off until the last one is gone.
FaultsOff::FaultsOff() { ++faultsOff; }
FaultsOff::~FaultsOff() { --faultsOff; }

std::string TemporaryNameFor(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // "/out/00010002.flo" in process 4242 gives "/out/.00010002.flo.4242.tmp". Staying in the same
  // directory keeps the rename within one file system. Repeated calls for a path in one process
  // give the same name.
  return path.substr(0, nameStart) + "." + path.substr(nameStart) + "." + std::to_string(getpid()) + ".tmp";
}

bool IsTemporaryNameOf(std::string_view name, std::string_view base) {
  // The 6 is the leading dot, ".tmp" and at least one character between. Only name is lowered
  // below, so base must already be in lower case.
  if (name.size() < base.size() + 6 || name.front() != '.' || !name.ends_with(".tmp")) return false;
  for (std::size_t i = 0; i < base.size(); ++i) {
    char c = name[i + 1];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != base[i]) return false;
  }
  return true;
}

bool ReplaceFile(const std::string& given, std::string_view content) {
  // A linked flow file is rewritten where it lives; the link stays a link.
  std::string path = LinkTarget(given);
  std::optional<FileStat> old = StatFile(path);
  std::string temporary = WriteTemporary(path, content, old);
  if (temporary.empty()) return false;
  if (Faulted(path) || rename(temporary.c_str(), path.c_str()) != 0) {
    int error = errno;
    unlink(temporary.c_str());
    errno = error;
    return false;
  }
  return true;
}

bool CreateFileAtomically(const std::string& path, std::string_view content) {
  std::string temporary = WriteTemporary(path, content, std::nullopt);
  if (temporary.empty()) return false;
  // An existing path is noticed only here, after the temporary was written in full; it is then
  // removed again.
  bool renamed = RenameNoReplace(temporary, path);
  int error = errno;
  if (!renamed) unlink(temporary.c_str());
  errno = error;
  return renamed;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (Faulted(to)) return false;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these two errors mean the call is not supported; any other, EEXIST included, is the final
  // answer.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: link fails on an existing name, as we want.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

}  // namespace outbound_detail
