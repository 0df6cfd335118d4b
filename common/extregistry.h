#pragma once
// The registry unit has no operations of its own: the program's settings key is the
// platform layer's settings store, brought in here for the units that used to include it.
#include "platform/settings_store.h"
