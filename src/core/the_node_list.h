// The program's one nodelist: key "path" of section "nodelist" in orvex.cfg (zones 1 to 6, in
// the own address's domain), read at the first call and kept until exit. Any thread may make
// the first call; the lookups themselves only read.
#pragma once

#include <string>

#include "nodelist/nodelist.h"

fido::CNodeList& TheNodeList();

// Why the list's texts cannot be converted (the [nodelist] charset is not one the system
// knows), or "". Builds the list first.
const std::string& NodeListCharsetNotice();
