// Runs NodelistCommand as the companion tool does, in a process of its own: theNodeList is built
// at start from "orvex.cfg" of the current directory.
#include <iostream>

#include "core/nodelist_command.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return NodelistCommand(argv[1], std::cout, std::cerr);
}
