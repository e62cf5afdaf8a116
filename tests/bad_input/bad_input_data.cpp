/*
 * Produces the raw material for the bad-input tests: repeatable garbage, a small valid outbound
 * with matching settings, and a flat picture of a directory tree. A test lays out its files, takes
 * TreeSnapshot, runs the program, and compares a second snapshot with the first.
 */
#include "bad_input_data.h"

#include <fstream>
#include <random>
#include <sstream>

#include "core/the_outbound.h"

namespace fs = std::filesystem;

std::string RandomBytes(std::size_t size, unsigned seed) {
  // The C++ standard fixes mt19937's sequence, so a failing row can be repeated on another machine
  // with the same bytes.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

void WriteTwoNodes(const TempDir& dir) {
  std::string packet(60, '\0');
  packet[18] = 2;  // packet type 2, as a tosser writes it
  // 139c is 5020 in hex, so 139c0001 names net 5020, node 1.
  dir.Write("outb/139c0001.out", packet);
  fs::path file = dir.Write("files/report.zip", std::string(1000, 'z'));
  dir.Write("outb/139c0002.clo", "^" + file.string() + "\n");
}

std::string GoodSettings(const TempDir& dir) {
  return "[outbound]\npath=" + (dir / "outb").string() + "\n[mailer]\nrescan_flag=" + (dir / "rescan.flag").string() +
         "\n[log]\nquantity=0\n";
}

void EnterProgramDirectory(TempDir& dir) {
  dir.Write("orvex.cfg", GoodSettings(dir));
  dir.Enter();
  theOutbound.SetPath((dir / "outb").c_str());
}

std::map<std::string, std::string> TreeSnapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().lexically_relative(root).string();
    // symlink_status does not follow links, so a link to /dev/zero is recorded as a link and not
    // read without end.
    fs::file_status status = it->symlink_status(ec);
    if (fs::is_symlink(status)) {
      entries[name] = "-> " + fs::read_symlink(it->path(), ec).string();
    } else if (fs::is_directory(status)) {
      entries[name] = "<dir>";
    } else if (fs::is_regular_file(status)) {
      std::ifstream in(it->path(), std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      entries[name] = content.str();
    } else {
      entries[name] = "<special>";
    }
  }
  return entries;
}

std::size_t FieldCount(const std::string& line) {
  std::size_t count = 1;
  // Separators plus one: "a,b,c" gives 3, and an empty line gives 1.
  for (char c : line) count += c == ',';
  return count;
}
