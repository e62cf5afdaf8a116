// Commands run from the main dialog: the nodelist browser and the file dialog answer the "@"
// forms, and what a command has to say goes to the main dialog's status line. Window thread.
#pragma once

#include <cstddef>
#include <functional>

// Runs the line as the command box does: 1 on success with the node's new line in lineBuffer
// (at least 80 bytes), else 0 with an empty lineBuffer. The command's message, if it has one,
// goes to the main dialog's status line; a line that ends before its address says nothing.
int ExecuteCommandShown(const char* text, char* lineBuffer);

// Tests answer the nodelist browser's pick with a function of their own; an empty one restores
// the browser.
using NodeAddressPicker = std::function<int(char* buffer, std::size_t size)>;
void SetNodeAddressPicker(NodeAddressPicker picker);
