// Private profiles as text INI files: [application] sections of key=value lines.
//
// The file on disk is the only copy: a query reads it as it is now, and a write changes only its
// own line against the file as it is now, so two programs on one profile (or a sysop editing it
// by hand) keep each other's keys and their order. A write holds an advisory lock (flock) on the
// profile file from its read to its rename, writes a temporary file beside the profile, makes
// it durable (fsync of the file, then of the directory after the rename) and renames it over the
// old one: a crash leaves the old file or the new one, never half a file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layer_internal.h"

namespace {

std::map<HINI, std::string>& Profiles() {
  static std::map<HINI, std::string> profiles;
  return profiles;
}
HINI nextProfile = 1;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  return lines;
}

std::string WithoutCr(const std::string& line) {
  return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// The application named by a header line, or nothing for other lines.
std::optional<std::string> HeaderName(const std::string& raw) {
  std::string line = WithoutCr(raw);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return line.substr(1, line.size() - 2);
}

// The key of a "key=value" line, or nothing for garbage.
std::optional<std::string> KeyOf(const std::string& raw) {
  auto eq = raw.find('=');
  if (eq == std::string::npos || eq == 0) return std::nullopt;
  return raw.substr(0, eq);
}

// Lines [first, end) of an application's section, header included; first == lines.size() when
// the profile has none.
struct Section {
  std::size_t first;
  std::size_t end;
};

Section FindSection(const std::vector<std::string>& lines, const std::string& app) {
  std::size_t first = 0;
  while (first < lines.size() && HeaderName(lines[first]) != app) ++first;
  std::size_t end = first < lines.size() ? first + 1 : first;
  while (end < lines.size() && !HeaderName(lines[end])) ++end;
  return {first, end};
}

// The change of one write; false when it would change nothing on disk.
bool Change(std::vector<std::string>& lines, const std::string& app, const char* key, const char* value) {
  Section section = FindSection(lines, app);
  bool found = section.first < lines.size();
  auto begin = lines.begin();
  if (key == nullptr) {
    if (!found) return false;
    lines.erase(begin + static_cast<std::ptrdiff_t>(section.first), begin + static_cast<std::ptrdiff_t>(section.end));
    return true;
  }
  if (!found) {
    if (value == nullptr) return false;
    lines.push_back('[' + app + ']');
    lines.push_back(std::string(key) + '=' + value);
    return true;
  }
  for (std::size_t i = section.first + 1; i < section.end; ++i) {
    if (KeyOf(lines[i]) != key) continue;
    if (value == nullptr) lines.erase(begin + static_cast<std::ptrdiff_t>(i));
    else lines[i] = std::string(key) + '=' + value;
    return true;
  }
  if (value == nullptr) return false;
  // After the section's last line that is not empty, so a blank line before the next section stays.
  std::size_t at = section.end;
  while (at > section.first + 1 && WithoutCr(lines[at - 1]).empty()) --at;
  lines.insert(begin + static_cast<std::ptrdiff_t>(at), std::string(key) + '=' + value);
  return true;
}

// A profile holds headers and key=value lines under them; anything else (a damaged file's
// bytes, lines before the first header) is no setting and is not written again. True when
// something was dropped.
bool DropNonSettings(std::vector<std::string>& lines) {
  bool inApplication = false;
  std::size_t before = lines.size();
  std::erase_if(lines, [&](const std::string& line) {
    if (HeaderName(line)) {
      inApplication = true;
      return false;
    }
    return !inApplication || !KeyOf(line);
  });
  return lines.size() != before;
}

bool WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes the lines to a temporary file and renames it over the profile, durably. The new file
// keeps the old one's mode.
bool Replace(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  std::string temp = path + ".tmp" + std::to_string(getpid());
  struct stat old {};
  mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0666;
  bool written = false;
  {
    Descriptor out(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (out.Get() < 0) return false;
    written = WriteAll(out.Get(), text) && fsync(out.Get()) == 0;
    if (written && old.st_mode != 0) fchmod(out.Get(), mode);  // beyond the umask, as before
  }
  if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  Descriptor directory(open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return directory.Get() >= 0 && fsync(directory.Get()) == 0;
}

// An exclusive lock on the profile file that is at path now. A writer that renamed a new file
// over the one we waited for has made ours stale: lock the new one instead.
std::optional<Descriptor> LockProfile(const std::string& path) {
  for (;;) {
    auto file = std::make_optional<Descriptor>(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (file->Get() < 0) return std::nullopt;
    while (flock(file->Get(), LOCK_EX) != 0)
      if (errno != EINTR) return std::nullopt;
    struct stat locked {
    }, current{};
    if (fstat(file->Get(), &locked) != 0) return std::nullopt;
    if (stat(path.c_str(), &current) == 0 && current.st_dev == locked.st_dev && current.st_ino == locked.st_ino)
      return file;
  }
}

bool Write(const std::string& path, const std::string& app, const char* key, const char* value) {
  // The lock ends when its descriptor closes, after the rename.
  std::optional<Descriptor> lock = LockProfile(path);
  if (!lock) return false;
  std::vector<std::string> lines = ReadLines(path);
  bool dropped = DropNonSettings(lines);
  if (!Change(lines, app, key, value) && !dropped) return true;
  return Replace(path, lines);
}

}  // namespace

HINI PrfOpenProfile(HAB, const char* fileName) {
  if (fileName == nullptr || *fileName == '\0') return 0;
  HINI handle = nextProfile++;
  Profiles()[handle] = fileName;
  return handle;
}

BOOL PrfCloseProfile(HINI hini) { return Profiles().erase(hini) ? TRUE : FALSE; }

BOOL PrfWriteProfileString(HINI hini, const char* app, const char* key, const char* value) {
  auto it = Profiles().find(hini);
  if (it == Profiles().end() || app == nullptr) return FALSE;
  // A key must read back as the key of its line.
  if (key != nullptr && (*key == '\0' || *key == '[' || std::strpbrk(key, "=\r\n") != nullptr)) return FALSE;
  if (value != nullptr && std::strpbrk(value, "\r\n") != nullptr) return FALSE;
  return Write(it->second, app, key, value) ? TRUE : FALSE;
}

ULONG PrfQueryProfileString(HINI hini, const char* app, const char* key, const char* defaultValue, char* buffer,
                            ULONG cbBuffer) {
  if (buffer == nullptr || cbBuffer == 0) return 0;
  std::string value = defaultValue ? defaultValue : "";
  auto it = Profiles().find(hini);
  if (it != Profiles().end() && app && key) {
    std::vector<std::string> lines = ReadLines(it->second);
    Section section = FindSection(lines, app);
    for (std::size_t i = section.first + 1; i < section.end; ++i) {
      if (KeyOf(lines[i]) != key) continue;
      std::string line = WithoutCr(lines[i]);
      value = line.substr(line.find('=') + 1);
      break;
    }
  }
  return static_cast<ULONG>(pm::CopyText(value, buffer, static_cast<LONG>(cbBuffer)) + 1);
}
