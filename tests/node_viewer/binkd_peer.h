// A real binkd 1.1a for the viewer's tests: a mailer in a directory of its own (binkd.cfg,
// outbound outb/ for zone 2, inbound inb/), listening on a free loopback port, run as a child
// process in a process group of its own and stopped by its process id.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace viewer_test {

inline constexpr const char* kBinkd = "/usr/sbin/binkd";

bool BinkdAvailable();
// A TCP port on 127.0.0.1 that nobody listens on right now.
int FreeLoopbackPort();

class Binkd {
 public:
  // address: "zone:net/node" in domain fidonet.
  Binkd(std::filesystem::path root, std::string address);
  ~Binkd();
  Binkd(const Binkd&) = delete;
  Binkd& operator=(const Binkd&) = delete;

  // A node binkd may call and accept, with the session password both sides share.
  void AddNode(const std::string& address, int port);
  // Writes binkd.cfg and starts binkd; true once it listens.
  bool Start();
  // SIGTERM, a wait of up to 5 s, then SIGKILL to what is left of its process group.
  void Stop();

  const std::string& Address() const { return address_; }
  int Port() const { return port_; }
  std::filesystem::path Outbound() const { return root_ / "outb"; }
  std::filesystem::path Inbound() const { return root_ / "inb"; }
  std::filesystem::path Files() const { return root_ / "files"; }
  std::string Log() const;
  // Lines of the log that contain text.
  int LogCount(const std::string& text) const;

 private:
  std::filesystem::path root_;
  std::string address_;
  int port_;
  std::vector<std::string> nodes_;
  pid_t pid_ = -1;
};

}  // namespace viewer_test
