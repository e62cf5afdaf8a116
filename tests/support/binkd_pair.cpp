/*
 * Writes each mailer's configuration, forks binkd into a process group of its own and follows it
 * by polling. A Binkd collects its node and extra lines in memory; Start and Run write them out
 * just before the fork, so a line added later counts only from the next such call. Start keeps the
 * child's id for Stop, Running and Settled, while Run starts a separate process and reaps it
 * itself.
 */
#include "support/binkd_pair.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace binkd_test {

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

// fork + exec of binkd in directory, output into console.txt there; as uid and gid unless -1.
pid_t Spawn(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
            uid_t uid = static_cast<uid_t>(-1), gid_t gid = static_cast<gid_t>(-1)) {
  std::vector<std::string> words = {kBinkd};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The argument list and the console path are built before the fork, so the child needs no heap
  // allocation before execv.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string console = (directory / "console.txt").string();
  pid_t pid = fork();
  if (pid > 0) setpgid(pid, pid);  // also here: a Stop may come before the child runs
  if (pid != 0) return pid;
  // Child: its own process group, so whatever binkd forks can be stopped with it.
  setpgid(0, 0);
  if (chdir(directory.c_str()) != 0) _exit(127);
  // Opened before the change of user, so the parent's rights apply; appending keeps the output of
  // earlier runs.
  int out = open(console.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  // The groups must change before the user: after setuid to an ordinary user the process may no
  // longer set them. setgroups also replaces the inherited supplementary groups.
  if (gid != static_cast<gid_t>(-1) && (setgroups(1, &gid) != 0 || setgid(gid) != 0)) _exit(126);
  if (uid != static_cast<uid_t>(-1) && setuid(uid) != 0) _exit(126);
  execv(kBinkd, argv.data());
  _exit(127);
}

// Whether the child has ended, leaving it unreaped so that its id stays taken.
bool Ended(pid_t pid) {
  // With WNOHANG waitid returns 0 even when the child still runs; info then keeps its si_pid of 0,
  // which tells the two cases apart.
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Kills what is left of the child's process group, then reaps the child. The group id is still
// the unreaped child's, so no other process can be hit.
int Reap(pid_t pid) {
  // A child that has already ended keeps its own exit status despite this signal, so Run can still
  // report it.
  kill(-pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace

bool Available() { return access(kBinkd, X_OK) == 0; }

int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // Port 0 in the address lets the kernel choose, and getsockname reads the choice back. The
  // socket is closed again so that binkd can bind the port; a result of 0 means none was obtained.
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Tested before the clock, so the condition is tried at least once, and once more after the
    // last sleep.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The port is chosen here rather than in Start, so another node's configuration can name it before
// this binkd runs.
Binkd::Binkd(const std::filesystem::path& root, std::string address)
    : root_(root), address_(std::move(address)), port_(FreeLoopbackPort()) {
  for (const char* sub : {"outb", "inb", "inb-unsecure", "files"}) std::filesystem::create_directories(root_ / sub);
}

Binkd::~Binkd() { Stop(); }

void Binkd::AddNode(const std::string& address, int port, const std::string& password) {
  lines_.push_back("node " + address + "@fidonet 127.0.0.1:" + std::to_string(port) + " " + password);
}

void Binkd::AddLine(const std::string& line) { lines_.push_back(line); }

// Takes effect at the next Start; Run passes no ids, so its binkd keeps the test's own user and
// group.
void Binkd::RunAs(uid_t uid, gid_t gid) {
  uid_ = uid;
  gid_ = gid;
}

void Binkd::WriteConfig() const {
  // Rewritten whole on each call, and closed on return, so the file is complete before binkd is
  // forked.
  std::ofstream config(root_ / "binkd.cfg");
  config << "domain fidonet " << Outbound().string() << " 2\n"
         << "address " << address_ << "@fidonet\n"
         << "sysname \"Test " << address_ << "\"\nsysop \"Sysop\"\nlocation \"loopback\"\n"
         << "nodeinfo 115200,TCP,BINKP\n"
         << "log " << (root_ / "binkd.log").string() << "\nloglevel 6\nconlog 0\n"
         << "listen 127.0.0.1:" << port_ << "\n"
         << "inbound " << Inbound().string() << "\n"
         << "inbound-nonsecure " << (root_ / "inb-unsecure").string() << "\n"
         << "rescan-delay 1\ncall-delay 1\n"
         << "pid-file " << (root_ / "binkd.pid").string() << "\n";
  for (const std::string& line : lines_) config << line << "\n";
}

bool Binkd::Start() {
  WriteConfig();
  pid_ = Spawn(root_, {"binkd.cfg"}, uid_, gid_);
  if (pid_ < 0) return false;
  // The wait also ends when the child dies, so a refused configuration does not use up the full 20
  // seconds. Either outcome ends it, hence the second look at the port.
  WaitUntil([&] { return Listening(port_) || Ended(pid_); });
  if (Listening(port_)) return true;
  Stop();
  return false;
}

void Binkd::Stop() {
  // Makes a repeated Stop, such as the destructor's, do nothing; kill with -1 would signal every
  // process the user may reach.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Session children may outlive the main process by a moment; they are in its group.
  WaitUntil([&] { return Ended(pid_); }, std::chrono::seconds(5));
  Reap(pid_);
  pid_ = -1;
}

int Binkd::Run(const std::vector<std::string>& arguments) {
  WriteConfig();
  std::vector<std::string> words = arguments;
  words.push_back("binkd.cfg");
  pid_t pid = Spawn(root_, words);
  if (pid < 0) return -1;
  // A process still running after 20 seconds is killed by Reap, and the result is then -1.
  WaitUntil([&] { return Ended(pid); });
  int status = Reap(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Binkd::Log() const {
  // A log that does not exist yet reads as empty, so LogCount gives 0 and can be polled from the
  // start.
  std::ifstream in(root_ / "binkd.log");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int Binkd::LogCount(const std::string& text) const {
  std::istringstream log(Log());
  int count = 0;
  for (std::string line; std::getline(log, line);)
    if (line.find(text) != std::string::npos) ++count;
  return count;
}

bool Binkd::Settled() const {
  if (pid_ <= 0) return true;
  // The kernel lists direct children as ids separated by spaces: "812" counts 1 and is settled,
  // "812 840" counts 2 and is not.
  std::ifstream in("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
  int children = 0;
  for (std::string child; in >> child;) ++children;
  return children <= 1;
}

// Both members exist, ports included, before either learns of the other. Nothing is started here;
// the caller starts each one.
BinkdPair::BinkdPair(const std::filesystem::path& root) : a(root / "a", "2:5020/1"), b(root / "b", "2:5020/2") {
  a.AddNode(b.Address(), b.Port());
  b.AddNode(a.Address(), a.Port());
}

}  // namespace binkd_test
