/*
 * Builds nodelist text, loads it and looks entries up for the tests, and prepares files with a
 * chosen age or packed in an archive. Lookups parse the address, run it through a list operator
 * and hand back a copy of the entry, so the operator need not outlive the call.
 */
#include "nodelist_test_support.h"

#include <cstring>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace nodelist_test {

std::string JoinLines(std::initializer_list<std::string_view> lines, std::string_view lineEnd, bool endOfFile) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append(lineEnd);
  if (endOfFile) text += '\x1A';
  return text;
}

void AddAllZones(fido::CNodeList& list, const std::filesystem::path& path, const char* domain) {
  // Results are ignored, because a test list need not contain all six zones.
  for (int zone = 1; zone <= 6; ++zone) list.AddZone(path.c_str(), zone, domain);
}

std::optional<fido::NodeInfo> Find(const fido::NodeList& list, const char* address) {
  fido::Address node(address);
  if (fido::NodeListOperator(list).Find(node) == 0) return std::nullopt;
  return node.info;
}

std::string SysopOf(const fido::NodeList& list, const char* address) {
  auto info = Find(list, address);
  return info ? std::string(info->sysop) : std::string();
}

void SetAge(const std::filesystem::path& file, std::chrono::hours age) {
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - age);
}

bool MakeZip(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& members) {
  std::vector<std::string> arguments{"zip", "-q", "-j", archive.string()};
  for (const auto& member : members) arguments.push_back(member.string());
  std::vector<char*> argv;
  // These pointers lead into the strings of arguments, so that vector must not change from here
  // until the spawn.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "zip", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // A zip that was killed by a signal counts as failed too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace nodelist_test
