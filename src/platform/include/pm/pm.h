// Umbrella header of the window-system layer.
#pragma once

#include "pm/api.h"
#include "pm/constants.h"
#include "pm/types.h"
