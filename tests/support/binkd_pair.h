// Real binkd 1.1a mailers for tests: each in a directory of its own with an outbound, inbounds
// and a files directory, listening on a free loopback port, started as a child process and
// stopped by its process id. Waiting is done by polling a condition against a deadline.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace binkd_test {

inline constexpr const char* kBinkd = "/usr/sbin/binkd";

// Whether the binkd executable is there.
bool Available();
// A TCP port on 127.0.0.1 that nobody listens on right now.
int FreeLoopbackPort();
// Polls condition every 20 ms until it holds (true) or the time is up (false).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20));

// One binkd: address 2:5020/N@fidonet with the outbound <root>/outb for zone 2.
class Binkd {
 public:
  Binkd(const std::filesystem::path& root, std::string address);
  ~Binkd();
  Binkd(const Binkd&) = delete;
  Binkd& operator=(const Binkd&) = delete;

  // Another node binkd may call: its address, port and session password.
  void AddNode(const std::string& address, int port, const std::string& password = "secretAB");
  // A configuration line of its own ("try 2", "hold 5m", ...).
  void AddLine(const std::string& line);
  // Runs binkd as this user and group (as a node's binkd runs as "ftn"); root's directory
  // must then be that user's.
  void RunAs(uid_t uid, gid_t gid);

  // Writes binkd.cfg and starts binkd in root (relative flow lines resolve there); true once
  // it listens.
  bool Start();
  // SIGTERM to the process, then SIGKILL to what is left of its process group.
  void Stop();
  bool Running() const { return pid_ > 0; }
  // No session runs: below binkd's process runs at most its client manager. binkd's start
  // check connects once; a signal that meets the session it forks for that (binkd 1.1a
  // reloads by binding its port anew) can stop binkd's server.
  bool Settled() const;
  // Runs "binkd <arguments> binkd.cfg" to its end (for -P ... -n); its exit status.
  int Run(const std::vector<std::string>& arguments);

  const std::string& Address() const { return address_; }
  int Port() const { return port_; }
  std::filesystem::path Root() const { return root_; }
  std::filesystem::path Outbound() const { return root_ / "outb"; }
  std::filesystem::path Inbound() const { return root_ / "inb"; }
  std::filesystem::path Files() const { return root_ / "files"; }
  std::string Log() const;
  // Lines of the log that contain text.
  int LogCount(const std::string& text) const;

 private:
  void WriteConfig() const;

  std::filesystem::path root_;
  std::string address_;
  int port_;
  std::vector<std::string> lines_;
  uid_t uid_ = static_cast<uid_t>(-1);
  gid_t gid_ = static_cast<gid_t>(-1);
  pid_t pid_ = -1;
};

// Two binkd that know each other: A = 2:5020/1, B = 2:5020/2, with one session password.
class BinkdPair {
 public:
  explicit BinkdPair(const std::filesystem::path& root);
  Binkd a;
  Binkd b;
};

}  // namespace binkd_test
