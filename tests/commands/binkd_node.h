// A real binkd for the end-to-end test: a directory of its own with outbound, inbounds and
// configuration, listening on a free loopback port, started as a child process in a process
// group of its own and stopped by its id.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

class BinkdNode {
 public:
  static constexpr const char* kProgram = "/usr/sbin/binkd";
  static bool Available();

  // address: "2:5020/N" of domain fidonet, whose zone 2 lives in <root>/outb.
  BinkdNode(const std::filesystem::path& root, std::string address);
  ~BinkdNode();
  BinkdNode(const BinkdNode&) = delete;
  BinkdNode& operator=(const BinkdNode&) = delete;

  // Another binkd this one may call, with the session password both share.
  void Knows(const BinkdNode& other);
  // Writes binkd.cfg and starts binkd; true once it accepts connections.
  bool Start();
  void Stop();

  const std::string& Address() const { return address_; }
  int Port() const { return port_; }
  std::filesystem::path Outbound() const { return root_ / "outb"; }
  std::filesystem::path Inbound() const { return root_ / "inb"; }
  std::filesystem::path Files() const { return root_ / "files"; }
  std::filesystem::path Log() const { return root_ / "binkd.log"; }

 private:
  std::filesystem::path root_;
  std::string address_;
  int port_;
  std::vector<std::string> nodes_;
  pid_t pid_ = -1;
};
