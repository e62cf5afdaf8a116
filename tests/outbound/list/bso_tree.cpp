/*
 * Turns node addresses into file names of an outbound tree and fills those files with content made
 * up for tests. The methods that queue or mark something for a node get their path from NodeFile,
 * which also creates the directory, so a test needs no preparation per node. Flow files and
 * requests are appended to, so repeated calls add up, while netmail, try and hold files are
 * written anew. NewFile and Bundles share one counter, which keeps their names apart between
 * calls.
 */
#include "bso_tree.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

constexpr unsigned kOwnZone = 2;

struct Parsed {
  unsigned zone = 0, net = 0, node = 0, point = 0;
};

Parsed Parse(const std::string& address) {
  Parsed a;
  // sscanf returns how many numbers it read: "2:5020/100" gives 3 and leaves point at 0,
  // "2:5020/100.5" gives 4. With fewer than three there is no node to name a file after.
  int fields = std::sscanf(address.c_str(), "%u:%u/%u.%u", &a.zone, &a.net, &a.node, &a.point);
  if (fields < 3) throw std::invalid_argument("not an address: " + address);
  return a;
}

}  // namespace

// files_ is derived from outbound_, so outbound_ must stay declared before it in the class. The
// files to send lie beside the outbound and survive when a test deletes that directory.
BsoTree::BsoTree(std::filesystem::path outbound)
    : outbound_(std::move(outbound)), files_(outbound_.parent_path() / "files") {
  std::filesystem::create_directories(outbound_);
  std::filesystem::create_directories(files_);
}

std::filesystem::path BsoTree::NodeFile(const std::string& address, const std::string& extension) const {
  Parsed a = Parse(address);
  std::filesystem::path directory = outbound_;
  if (a.zone != kOwnZone) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ".%03x", a.zone);
    // Appends to the directory's own name, where /= would go one level down: zone 1 gives
    // "outbound.001" next to "outbound".
    directory += suffix;
  }
  char base[32];
  // Net and node in hex, four digits each: 2:5020/100 becomes "139c0064". Point 5 of that node
  // becomes "139c0064.pnt/00000005".
  std::snprintf(base, sizeof base, "%04x%04x", a.net, a.node);
  if (a.point != 0) {
    directory /= std::string(base) + ".pnt";
    std::snprintf(base, sizeof base, "%08x", a.point);
  }
  std::filesystem::create_directories(directory);
  return directory / (std::string(base) + "." + extension);
}

std::filesystem::path BsoTree::NewFile(std::size_t size) {
  std::filesystem::path file = files_ / ("file" + std::to_string(++fileCount_) + ".zip");
  std::ofstream(file, std::ios::binary) << std::string(size, 'x');
  return file;
}

void BsoTree::Append(const std::filesystem::path& file, const std::string& text) const {
  std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

void BsoTree::Files(const std::string& address, char letter, std::initializer_list<std::size_t> sizes) {
  std::string lines;
  for (std::size_t size : sizes) lines += "^" + NewFile(size).string() + "\n";
  Append(NodeFile(address, std::string(1, letter) + "lo"), lines);
}

void BsoTree::Bundles(const std::string& address, char letter, int count) {
  static const char* const kDays[] = {"mo", "tu", "we", "th", "fr", "sa", "su"};
  std::string lines;
  for (int i = 0; i < count; ++i) {
    char name[32];
    // The day and the digit advance together: the first bundle of a call ends in ".mo0", the
    // second in ".tu1", the eighth in ".mo7".
    std::snprintf(name, sizeof name, "%08x.%s%d", 0x6b22af00 + fileCount_, kDays[i % 7], i % 10);
    std::filesystem::path bundle = outbound_ / name;
    ++fileCount_;
    std::ofstream(bundle, std::ios::binary) << std::string(1500, 'b');
    lines += "^" + bundle.string() + "\n";
  }
  Append(NodeFile(address, std::string(1, letter) + "lo"), lines);
}

void BsoTree::Netmail(const std::string& address, char letter, std::size_t size) {
  std::ofstream(NodeFile(address, std::string(1, letter) + "ut"), std::ios::binary) << std::string(size, 'm');
}

void BsoTree::Poll(const std::string& address, char letter) {
  // Appending nothing still creates the file if it is missing, and it keeps the lines of one that
  // is already there.
  Append(NodeFile(address, std::string(1, letter) + "lo"), "");
}

void BsoTree::Request(const std::string& address, std::initializer_list<const char*> names) {
  std::string lines;
  for (const char* name : names) lines += std::string(name) + "\r";
  Append(NodeFile(address, "req"), lines);
}

void BsoTree::Try(const std::string& address, std::uint16_t good, std::uint16_t bad, const std::string& comment) {
  std::string bytes;
  // Both counters go low byte first, so 300 is written as 2c 01. The comment's length has a single
  // byte, so a comment must not exceed 255 characters.
  bytes += static_cast<char>(good & 0xff);
  bytes += static_cast<char>(good >> 8);
  bytes += static_cast<char>(bad & 0xff);
  bytes += static_cast<char>(bad >> 8);
  bytes += static_cast<char>(comment.size() & 0xff);
  bytes += comment;
  std::ofstream(NodeFile(address, "try"), std::ios::binary) << bytes;
}

void BsoTree::Hold(const std::string& address, long long until) {
  std::ofstream(NodeFile(address, "hld"), std::ios::binary) << until;
}

void BsoTree::Remove(const std::string& address) {
  // The extension is a dummy; only the directory and the stem are used. The node's ".pnt"
  // directory has the same stem, and the check for regular files spares it.
  std::filesystem::path any = NodeFile(address, "x");
  std::string base = any.stem().string();
  for (const auto& entry : std::filesystem::directory_iterator(any.parent_path()))
    if (entry.is_regular_file() && entry.path().stem().string() == base) std::filesystem::remove(entry.path());
}
