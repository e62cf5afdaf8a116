// Which files make up the nodelist at a configured path, and reading them into memory.
//
// A path to a file is the nodelist itself. In a directory the nodelist is the newest
// NODELIST.nnn (nnn the day of the year; name in any case), or the archive NODELIST.Znn when
// it is newer than every plain list, unless that newest plain list is the archive's own list
// unpacked (same last two digits of the day, dated at most 14 days before the archive, as
// unzip gives an unpacked file the date of the list rather than of the archive). Newest means
// latest modification time; between lists of the same time, the later year named in the
// header's first line, then the highest day number (362 of 2025 loses to 003 of 2026).
// Point lists come from the nodelist directory (the directory itself, or the file's directory):
// the newest POINTLST.nnn or POINTLST.Znn, chosen the same way, then every *.pnt file in name
// order. A file whose content starts as a ZIP archive is unpacked whatever its name.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fido::nodelist {

inline constexpr std::string_view kNodelistBase = "NODELIST";
inline constexpr std::string_view kPointlistBase = "POINTLST";
inline constexpr std::size_t kMaxListSize = 64u << 20;

struct ListSources {
  std::filesystem::path directory;  // where point lists and the extras file are looked for
  std::optional<std::filesystem::path> nodelist;
  std::vector<std::filesystem::path> pointlists;
};

// The entries of a directory; none when it cannot be read (never throws but for memory).
std::vector<std::filesystem::directory_entry> DirectoryEntries(const std::filesystem::path& directory);

ListSources FindListSources(const std::filesystem::path& configured);

// The newest base.nnn or base.Znn of directory, as described above.
std::optional<std::filesystem::path> NewestList(const std::filesystem::path& directory, std::string_view base);

// The text of a list file, unpacked when it is a ZIP archive (the member base.*). On failure
// nothing, and problem says why when the operator should hear of it.
std::optional<std::string> ReadListText(const std::filesystem::path& file, std::string_view base, std::string& problem);

}  // namespace fido::nodelist
