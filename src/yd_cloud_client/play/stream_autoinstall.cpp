// Compiled into the shared library itself (a static library member nobody
// refers to would be left out), so that loading the library installs the
// stream kinds before any export can run.
#include "stream_install.h"

namespace {
struct installer {
    installer() { yd_cloud::install_stream_kinds(); }
} g_installer;
} // namespace
