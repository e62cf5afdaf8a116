// A generated outbound of the largest size a hub keeps: 5,000 nodes with 10 files each, spread
// as binkd leaves them. Header-only, shared by the benchmark programs.
//
//   <root>/outb          own zone 2, with points
//   <root>/outb.001, outb.003   other zones
//   <root>/files         one file per flow line
// Some nodes also have netmail, a request, a .try.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace bench {

inline constexpr int kOutboundNodes = 5000;
inline constexpr int kLinesPerNode = 10;

class OutboundTree {
 public:
  explicit OutboundTree(std::filesystem::path root) : root_(std::move(root)) {
    namespace fs = std::filesystem;
    fs::create_directories(root_ / "files");
    std::mt19937 random(5020);
    const char* flow = "icdfh";
    for (int i = 0; i < kOutboundNodes; ++i) {
      fs::path directory = NodeDirectory(i);
      fs::create_directories(directory);
      std::string base = Base(i);
      std::ofstream lines(directory / (base + "." + flow[random() % 5] + "lo"));
      for (int line = 0; line < kLinesPerNode; ++line) {
        fs::path file = root_ / "files" / ("f" + std::to_string(i * kLinesPerNode + line) + ".zip");
        std::ofstream(file) << "x";
        lines << "^#~"[random() % 3] << file.string() << "\n";
      }
      if (i % 10 == 0) std::ofstream(directory / (base + ".out")) << std::string(200, 'm');
      if (i % 20 == 0) std::ofstream(directory / (base + ".req")) << "files\r\n";
      if (i % 7 == 0) std::ofstream(directory / (base + ".try")) << std::string("\0\0\1\0\0", 5);
    }
  }

  std::string Outbound() const { return (root_ / "outb").string(); }
  std::string Root() const { return root_.string(); }

 private:
  // 80% plain nodes of zone 2, 10% points, 10% nodes of zones 1 and 3.
  std::filesystem::path NodeDirectory(int i) const {
    if (i % 10 == 8) return root_ / "outb" / (Hex(5000 + i % 40, 1 + i / 40) + ".pnt");
    if (i % 10 == 9) return root_ / (i % 20 == 9 ? "outb.001" : "outb.003");
    return root_ / "outb";
  }
  static std::string Base(int i) { return i % 10 == 8 ? "0000" + Hex4(1 + i % 7) : Hex(5000 + i % 40, 1 + i / 40); }
  static std::string Hex4(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
  }
  static std::string Hex(int net, int node) { return Hex4(net) + Hex4(node); }

  std::filesystem::path root_;
};

}  // namespace bench
