/*
 * Runs a real binkd as a child process for tests. The constructor picks a port and makes the
 * directories, Knows collects node lines, and Start writes them into the configuration, spawns the
 * program and waits until the port answers. Knows therefore has to come before Start. Stop ends
 * the whole process group, and the destructor calls it too.
 */
#include "commands/binkd_node.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace {

// Binds to port 0, for which the system picks a free port, and reads the number back. The socket
// is closed again so that binkd can bind the port itself; 0 is returned if either call fails.
int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

// Makes a real connection and drops it without sending anything, so binkd sees each probe as a
// caller that hangs up.
bool Listening(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// Whether the child has ended; it stays unreaped, so its id (and its group's) stays taken.
bool Ended(pid_t pid) {
  // With WNOHANG, waitid also returns 0 when the child is still running. The zeroed si_pid tells
  // the two apart, as it is filled in only for an ended child.
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Polls the condition every 20 ms until it holds or the time is up.
bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

bool BinkdNode::Available() { return access(kProgram, X_OK) == 0; }

BinkdNode::BinkdNode(const std::filesystem::path& root, std::string address)
    : root_(root), address_(std::move(address)), port_(FreeLoopbackPort()) {
  for (const char* sub : {"outb", "inb", "inb-unsecure", "files"}) std::filesystem::create_directories(root_ / sub);
}

BinkdNode::~BinkdNode() { Stop(); }

void BinkdNode::Knows(const BinkdNode& other) {
  nodes_.push_back("node " + other.address_ + "@fidonet 127.0.0.1:" + std::to_string(other.port_) + " secretAB");
}

bool BinkdNode::Start() {
  {
    // The block closes the stream, so the configuration is complete on disk before binkd is
    // spawned.
    std::ofstream config(root_ / "binkd.cfg");
    config << "domain fidonet " << Outbound().string() << " 2\n"
           << "address " << address_ << "@fidonet\n"
           << "sysname \"Node " << address_ << "\"\nsysop \"Sysop\"\nlocation \"loopback\"\n"
           << "nodeinfo 115200,TCP,BINKP\n"
           << "log " << Log().string() << "\nloglevel 6\nconlog 0\n"
           << "listen 127.0.0.1:" << port_ << "\n"
           << "inbound " << Inbound().string() << "\n"
           << "inbound-nonsecure " << (root_ / "inb-unsecure").string() << "\n"
           << "rescan-delay 1\ncall-delay 1\ntry 3\nhold 5m\n"
           << "pid-file " << (root_ / "binkd.pid").string() << "\n";
    for (const std::string& node : nodes_) config << node << "\n";
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Comes before the open, as console.txt and the binkd.cfg argument are relative names that must
  // resolve in the node's own directory.
  posix_spawn_file_actions_addchdir_np(&actions, root_.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "console.txt", O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so that the children binkd forks stop with it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  // An empty mask keeps the child from inheriting blocked signals; a blocked SIGTERM would make
  // Stop wait its full 5 seconds.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  std::string program = kProgram, config = "binkd.cfg";
  char* argv[] = {program.data(), config.data(), nullptr};
  int failed = posix_spawn(&pid_, kProgram, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    pid_ = -1;
    return false;
  }
  // Waiting also stops when the child has ended, so a rejected configuration fails at once and not
  // after 10 seconds. The port is then asked again to tell the two outcomes apart.
  PollUntil([&] { return Listening(port_) || Ended(pid_); }, std::chrono::seconds(10));
  if (Listening(port_)) return true;
  Stop();
  return false;
}

void BinkdNode::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  PollUntil([&] { return Ended(pid_); }, std::chrono::seconds(5));
  // Has to come before waitpid: until the child is reaped its id cannot be given to another
  // process, so the signal reaches this group only.
  kill(-pid_, SIGKILL);  // whatever is left of its group
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}
