#pragma once
// The top layer: may include everything below it.
#include "gui/Shared.h"
