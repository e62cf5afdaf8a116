// The handle table as both back ends keep it (window thread only).
#pragma once

#include <functional>
#include <vector>

#include "layer_internal.h"

namespace pm {

// The handles of the windows that keep passes, in creation order.
std::vector<HWND> WindowsWhere(const std::function<bool(const Window&)>& keep);

}  // namespace pm
