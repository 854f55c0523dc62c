/*
 * Holds one process-wide environment pointer; while it is null, callers get a default built on
 * first use.
 */
#include "alarmenv.h"

#include <atomic>

namespace {
AlarmEnv &defaultEnv()
{
    static AlarmEnv env;
    return env;
}
std::atomic<AlarmEnv *> g_env{nullptr};
} // namespace

AlarmEnv *AlarmEnv::instance()
{
    AlarmEnv *e = g_env.load();
    return e ? e : &defaultEnv();
}

void AlarmEnv::install(AlarmEnv *env)
{
    g_env = env;
}
