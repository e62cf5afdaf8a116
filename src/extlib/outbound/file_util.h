// Small POSIX file helpers of the outbound library.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace outbound_detail {

// Owns a file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();
  void Reset();

 private:
  int fd_ = -1;
};

struct FileStat {
  std::int64_t size = 0;
  std::int64_t mtime = 0;
  mode_t mode = 0;
  dev_t device = 0;
  ino_t inode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};
std::optional<FileStat> StatFile(const std::string& path);

// The whole file; nothing when it cannot be read (missing) or is no regular file (a directory,
// a FIFO, a device).
std::optional<std::string> ReadFile(const std::string& path);

// Names of a directory's entries (no "." and ".."), with whether each is a directory.
struct DirEntry {
  std::string name;
  bool directory = false;
};
std::vector<DirEntry> ListDirectory(const std::string& path);

// Creates the directory and its missing parents. A new directory takes its parent's group and
// mode, and the setgid bit when the parent is group-writable, so that binkd running as the
// directory's group can make its own files there (and they keep the group).
bool MakeDirectories(const std::string& path);

// The directory part of a path ("." when it has none).
std::string DirectoryOf(const std::string& path);
// Where a symbolic link finally points; the path itself when it is no link (or dangles).
std::string LinkTarget(const std::string& path);
// Gives a file just created in directory the directory's group, and group read-write when the
// directory is group-writable (binkd on a node runs as that group and opens flow files
// read-write).
void AdoptDirectoryGroup(int fd, const std::string& directory);
// Gives a replacement the old file's owner where this process may set it, its group and mode;
// when the owner cannot be kept, group read-write in a group-writable directory.
void KeepOwnership(int fd, const FileStat& old, const std::string& directory);

// Every change the library makes to the outbound passes here first, so that tests can make any
// one of them fail: the hook gets the path and answers an errno (0: go ahead).
using FaultHook = std::function<int(const std::string& path)>;
void SetFaultHook(FaultHook hook);
// True, with errno set, when the hook fails this change.
bool Faulted(const std::string& path);
// While one exists no change on its thread fails by the hook (undoing a failed write must not
// fail by it). The hook itself is set before the threads that write start.
class FaultsOff {
 public:
  FaultsOff();
  ~FaultsOff();
  FaultsOff(const FaultsOff&) = delete;
  FaultsOff& operator=(const FaultsOff&) = delete;
};

// A temporary name beside path that binkd never takes for an outbound file (it looks only at
// names of exactly 12 characters).
std::string TemporaryNameFor(const std::string& path);
// Whether name is such a temporary name for a file whose name begins with base.
bool IsTemporaryNameOf(std::string_view name, std::string_view base);

// Writes content to a temporary file and renames it over path, so that readers see either
// the old or the new file. The new file keeps the old one's owner, group and mode (see
// KeepOwnership), or is a new file of its directory (AdoptDirectoryGroup). A symbolic link is
// written through: its target is replaced. False with errno set on failure; path is then as
// it was.
bool ReplaceFile(const std::string& path, std::string_view content);
// Like ReplaceFile, but only when path does not exist; false with errno EEXIST otherwise.
bool CreateFileAtomically(const std::string& path, std::string_view content);
// Renames from to to unless to exists (errno EEXIST then).
bool RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace outbound_detail
