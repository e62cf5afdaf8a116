/*
 * Opens a non-blocking client connection to a Unix socket path and hands over the descriptor only
 * on success.
 */
#include "unix_socket.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include "pm/constants.h"

int ConnectUnixSocket(const std::string& path, UniqueFd* fd) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that fills sun_path exactly is refused too, so the zeroed address keeps its terminating
  // null.
  if (path.size() >= sizeof address.sun_path) return ENAMETOOLONG;
  std::memcpy(address.sun_path, path.data(), path.size());
  UniqueFd socketFd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socketFd.Valid()) return errno;
  if (connect(socketFd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A full backlog refuses a non-blocking connect with EAGAIN.
    return errno == EAGAIN || errno == EINPROGRESS ? static_cast<int>(ERROR_PIPE_BUSY) : errno;
  }
  *fd = std::move(socketFd);
  return 0;
}
