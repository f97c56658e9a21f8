#pragma once
#include "book/Engine.h"
