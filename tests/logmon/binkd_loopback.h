// Real binkd mailers on loopback for tests: each in a directory of its own (outbound, inbounds,
// files, its log binkd.log), listening on a free port of 127.0.0.1, started as a child process
// in a process group of its own and stopped by its process id.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

class BinkdNode {
 public:
  static constexpr const char* kProgram = "/usr/sbin/binkd";
  static bool Available();

  // address: "2:5020/N" in domain fidonet, zone 2 being the outbound's own.
  BinkdNode(std::filesystem::path root, std::string address);
  ~BinkdNode();
  BinkdNode(const BinkdNode&) = delete;
  BinkdNode& operator=(const BinkdNode&) = delete;

  // A node this binkd knows, with the session password both sides share.
  void AddNode(const BinkdNode& other);
  // Writes binkd.cfg and starts binkd; true once it listens.
  bool Start();
  // SIGTERM, a few seconds for the sessions to end, then SIGKILL to what is left of the group.
  void Stop();

  const std::string& Address() const { return address_; }
  int Port() const { return port_; }
  std::filesystem::path Root() const { return root_; }
  std::filesystem::path Outbound() const { return root_ / "outb"; }
  std::filesystem::path Inbound() const { return root_ / "inb"; }
  std::filesystem::path Log() const { return root_ / "binkd.log"; }

 private:
  std::filesystem::path root_;
  std::string address_;
  int port_;
  std::vector<std::string> nodes_;
  pid_t pid_ = -1;
};
