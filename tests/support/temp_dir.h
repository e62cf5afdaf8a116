// A temporary directory per fixture; Enter() makes it the current directory (the program reads
// "orvex.cfg" and writes "orvex.ini" there) until the object goes away.
#pragma once

#include <filesystem>
#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  void Enter();
  // Writes text into the file at the relative path, creating directories as needed.
  std::filesystem::path Write(const std::string& relativePath, const std::string& text) const;
  std::string Read(const std::string& relativePath) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};
