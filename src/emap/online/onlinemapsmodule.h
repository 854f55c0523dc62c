#pragma once
// The online maps of this folder behind the map pages' interface to them:
// the module's entry returns them, and a test program that links this folder
// installs them as built in.

#include "onlinemaps.h"

namespace yd::onlinemaps {
Maps *builtInMaps();
} // namespace yd::onlinemaps
