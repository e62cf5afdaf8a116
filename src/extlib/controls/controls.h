// The Controls library: the window classes "3DLine" (a sunken separator line) and "3DText"
// (a sunken panel that shows its window text, used as every dialog's status line).
#pragma once

#include "pm/pm.h"

// Registers both classes; call once with the anchor block before any dialog is loaded.
BOOL CtlRegisterClasses(HAB hab);
