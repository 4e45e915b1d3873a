#pragma once
// A file of the lowest layer that includes the layer above it: the include
// rule must refuse this tree.
#include "recording/format.h"
