// Steps taken inside a dialog's modal loop. open enters the loop (OpenNodeViewer, ...) and
// returns when the dialog has closed; the steps run from inside that loop, and a dialog still
// open after them is closed, so that open returns. False when the steps never ran.
#pragma once

#include <functional>

#include "pm/pm.h"

bool WithinModal(const std::function<void()>& open, const std::function<void()>& steps, const HWND& dialog);
