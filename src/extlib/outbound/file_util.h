// Small POSIX file helpers of the outbound library.
#pragma once

#include <sys/types.h>

#include <cstdint>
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

// Creates the directory and its missing parents.
bool MakeDirectories(const std::string& path);

// A temporary name beside path that binkd never takes for an outbound file (it looks only at
// names of exactly 12 characters).
std::string TemporaryNameFor(const std::string& path);
// Whether name is such a temporary name for a file whose name begins with base.
bool IsTemporaryNameOf(std::string_view name, std::string_view base);

// Writes content to a temporary file and renames it over path, so that readers see either
// the old or the new file. mode applies when path does not exist yet.
bool ReplaceFile(const std::string& path, std::string_view content, mode_t mode = 0666);
// Like ReplaceFile, but only when path does not exist; false with errno EEXIST otherwise.
bool CreateFileAtomically(const std::string& path, std::string_view content);
// Renames from to to unless to exists (errno EEXIST then).
bool RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace outbound_detail
