#include "nodelist/list_files.h"

#include <algorithm>
#include <chrono>
#include <fstream>

#include "nodelist/text_fields.h"
#include "nodelist/unzip_member.h"

namespace fido::nodelist {

namespace fs = std::filesystem;

namespace {

constexpr auto kSameIssueWindow = std::chrono::days(14);

struct Candidate {
  fs::path path;
  fs::file_time_type time;
  int day = 0;  // nnn, or nn of an archive
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Matches base.nnn (plain) and base.Znn (archive) in any case.
std::optional<Candidate> AsCandidate(const fs::directory_entry& entry, std::string_view base, bool& zipped) {
  std::string name = entry.path().filename().string();
  std::string_view view = name;
  if (view.size() != base.size() + 4 || !StartsWithIgnoreCase(view, base) || view[base.size()] != '.') return std::nullopt;
  std::string_view ext = view.substr(base.size() + 1);
  zipped = ext[0] == 'Z' || ext[0] == 'z';
  if (!(zipped || IsDigit(ext[0])) || !IsDigit(ext[1]) || !IsDigit(ext[2])) return std::nullopt;
  std::error_code ec;
  if (!entry.is_regular_file(ec)) return std::nullopt;
  Candidate candidate{entry.path(), entry.last_write_time(ec), 0};
  for (char c : ext.substr(zipped ? 1 : 0)) candidate.day = candidate.day * 10 + (c - '0');
  return candidate;
}

bool Newer(const Candidate& a, const Candidate& b) { return a.time != b.time ? a.time > b.time : a.day > b.day; }

void KeepNewest(std::optional<Candidate>& best, Candidate candidate) {
  if (!best || Newer(candidate, *best)) best = std::move(candidate);
}

bool IsPointlistFile(const fs::directory_entry& entry) {
  std::error_code ec;
  return EqualsIgnoreCase(entry.path().extension().string(), ".pnt") && entry.is_regular_file(ec);
}

bool StartsAsZip(std::string_view text) { return text.starts_with(std::string_view("PK\x03\x04", 4)); }

std::optional<std::string> ReadWholeFile(const fs::path& file) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > kMaxListSize) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace

std::vector<fs::directory_entry> DirectoryEntries(const fs::path& directory) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  return entries;
}

std::optional<fs::path> NewestList(const fs::path& directory, std::string_view base) {
  std::optional<Candidate> plain;
  std::optional<Candidate> archive;
  for (const auto& entry : DirectoryEntries(directory)) {
    bool zipped = false;
    if (auto candidate = AsCandidate(entry, base, zipped)) KeepNewest(zipped ? archive : plain, std::move(*candidate));
  }
  if (!archive) return plain ? std::optional(plain->path) : std::nullopt;
  if (!plain || archive->time > plain->time) {
    bool unpackedCopy = plain && plain->day % 100 == archive->day && archive->time - plain->time <= kSameIssueWindow;
    if (!unpackedCopy) return archive->path;
  }
  return plain->path;
}

ListSources FindListSources(const fs::path& configured) {
  ListSources sources;
  std::error_code ec;
  if (configured.empty()) return sources;
  if (fs::is_directory(configured, ec)) {
    sources.directory = configured;
    sources.nodelist = NewestList(configured, kNodelistBase);
  } else if (fs::is_regular_file(configured, ec)) {
    sources.directory = configured.parent_path().empty() ? fs::path(".") : configured.parent_path();
    sources.nodelist = configured;
  } else {
    return sources;
  }
  if (auto pointlist = NewestList(sources.directory, kPointlistBase)) sources.pointlists.push_back(*pointlist);
  std::vector<fs::path> pntFiles;
  for (const auto& entry : DirectoryEntries(sources.directory)) {
    if (IsPointlistFile(entry)) pntFiles.push_back(entry.path());
  }
  std::sort(pntFiles.begin(), pntFiles.end());
  sources.pointlists.insert(sources.pointlists.end(), pntFiles.begin(), pntFiles.end());
  return sources;
}

std::optional<std::string> ReadListText(const fs::path& file, std::string_view base, std::string& problem) {
  std::optional<std::string> text = ReadWholeFile(file);
  if (!text || !StartsAsZip(*text)) return text;
  std::optional<std::string> unpacked = UnzipMember(file, base, kMaxListSize);
  if (!unpacked) problem = "cannot unpack " + file.filename().string();
  return unpacked;
}

}  // namespace fido::nodelist
