/*
 * Forks a child that changes to the given user's ids, runs the body there and sends its text back
 * through a pipe to the parent. Ftn and SysopInGroup build the User that Run takes; CanSwitchUser
 * tells beforehand whether the change can work.
 */
#include "support/run_as.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace run_as {

std::optional<User> Ftn() {
  passwd* user = getpwnam("ftn");
  group* ftn = getgrnam("ftn");
  if (user == nullptr || ftn == nullptr) return std::nullopt;
  return User{user->pw_uid, ftn->gr_gid, {ftn->gr_gid}, 022};
}

User SysopInGroup(gid_t group) { return User{64010, 64010, {group}, 022}; }

bool CanSwitchUser() { return geteuid() == 0; }

std::string Run(const User& user, const std::function<std::string()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    close(pipeFds[0]);
    std::string answer;
    // Groups and gid go first: once setuid has given up root, the process may not change them.
    if (setgroups(user.groups.size(), user.groups.data()) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) {
      answer = "could not become the user";
    } else {
      umask(user.umask);
      answer = body();
    }
    std::size_t done = 0;
    while (done < answer.size()) {
      ssize_t written = write(pipeFds[1], answer.data() + done, answer.size() - done);
      if (written <= 0) break;
      done += static_cast<std::size_t>(written);
    }
    // _exit skips the exit handlers the child inherited from the test process.
    _exit(0);
  }
  // While the parent holds this write end, read would not see end of file.
  close(pipeFds[1]);
  std::string answer;
  char buffer[4096];
  // Drained before waitpid, since a child with more text than the pipe holds blocks in write.
  for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(got));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child ended abnormally: " + answer;
  return answer;
}

}  // namespace run_as
