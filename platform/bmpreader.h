// Forwards to the reader's new place, for files not yet moved to it.
#pragma once

#include "bmp/bmpreader.h"
