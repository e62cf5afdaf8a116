// Code run as another user, as on a node where the sysop and binkd are different users: a
// forked child drops to the user's ids (setpriv's --reuid/--regid/--groups) and runs a body;
// the body's text comes back through a pipe. Needs root; the user needs no passwd entry.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace run_as {

struct User {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  mode_t umask = 022;
};

// The group and user binkd's Debian package makes ("ftn", 64000), if they exist here.
std::optional<User> Ftn();
// A sysop who is no root, in group ftn: uid and gid 64010 beside the supplementary group.
User SysopInGroup(gid_t group);
// Whether this process may become another user (root).
bool CanSwitchUser();

// Runs body in a child as user and returns what it returned; a child that could not switch or
// did not end normally answers a text that says so.
std::string Run(const User& user, const std::function<std::string()>& body);

}  // namespace run_as
