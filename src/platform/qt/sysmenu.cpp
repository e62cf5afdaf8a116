// The system menu of frames with FCF_SYSMENU.
#include "pm_internal.h"

namespace pm {
void CreateSystemMenu(Window*) {}
}  // namespace pm
