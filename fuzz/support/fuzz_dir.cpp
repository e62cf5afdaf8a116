/*
 * Gives a fuzzing process its own scratch directory and cuts one fuzz input into named files for
 * it. Get makes the directory on first use, and the static object keeps its path for later calls.
 * Clear empties the directory but leaves it in place, and Write adds one file once IsSafeName has
 * accepted the name. SplitFiles returns views into the input, so the input must outlive them.
 */
#include "support/fuzz_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fuzz {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "==== ";
constexpr std::size_t kMaxBaseLength = 80;  // leaves room for "/orvex-fuzz-XXXXXX/orvex.cfg"

std::string TemporaryBase() {
  const char* base = std::getenv("TMPDIR");
  if (base == nullptr || *base == '\0' || std::string_view(base).size() > kMaxBaseLength) return "/tmp";
  return base;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

}  // namespace

FuzzDir& FuzzDir::Get() {
  static FuzzDir dir;
  return dir;
}

FuzzDir::FuzzDir() {
  std::string pattern = TemporaryBase() + "/orvex-fuzz-XXXXXX";
  // mkdtemp replaces the X characters in place, so afterwards pattern holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("orvex fuzz: mkdtemp");
    std::abort();
  }
  path_ = pattern;
}

// Only a process that returns from main gets here; libFuzzer's -fork and -jobs children do.
FuzzDir::~FuzzDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string FuzzDir::PathOf(std::string_view relative) const { return path_ + "/" + std::string(relative); }

void FuzzDir::Clear() const {
  std::error_code ec;
  // A failed step sets ec and ends the loop. A failed removal goes to removeError instead, so one
  // entry that stays does not stop the others from being removed.
  for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code removeError;
    fs::remove_all(it->path(), removeError);
  }
}

bool FuzzDir::Write(std::string_view relative, std::string_view content) const {
  if (!IsSafeName(relative)) return false;
  fs::path file = PathOf(relative);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(out);
}

bool IsSafeName(std::string_view name) {
  std::size_t parts = 0;
  while (true) {
    std::size_t slash = name.find('/');
    std::string_view part = name.substr(0, slash);
    // The empty-part test refuses "", "/a", "a//b" and "a/". ++parts comes last, so a fifth part
    // is refused even when it is well formed.
    if (part.empty() || part.size() > 64 || part == "." || part == ".." || ++parts > 4) return false;
    for (char c : part)
      if (!IsNameChar(c)) return false;
    if (slash == std::string_view::npos) return true;
    name.remove_prefix(slash + 1);
  }
}

std::vector<InputFile> SplitFiles(std::string_view input, std::string_view defaultName) {
  std::vector<InputFile> files;
  if (!input.starts_with(kHeader)) {
    files.push_back({defaultName, input});
    return files;
  }
  std::size_t at = 0;
  while (at < input.size() && files.size() < kMaxFiles) {
    // at is the start of a header line.
    std::size_t nameEnd = input.find('\n', at);
    if (nameEnd == std::string_view::npos) nameEnd = input.size();
    // For "==== a\nxy" at 0, nameEnd is 6 and the name has 6 - 0 - 5 = 1 character, "a".
    InputFile file{input.substr(at + kHeader.size(), nameEnd - at - kHeader.size()), {}};
    // A last header without a line feed would put start one past the end, where substr throws; the
    // limit gives it empty content.
    std::size_t start = std::min(nameEnd + 1, input.size());
    std::size_t next = start;
    // next moves from line start to line start, so "==== " in the middle of a line stays content.
    while (next < input.size() && !input.substr(next).starts_with(kHeader)) {
      std::size_t lineEnd = input.find('\n', next);
      next = lineEnd == std::string_view::npos ? input.size() : lineEnd + 1;
    }
    file.content = input.substr(start, next - start);
    files.push_back(file);
    at = next;
  }
  return files;
}

}  // namespace fuzz
