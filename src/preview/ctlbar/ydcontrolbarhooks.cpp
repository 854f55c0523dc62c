#include "ydcontrolbarhooks.h"

namespace {
YdControlBarHooks *g_hooks = nullptr;
} // namespace

YdControlBarHooks *YdControlBarHooks::instance()
{
    static YdControlBarHooks fallback;
    return g_hooks ? g_hooks : &fallback;
}

void YdControlBarHooks::install(YdControlBarHooks *hooks) { g_hooks = hooks; }
