// Private profiles as text INI files: [application] sections of key=value lines. Every write
// goes to a temporary file that is renamed over the old one, so a crash never leaves half a file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "pm_internal.h"

namespace {

// Keeps each open profile whole in memory: opening reads the file once, queries are answered from
// the maps, and a write changes the maps and then rewrites the entire file. Lines that Load skips
// are therefore gone after the next write, and sections and keys come out sorted. Changes made to
// the file by others after opening are not seen and are overwritten.
struct Profile {
  std::string path;
  std::map<std::string, std::map<std::string, std::string>> apps;
};

std::map<HINI, Profile>& Profiles() {
  static std::map<HINI, Profile> profiles;
  return profiles;
}
// Starts at 1 because 0 is PrfOpenProfile's failure result.
HINI nextProfile = 1;

void Load(Profile& profile) {
  std::ifstream in(profile.path, std::ios::binary);
  std::string line, app;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      app = line.substr(1, line.size() - 2);
      continue;
    }
    auto eq = line.find('=');
    // Lines before the first section have no application to belong to.
    if (app.empty() || eq == std::string::npos || eq == 0) continue;  // garbage is skipped
    // The first equals sign splits the line, so "a=b=c" gives key "a" and value "b=c". A repeated
    // key keeps its last value.
    profile.apps[app][line.substr(0, eq)] = line.substr(eq + 1);
  }
}

bool Save(const Profile& profile) {
  // The temporary file lies beside the profile because rename cannot cross file systems; the
  // process id keeps two programs' files apart.
  std::string temp = profile.path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    for (const auto& [app, keys] : profile.apps) {
      out << '[' << app << "]\n";
      for (const auto& [key, value] : keys) out << key << '=' << value << '\n';
    }
    // Flushing brings out buffered write errors, such as a full disk, before the old file is
    // replaced.
    out.flush();
    if (!out) {
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), profile.path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

HINI PrfOpenProfile(HAB, const char* fileName) {
  if (fileName == nullptr || *fileName == '\0') return 0;
  HINI handle = nextProfile++;
  Profile& profile = Profiles()[handle];
  profile.path = fileName;
  // A file that cannot be read leaves the profile empty, and the handle is still valid.
  Load(profile);
  return handle;
}

BOOL PrfCloseProfile(HINI hini) { return Profiles().erase(hini) ? TRUE : FALSE; }

BOOL PrfWriteProfileString(HINI hini, const char* app, const char* key, const char* value) {
  auto it = Profiles().find(hini);
  if (it == Profiles().end() || app == nullptr) return FALSE;
  Profile& profile = it->second;
  // A null key removes the whole section, a null value just the one key.
  if (key == nullptr) profile.apps.erase(app);
  else if (value == nullptr) profile.apps[app].erase(key);
  else {
    std::string text = value;
    // A line break inside a value would be read back as separate lines.
    if (text.find_first_of("\r\n") != std::string::npos) return FALSE;
    profile.apps[app][key] = text;
  }
  // If saving fails the change stays in memory, so queries return it and the next write tries it
  // again.
  return Save(profile) ? TRUE : FALSE;
}

ULONG PrfQueryProfileString(HINI hini, const char* app, const char* key, const char* defaultValue, char* buffer,
                            ULONG cbBuffer) {
  if (buffer == nullptr || cbBuffer == 0) return 0;
  std::string value = defaultValue ? defaultValue : "";
  auto it = Profiles().find(hini);
  if (it != Profiles().end() && app && key) {
    auto appIt = it->second.apps.find(app);
    if (appIt != it->second.apps.end()) {
      auto keyIt = appIt->second.find(key);
      if (keyIt != appIt->second.end()) value = keyIt->second;
    }
  }
  return static_cast<ULONG>(pm::CopyText(value, buffer, static_cast<LONG>(cbBuffer)) + 1);
}
