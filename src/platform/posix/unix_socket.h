// Client side of a Unix stream socket.
#pragma once

#include <string>

#include "unique_fd.h"

// Connects without blocking. Returns 0 and sets fd, ERROR_PIPE_BUSY when the server's backlog
// is full, otherwise an errno code (ECONNREFUSED: nobody listens there).
int ConnectUnixSocket(const std::string& path, UniqueFd* fd);
