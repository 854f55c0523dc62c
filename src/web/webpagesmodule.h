#pragma once
// The web windows of this folder behind the program's interface to them: the
// module's entry returns them, and a test program that links this folder
// installs them as built in.

#include "webpages.h"

namespace yd::webpages {
Pages *builtInPages();
} // namespace yd::webpages
