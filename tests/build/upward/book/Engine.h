#pragma once
// A core header reaching up into the window: the build must refuse it.
#include "app/shell/Window.h"
