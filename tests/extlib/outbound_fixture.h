// An outbound in a temporary directory, the own address 2:5020/1@fidonet, and helpers to
// build and inspect the files binkd would see.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "address/address.h"
#include "outbound/outbound.h"
#include "support/temp_dir.h"

class OutboundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fido::ownAddress;
    fido::Address own("2:5020/1@fidonet");
    fido::AddressSetDefaults(own, own.Zone(), own.Domain());
    std::filesystem::create_directories(dir / "outb");
    outbound = (dir / "outb").string();
  }
  void TearDown() override { fido::ownAddress = saved_; }

  std::string Path(const std::string& relative) const { return (dir / relative).string(); }
  std::string Write(const std::string& relative, const std::string& text) const {
    return dir.Write(relative, text).string();
  }
  std::string Read(const std::string& relative) const { return dir.Read(relative); }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(dir / relative); }
  // A file of size bytes under files/; its absolute path.
  std::string DataFile(const std::string& name, std::size_t size = 10) const {
    return Write("files/" + name, std::string(size, 'x'));
  }
  // Sets a file's modification time to seconds ago.
  void Age(const std::string& relative, long seconds) const {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, Path(relative).c_str(), times, 0);
  }
  // A netmail packet of size bytes (58-byte header, body, 2-byte terminator); body byte fill.
  static std::string Packet(std::size_t size, char fill = 'm') {
    std::string packet(58, 'H');
    packet += std::string(size - 60, fill);
    packet += std::string(2, '\0');
    return packet;
  }

  static std::vector<std::string> NodeLines(Out& out) {
    std::vector<std::string> lines;
    out.Rescan();
    if (!out.HasNodes() || !out.First()) return lines;
    OutNode node;
    do {
      out.GetNode(node);
      char line[kNodeLineLength + 1];
      lines.emplace_back(node.GetLine(line));
    } while (out.Next());
    return lines;
  }

  static std::vector<std::string> ItemLines(OutNode& node) {
    std::vector<std::string> lines;
    if (!node.First()) return lines;
    OutboundFile file;
    do {
      node.GetFile(file);
      char line[kItemLineLength + 1];
      lines.emplace_back(file.GetLine(line));
    } while (node.Next());
    return lines;
  }

  std::vector<std::string> ReadItems(const char* address) {
    Out out(outbound.c_str());
    OutNode node(address);
    out.ReadNode(node);
    return ItemLines(node);
  }

  // What a command does: read the node, add items, write it.
  int Command(const char* address, const std::vector<OutboundFile>& items) {
    Out out(outbound.c_str());
    OutNode node(address);
    if (!node.IsValidAddress()) return 0;
    out.ReadNode(node);
    for (const OutboundFile& item : items)
      if (!node.AddFile(item)) return 0;
    return out.WriteNode(node);
  }
  // What the viewer does with one item: re-flavour it (flavour 1..5) or remove it (0).
  int Edit(const char* address, unsigned short position, int flavour) {
    Out out(outbound.c_str());
    OutNode node(address);
    out.ReadNode(node);
    if (flavour == 0) {
      if (!node.RemoveFile(position)) return -1;
    } else {
      OutboundFile file;
      if (!node.SetCurrent(position) || !node.GetFile(file)) return -1;
      file.flavour = flavour;
      node.PutFile(file);
    }
    return out.WriteNode(node);
  }
  static OutboundFile Send(const std::string& name, int flavour, int after = kAfterLeave) {
    return OutboundFile(name.c_str(), kOutSend, flavour, after, 0, 0);
  }
  static OutboundFile Get(const char* name, int flavour) { return OutboundFile(name, kOutGet, flavour, 2, 0, 0); }
  static OutboundFile Poll(int flavour) { return OutboundFile("", kOutPoll, flavour, 2, 0, 0); }

  TempDir dir;
  std::string outbound;

 private:
  fido::OwnAddress saved_;
};
