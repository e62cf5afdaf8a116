/*
 * Picks the list files at a configured path and reads their text. FindListSources settles the
 * directory, the nodelist and the point lists; NewestList scans a directory and keeps the newest
 * plain list and the newest archive apart until it weighs one against the other. ReadListText
 * returns the text of a file and also serves the tie-break between candidates, which has to unpack
 * an archive to see its header. Filesystem queries report through error codes, so an unreadable
 * directory gives fewer results instead of an exception.
 */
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
  int day = 0;    // nnn, or nn of an archive
  int year = -1;  // from the header, read only to settle a tie; 0 when it names none
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Matches base.nnn (plain) and base.Znn (archive) in any case.
std::optional<Candidate> AsCandidate(const fs::directory_entry& entry, std::string_view base, bool& zipped) {
  std::string name = entry.path().filename().string();
  std::string_view view = name;
  // The exact length, checked first, keeps the dot and the three extension characters within the
  // name for the indexing below.
  if (view.size() != base.size() + 4 || !StartsWithIgnoreCase(view, base) || view[base.size()] != '.')
    return std::nullopt;
  std::string_view ext = view.substr(base.size() + 1);
  zipped = ext[0] == 'Z' || ext[0] == 'z';
  if (!(zipped || IsDigit(ext[0])) || !IsDigit(ext[1]) || !IsDigit(ext[2])) return std::nullopt;
  std::error_code ec;
  if (!entry.is_regular_file(ec)) return std::nullopt;
  Candidate candidate{entry.path(), entry.last_write_time(ec), 0};
  // Skips the Z of an archive: "Z45" gives 45, "145" gives 145.
  for (char c : ext.substr(zipped ? 1 : 0)) candidate.day = candidate.day * 10 + (c - '0');
  return candidate;
}

// The first year (four digits, 1980 on) in a header line, 0 when it names none.
int YearOfHeader(std::string_view header) {
  for (std::size_t i = 0; i + 4 <= header.size(); ++i) {
    // Only a run of exactly four digits counts, so "12026" is passed over and cannot yield 1202 or
    // 2026.
    bool standsAlone = (i == 0 || !IsDigit(header[i - 1])) && (i + 4 == header.size() || !IsDigit(header[i + 4]));
    if (!standsAlone || !IsDigit(header[i]) || !IsDigit(header[i + 1]) || !IsDigit(header[i + 2]) ||
        !IsDigit(header[i + 3]))
      continue;
    int year =
        (header[i] - '0') * 1000 + (header[i + 1] - '0') * 100 + (header[i + 2] - '0') * 10 + (header[i + 3] - '0');
    if (year >= 1980) return year;
  }
  return 0;
}

constexpr std::size_t kHeaderBytes = 1024;

// Reads just the first 1024 bytes of a plain list, but unpacks an archive whole. A file that
// cannot be read or unpacked gives year 0, and the problem text is dropped.
int YearOfList(const fs::path& file, std::string_view base) {
  std::string head;
  std::ifstream in(file, std::ios::binary);
  head.resize(kHeaderBytes);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  if (head.starts_with(std::string_view("PK\x03\x04", 4))) {
    std::string problem;
    head = ReadListText(file, base, problem).value_or(std::string());
  }
  return YearOfHeader(std::string_view(head).substr(0, head.find('\n')));
}

// Same modification time (lists copied or unpacked together): the later issue wins, by the
// year in the header and then the day number in the name, so 362 of one year loses to 003 of
// the next.
bool Newer(Candidate& a, Candidate& b, std::string_view base) {
  // Differing times settle it without opening either file. The parameters are not const because a
  // year, once read, is stored in its candidate for later ties.
  if (a.time != b.time) return a.time > b.time;
  if (a.year < 0) a.year = YearOfList(a.path, base);
  if (b.year < 0) b.year = YearOfList(b.path, base);
  // An unknown year (0) on either side leaves the decision to the day number alone.
  if (a.year != 0 && b.year != 0 && a.year != b.year) return a.year > b.year;
  return a.day > b.day;
}

void KeepNewest(std::optional<Candidate>& best, Candidate candidate, std::string_view base) {
  if (!best || Newer(candidate, *best, base)) best = std::move(candidate);
}

bool IsPointlistFile(const fs::directory_entry& entry) {
  std::error_code ec;
  return EqualsIgnoreCase(entry.path().extension().string(), ".pnt") && entry.is_regular_file(ec);
}

bool StartsAsZip(std::string_view text) { return text.starts_with(std::string_view("PK\x03\x04", 4)); }

std::optional<std::string> ReadWholeFile(const fs::path& file) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(file, ec);
  // The size limit is checked before any memory is taken for the text.
  if (ec || size > kMaxListSize) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // Sized from the file without filling it first: the read writes every byte kept.
  std::string text;
  text.resize_and_overwrite(static_cast<std::size_t>(size), [&](char* data, std::size_t length) {
    in.read(data, static_cast<std::streamsize>(length));
    // Returning the count actually read cuts the string to it if the file has shrunk since its
    // size was taken.
    return static_cast<std::size_t>(in.gcount());
  });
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
    if (auto candidate = AsCandidate(entry, base, zipped))
      KeepNewest(zipped ? archive : plain, std::move(*candidate), base);
  }
  if (!archive) return plain ? std::optional(plain->path) : std::nullopt;
  if (!plain || archive->time > plain->time) {
    // A plain .145 matches archive .Z45, since 145 % 100 is 45. The archive is strictly later
    // here, so the time difference is positive; at 15 days the plain file counts as an older issue
    // and the archive wins.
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
    // A bare file name has an empty parent path, which could not be scanned for point lists.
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
  // Directory iteration has no specified order; sorting makes the sequence of point lists
  // repeatable.
  std::sort(pntFiles.begin(), pntFiles.end());
  sources.pointlists.insert(sources.pointlists.end(), pntFiles.begin(), pntFiles.end());
  return sources;
}

std::optional<std::string> ReadListText(const fs::path& file, std::string_view base, std::string& problem) {
  std::optional<std::string> text = ReadWholeFile(file);
  // A file that cannot be read, or is over the limit, returns nothing and leaves problem
  // untouched; only a failed unpacking sets it.
  if (!text || !StartsAsZip(*text)) return text;
  std::optional<std::string> unpacked = UnzipMember(file, base, kMaxListSize);
  if (!unpacked) problem = "cannot unpack " + file.filename().string();
  return unpacked;
}

}  // namespace fido::nodelist
