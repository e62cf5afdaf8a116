// Presentation parameters as the window records keep them: the same on both back ends; each
// back end applies them in its own way.
#pragma once

#include <string>
#include <vector>

#include "layer_internal.h"

namespace pm {

// A stored value as text: up to its zero byte.
std::string ParamText(const std::vector<char>& value);
// Where the value of a parameter comes from when a window has none of its own.
Window* InheritFrom(Window* w);
// Keeps a parameter's value in the window's record. A font text ends at its zero byte whatever
// the length given; false for an empty one, which changes nothing.
bool StorePresParam(Window* w, ULONG id, ULONG cbParam, const void* value);

}  // namespace pm
