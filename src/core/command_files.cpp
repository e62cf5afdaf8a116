// The names of a send that stand for several files: wildcards.
#include <fnmatch.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/command.h"
#include "outbound/outbound.h"

namespace {

// Offset just past the last "/", or 0 without one: "out/a*.zip" gives 4, and so does "out/",
// leaving an empty last part.
std::size_t LastPartStart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// fnmatch knows brackets and backslashes as well; the command language only "?" and "*".
std::string OnlyQuestionAndStar(std::string_view wildcard) {
  std::string pattern;
  for (char c : wildcard) {
    if (c == '[' || c == ']' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

std::vector<std::string> MatchingNames(std::string_view pattern) {
  std::size_t lastPart = LastPartStart(pattern);
  std::filesystem::path directory = lastPart == 0 ? "." : std::string(pattern.substr(0, lastPart));
  std::string wildcard = OnlyQuestionAndStar(pattern.substr(lastPart));
  std::vector<std::string> names;
  std::error_code error;
  // With the error_code overloads a missing or unreadable directory does not throw: the loop ends
  // with the names found so far, perhaps none.
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    std::error_code statError;
    // A failed stat reads as not regular and skips the entry; a link to a normal file passes.
    if (name.starts_with('.') || !it->is_regular_file(statError)) continue;
    if (fnmatch(wildcard.c_str(), name.c_str(), 0) == 0) names.push_back(std::move(name));
  }
  std::ranges::sort(names);
  return names;
}

}  // namespace

bool HasWildcard(std::string_view name) { return name.find_first_of("?*") != std::string_view::npos; }

std::string ReplaceFileName(std::string_view path, std::string_view name) {
  std::string result(path.substr(0, LastPartStart(path)));
  result += name.substr(LastPartStart(name));
  return result;
}

// pattern must not be null. The result counts the matches, whatever AddFile made of them.
int AddMatchingFiles(const char* pattern, OutNode& node, int type, int flavour) {
  std::vector<std::string> names = MatchingNames(pattern);
  for (const std::string& name : names)
    node.AddFile(OutboundFile(ReplaceFileName(pattern, name).c_str(), type, flavour, kAfterLeave, 0, 0));
  return static_cast<int>(names.size());
}
