// Old-style pipe names and the directory they live in.
#pragma once

// Whether name has the form "\PIPE\NAME".
bool IsOldStylePipeName(const char* name);
// 0 when the top directory of the pipe directory is the user's own and closed to others,
// ENOENT when it does not exist, EACCES otherwise.
int CheckPipeDirectoryOwner();
