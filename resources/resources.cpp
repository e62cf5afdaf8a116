/*
 * Registers nothing; it links in place of dialogs.cpp, which defines the same function.
 */
#include "resources/resources.h"

void RegisterProgramResources() {}
