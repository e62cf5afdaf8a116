/*
 * Runs the main dialog until it is dismissed; the exit code is 0 whatever Run returns.
 */
#include "shell/orvex.h"

int main(int argc, char** argv) {
  Main application(argc, argv);
  application.Run();
  return 0;
}
