/*
 * Turns old-style pipe names into file paths under a per-user directory and creates that
 * directory. PmPipePath only builds text and touches no file. PmMakePipeDirectory makes the top
 * directory, checks its owner and mode, and only then makes the pipe directory inside it, stopping
 * at the first error.
 */
#include "pipe_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pm/pipe.h"

namespace {

constexpr char kPrefix[] = "\\PIPE\\";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The directory created for the program: $XDG_RUNTIME_DIR/orvex or /tmp/orvex-<uid>.
std::string TopDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') return std::string(runtime) + "/orvex";
  return "/tmp/orvex-" + std::to_string(geteuid());
}

// An existing path counts as success whatever it is, which is why the owner check has to follow.
int MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno; }

}  // namespace

bool IsOldStylePipeName(const char* name) {
  if (name == nullptr || std::strlen(name) <= kPrefixLength) return false;
  for (std::size_t i = 0; i < kPrefixLength; ++i) {
    if (AsciiUpper(name[i]) != kPrefix[i]) return false;
  }
  return true;
}

int CheckPipeDirectoryOwner() {
  struct stat status;
  // lstat looks at a symbolic link itself, so a link fails the S_ISDIR test below.
  if (lstat(TopDirectory().c_str(), &status) != 0) return errno;
  // Anybody could have made /tmp/orvex-<uid>: feed lines only from a directory of our own.
  bool own = S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 022) == 0;
  return own ? 0 : EACCES;
}

std::string PmPipeDirectory() { return TopDirectory() + "/pipe"; }

std::string PmPipePath(const char* name) {
  if (name == nullptr) return {};
  if (!IsOldStylePipeName(name)) return name;
  std::string path = PmPipeDirectory() + "/";
  // "\pipe\a\b" ends as "A/B" under the pipe directory, so spellings that differ only in ASCII
  // case share one path.
  for (const char* c = name + kPrefixLength; *c != '\0'; ++c) path += *c == '\\' ? '/' : AsciiUpper(*c);
  return path;
}

int PmMakePipeDirectory() {
  if (int rc = MakeDirectory(TopDirectory())) return rc;
  if (int rc = CheckPipeDirectoryOwner()) return rc;
  return MakeDirectory(PmPipeDirectory());
}
