/*
 * Runs a real binkd process on the loopback interface as the far end of a test. Construction makes
 * the directories and picks a port, AddNode collects node lines, and Start writes them with the
 * rest of the configuration, then forks the program and waits until its port answers. From then on
 * the log file on disk shows what it did. Stop, which the destructor calls too, ends the whole
 * process group; pid_ tells whether there is a child to end.
 */
#include "binkd_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace viewer_test {

namespace {

bool Listening(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// Whether the child has ended, leaving it unreaped so that its id (and its group's) stays taken.
bool Ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Polls a condition of the child processes every 20 ms until it holds or the time is up.
template <typename Condition>
bool PollFor(Condition condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tried before the clock is looked at, so it gets at least one chance however
  // short the limit.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

bool BinkdAvailable() { return access(kBinkd, X_OK) == 0; }

// Binding to port 0 lets the kernel choose, and getsockname tells which port it was; the socket is
// closed again so that binkd can take the number. The result is 0 if either call fails.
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

Binkd::Binkd(std::filesystem::path root, std::string address)
    : root_(std::move(root)), address_(std::move(address)), port_(FreeLoopbackPort()) {
  for (const char* sub : {"outb", "inb", "inb-unsecure", "files"}) std::filesystem::create_directories(root_ / sub);
}

Binkd::~Binkd() { Stop(); }

// Only gathers the line; it reaches binkd with the next Start.
void Binkd::AddNode(const std::string& address, int port) {
  nodes_.push_back("node " + address + "@fidonet 127.0.0.1:" + std::to_string(port) + " secretAB");
}

bool Binkd::Start() {
  {
    // The inner block ends the stream's life, and so writes the file out, before the child can
    // read it.
    std::ofstream config(root_ / "binkd.cfg");
    config << "domain fidonet " << Outbound().string() << " 2\n"
           << "address " << address_ << "@fidonet\n"
           << "sysname \"Test " << address_ << "\"\nsysop \"Sysop\"\nlocation \"loopback\"\n"
           << "nodeinfo 115200,TCP,BINKP\n"
           << "log " << (root_ / "binkd.log").string() << "\nloglevel 6\nconlog 0\n"
           << "listen 127.0.0.1:" << port_ << "\n"
           << "inbound " << Inbound().string() << "\n"
           << "inbound-nonsecure " << (root_ / "inb-unsecure").string() << "\n"
           << "rescan-delay 1\ncall-delay 1\n";
    for (const std::string& node : nodes_) config << node << "\n";
  }
  std::string console = (root_ / "console.txt").string();
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // A group of its own, so that the session processes binkd forks are stopped with it.
    setpgid(0, 0);
    if (chdir(root_.c_str()) != 0) _exit(127);
    int out = open(console.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    execl(kBinkd, kBinkd, "binkd.cfg", static_cast<char*>(nullptr));
    // Reached only if execl fails; Ended then cuts the 20 second wait short.
    _exit(127);
  }
  setpgid(pid_, pid_);  // also here: a Stop may come before the child runs
  PollFor([&] { return Listening(port_) || Ended(pid_); }, std::chrono::seconds(20));
  // The poll also ends when the child has died, so the port is asked once more to tell the two
  // apart.
  if (Listening(port_)) return true;
  Stop();
  return false;
}

void Binkd::Stop() {
  if (pid_ <= 0) return;
  // The child alone gets this request and up to 5 seconds to finish; SIGKILL then takes whatever
  // is left of its group.
  kill(pid_, SIGTERM);
  PollFor([&] { return Ended(pid_); }, std::chrono::seconds(5));
  // The group id is still the unreaped child's: no other process can be hit.
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string Binkd::Log() const {
  // A log not yet created gives an empty text.
  std::ifstream in(root_ / "binkd.log");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int Binkd::LogCount(const std::string& text) const {
  std::istringstream log(Log());
  int count = 0;
  // Adds 1 for a line that holds the text, however often it occurs in it.
  for (std::string line; std::getline(log, line);) count += line.find(text) != std::string::npos;
  return count;
}

}  // namespace viewer_test
