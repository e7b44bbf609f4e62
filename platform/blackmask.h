// Forwards to the picture model's new place, for files not yet moved to it.
#pragma once

#include "picture/blackmask.h"
