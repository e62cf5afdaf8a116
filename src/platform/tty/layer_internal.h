// The back end's internals as the files shared by both back ends (src/platform/common) see them.
#pragma once

#include "tty_core.h"
#include "tty_internal.h"
