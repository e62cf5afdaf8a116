// The command language: poll, send and get with a flavour, an address and names.
#pragma once

// 1 on success with the node's new line in lineBuffer (at least 80 bytes), else 0 and the
// reason in the main status line.
int ExecuteCommand(const char* text, char* lineBuffer);
