// The program's one nodelist: key "path" of section "nodelist" in orvex.cfg (zones 1 to 6, in
// the own address's domain), read at the first call and kept until exit. Any thread may make
// the first call; the lookups themselves only read.
#pragma once

#include <functional>
#include <string>

#include "nodelist/nodelist.h"

fido::CNodeList& TheNodeList();

// Why the list's texts cannot be converted (the [nodelist] charset is not one the system
// knows), or "". Builds the list first.
const std::string& NodeListCharsetNotice();

// Moves the check of the lists' values (CRC) off the start path: the lists are read at their
// first use without it, and a thread of its own reads them and then checks them; done runs on
// that thread when the check has ended. Call once, before the first TheNodeList().
void StartNodeListCheck(std::function<void()> done);
// Waits for the check to end; nothing when none was started. Not from done.
void FinishNodeListCheck();
// What the check found: "" while it runs, when none was started or when every list passed.
std::string NodeListCheckNotice();
