#include "settings.h"

#include <strings.h>

#include <fstream>

namespace orvexctl {

namespace {

bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// "[name]..." gives name; a line starting otherwise, or "[]", is no header.
bool HeaderName(const std::string& line, std::string& name) {
  std::size_t close = line.find(']');
  if (line.empty() || line[0] != '[' || close == std::string::npos || close == 1) return false;
  name = line.substr(1, close - 1);
  return true;
}

}  // namespace

std::string ReadSetting(const char* file, const char* section, const char* key) {
  std::ifstream in(file);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string name;
    if (HeaderName(line, name)) {
      inside = SameText(name, section);
      continue;
    }
    std::size_t equals = line.find('=');
    if (!inside || line.empty() || line[0] == ';' || equals == std::string::npos) continue;
    if (!SameText(line.substr(0, equals), key)) continue;
    std::string value = line.substr(equals + 1);
    value.erase(value.find_last_not_of(" \t\r\n\v\f") + 1);
    return value.find_first_not_of(" \t") == std::string::npos ? std::string() : value;
  }
  return {};
}

}  // namespace orvexctl
