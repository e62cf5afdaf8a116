#include "followed_file.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

constexpr int kWatchedPollMs = 1000;
constexpr int kUnwatchedPollMs = 200;

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

UniqueFd OpenRegular(const std::string& path) {
  return UniqueFd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

}  // namespace

int FollowedFile::Open(const std::string& path) {
  UniqueFd fd = OpenRegular(path);
  if (!fd.Valid()) return errno;
  struct stat status;
  if (fstat(fd.Get(), &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return EINVAL;
  off_t start = status.st_size;
  if (stopped_ && stopped_->path == path) {
    bool same = stopped_->device == status.st_dev && stopped_->inode == status.st_ino;
    start = same && status.st_size >= stopped_->offset ? stopped_->offset : 0;
  }
  if (lseek(fd.Get(), start, SEEK_SET) < 0) return errno;
  fd_ = std::move(fd);
  position_ = {path, status.st_dev, status.st_ino, start};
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
  std::string directory = DirectoryOf(position_.path);
  // Directory events cover appends to the file, its truncation and a new file under its name.
  if (inotify_add_watch(watch_.Get(), directory.c_str(), IN_MODIFY | IN_CREATE | IN_MOVED_TO) < 0) {
    watch_.Reset();
  }
}

void FollowedFile::Close(std::size_t unread) {
  if (!fd_.Valid()) return;
  Position stopped = position_;
  stopped.offset -= static_cast<off_t>(unread);
  stopped_ = stopped;
  fd_.Reset();
  watch_.Reset();
}

ssize_t FollowedFile::Read(char* buffer, std::size_t size) {
  ssize_t count = read(fd_.Get(), buffer, size);
  if (count < 0) return errno == EINTR ? 0 : -errno;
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
  return true;
}

void FollowedFile::DrainWatch() {
  alignas(inotify_event) char events[4096];
  while (read(watch_.Get(), events, sizeof events) > 0) {
  }
}

int FollowedFile::PollIntervalMs() const { return watch_.Valid() ? kWatchedPollMs : kUnwatchedPollMs; }
