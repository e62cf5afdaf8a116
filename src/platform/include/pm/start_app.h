// Program start for the pipe analyser: the program runs directly, never through a shell, and
// is reaped when it ends, so no zombie stays behind. Qt-free; any thread may call it.
#pragma once

#include <string>
#include <vector>

// Starts program (looked up in PATH when it holds no slash) with the arguments that
// PmSplitParameters makes of parameters, and exactly the given environment ("NAME=value"
// texts). The child starts with default signal dispositions, no blocked signals and no
// descriptors but 0, 1 and 2. Returns the child's process id, or -errno when it could not
// be started (-ENOENT: no such program, -EACCES: not executable).
int PmStartProgram(const std::string& program, const std::string& parameters,
                   const std::vector<std::string>& environment);

// The arguments in a parameter text: words split at blanks and tabs, runs of them counting as
// one; a double-quoted run belongs to its word as it stands, without the quotes ("" is an
// empty argument; an unclosed quote runs to the end).
std::vector<std::string> PmSplitParameters(const std::string& parameters);

// This process's environment as "NAME=value" texts, to hand on a copy.
std::vector<std::string> PmCurrentEnvironment();
