#include "followed_file.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWatchedPollMs = 1000;
constexpr int kUnwatchedPollMs = 200;

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

UniqueFd OpenRegular(const std::string& path) { return UniqueFd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)); }

}  // namespace

int FollowedFile::Open(const std::string& path) {
  UniqueFd fd = OpenRegular(path);
  if (!fd.Valid()) return errno;
  struct stat status;
  if (fstat(fd.Get(), &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return EINVAL;
  Position at{path, status.st_dev, status.st_ino, status.st_size, {}};
  if (stopped_ && stopped_->path == path) {
    bool same = stopped_->device == status.st_dev && stopped_->inode == status.st_ino;
    at.offset = same && status.st_size >= stopped_->offset && TailMatches(fd.Get(), *stopped_) ? stopped_->offset : 0;
  }
  if (lseek(fd.Get(), at.offset, SEEK_SET) < 0) return errno;
  ReadTail(fd.Get(), &at);
  fd_ = std::move(fd);
  position_ = at;
  atEnd_ = false;
  Watch();
  return 0;
}

void FollowedFile::NoteMissing(const std::string& path) {
  // No file has inode 0, so whatever appears there is read from its start.
  stopped_ = Position{path, 0, 0, 0};
}

void FollowedFile::Watch() {
  watch_.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!watch_.Valid()) return;
  constexpr uint32_t kEvents = IN_MODIFY | IN_CREATE | IN_MOVED_TO;
  std::string directory = DirectoryOf(position_.path);
  // Directory events cover appends to the file, its truncation and a new file under its name.
  if (inotify_add_watch(watch_.Get(), directory.c_str(), kEvents) < 0) {
    watch_.Reset();
    return;
  }
  // A log reached through a symbolic link changes in the directory the link leads to.
  char target[PATH_MAX];
  if (realpath(position_.path.c_str(), target) != nullptr && DirectoryOf(target) != directory) {
    inotify_add_watch(watch_.Get(), DirectoryOf(target).c_str(), kEvents);
  }
}

bool FollowedFile::TailMatches(int fd, const Position& at) const {
  std::size_t count = static_cast<std::size_t>(std::min<off_t>(at.offset, kTailSize));
  if (count == 0) return true;
  std::array<char, kTailSize> now{};
  ssize_t got = pread(fd, now.data(), count, at.offset - static_cast<off_t>(count));
  return got == static_cast<ssize_t>(count) && std::memcmp(now.data(), at.tail.data(), count) == 0;
}

void FollowedFile::KeepTail(off_t before, const char* data, std::size_t count) {
  auto keptAt = [](off_t offset) { return static_cast<std::size_t>(std::min<off_t>(offset, kTailSize)); };
  std::size_t previous = keptAt(before);
  std::size_t kept = keptAt(before + static_cast<off_t>(count));
  char* tail = position_.tail.data();
  if (count >= kept) {
    std::memcpy(tail, data + count - kept, kept);
    return;
  }
  std::size_t fromOld = kept - count;
  std::memmove(tail, tail + previous - fromOld, fromOld);
  std::memcpy(tail + fromOld, data, count);
}

void FollowedFile::ReadTail(int fd, Position* at) const {
  std::size_t count = static_cast<std::size_t>(std::min<off_t>(at->offset, kTailSize));
  at->tail.fill(0);
  if (count > 0) pread(fd, at->tail.data(), count, at->offset - static_cast<off_t>(count));
}

void FollowedFile::Close(std::size_t unread) {
  if (!fd_.Valid()) return;
  Position stopped = position_;
  stopped.offset -= static_cast<off_t>(unread);
  if (unread > 0) ReadTail(fd_.Get(), &stopped);
  stopped_ = stopped;
  fd_.Reset();
  watch_.Reset();
}

ssize_t FollowedFile::Read(char* buffer, std::size_t size) {
  // New data after the end was met: the file must still be the one read so far, or it was truncated
  // and has grown again since (copytruncate), and its new contents are read from the start.
  if (atEnd_ && !TailMatches(fd_.Get(), position_)) {
    if (lseek(fd_.Get(), 0, SEEK_SET) != 0) return -errno;
    position_.offset = 0;
  }
  ssize_t count = read(fd_.Get(), buffer, size);
  if (count < 0) return errno == EINTR ? 0 : -errno;
  atEnd_ = static_cast<std::size_t>(count) < size;  // a short read met the end of the file
  KeepTail(position_.offset, buffer, static_cast<std::size_t>(count));
  position_.offset += count;
  return count;
}

bool FollowedFile::FollowChange() {
  struct stat status;
  if (stat(position_.path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
      (status.st_dev != position_.device || status.st_ino != position_.inode)) {
    return SwitchTo(OpenRegular(position_.path));
  }
  if (fstat(fd_.Get(), &status) == 0 && status.st_size < position_.offset && lseek(fd_.Get(), 0, SEEK_SET) == 0) {
    position_.offset = 0;
    atEnd_ = false;
    return true;
  }
  return false;
}

bool FollowedFile::SwitchTo(UniqueFd fd) {
  struct stat status;
  if (!fd.Valid() || fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  fd_ = std::move(fd);
  position_.device = status.st_dev;
  position_.inode = status.st_ino;
  position_.offset = 0;
  atEnd_ = false;
  Watch();  // a link may now lead into another directory
  return true;
}

void FollowedFile::DrainWatch() {
  alignas(inotify_event) char events[4096];
  while (read(watch_.Get(), events, sizeof events) > 0) {}
}

int FollowedFile::PollIntervalMs() const { return watch_.Valid() ? kWatchedPollMs : kUnwatchedPollMs; }
