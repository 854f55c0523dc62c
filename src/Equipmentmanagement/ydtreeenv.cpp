#include "ydtreeenv.h"

#include "devicerecordenv.h"

namespace {
YdTreeEnv g_default;
YdTreeEnv *g_env = nullptr;
} // namespace

YdTreeEnv *YdTreeEnv::instance()
{
    return g_env ? g_env : &g_default;
}

void YdTreeEnv::install(YdTreeEnv *env)
{
    g_env = env;
}

YdTreeSwitches &YdTreeEnv::switches()
{
    static YdTreeSwitches s;
    return s;
}

void YdTreeEnv::showToast(const QString &text, bool success)
{
    DeviceRecordEnv::instance()->showToast(text, success);
}
