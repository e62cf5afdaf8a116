// Placeholder until the command language lands.
#include "commands/command.h"

int ExecuteCommand(const char*, char* lineBuffer) {
  lineBuffer[0] = '\0';
  return 0;
}
