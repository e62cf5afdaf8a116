// A private scratch directory for the targets that read files: one per fuzzing process, emptied
// before each input and removed when the process ends normally.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

class FuzzDir {
 public:
  // The process's directory, made on first use under $TMPDIR (or /tmp when that is unset or
  // too long for the configuration reader's 127-character file names).
  static FuzzDir& Get();

  const std::string& Path() const { return path_; }
  // path/relative.
  std::string PathOf(std::string_view relative) const;
  // Removes everything inside the directory.
  void Clear() const;
  // Writes content as the file at relative (parents made); false when relative is no safe
  // name (see IsSafeName) or the file cannot be written.
  bool Write(std::string_view relative, std::string_view content) const;

  ~FuzzDir();
  FuzzDir(const FuzzDir&) = delete;
  FuzzDir& operator=(const FuzzDir&) = delete;

 private:
  FuzzDir();
  std::string path_;
};

// A relative name that stays inside the directory: at most 4 parts separated by '/', each
// 1..64 characters of letters, digits, '.', '_' and '-', none "." or "..".
bool IsSafeName(std::string_view name);

// One file of an input that carries several.
struct InputFile {
  std::string_view name;
  std::string_view content;
};

// Splits an input written as files, each introduced by a header line "==== name" and running
// up to the next header line (its line feed included); at most kMaxFiles are taken. An input
// that does not start with a header is the single file defaultName. Names are not checked.
inline constexpr std::size_t kMaxFiles = 16;
std::vector<InputFile> SplitFiles(std::string_view input, std::string_view defaultName);

}  // namespace fuzz
