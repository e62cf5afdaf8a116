// The program's one nodelist, built during static initialisation from key "path" of section
// "nodelist" in "orvex.cfg" (zones 1 to 6, in the own address's domain), destroyed at exit.
#pragma once

#include "nodelist/nodelist.h"

extern fido::CNodeList theNodeList;
