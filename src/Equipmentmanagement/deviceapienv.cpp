#include "deviceapienv.h"

#include "ydchanneldata.h"
#include "ydgroupchtable.h"

namespace {
DeviceApiEnv g_apiDefaultEnv;
DeviceApiEnv *g_apiEnv = nullptr;
} // namespace

DeviceApiEnv *DeviceApiEnv::instance() { return g_apiEnv ? g_apiEnv : &g_apiDefaultEnv; }

void DeviceApiEnv::install(DeviceApiEnv *env) { g_apiEnv = env; }

DeviceApiSettings &DeviceApiEnv::settings()
{
    static DeviceApiSettings s;
    return s;
}

void DeviceApiEnv::storeChannelNames(const QList<ydChannelData *> &channels)
{
    QList<YdChannelRecord *> rows;
    for (ydChannelData *c : channels)
        rows << &c->row;
    ydgroupChTable().updateChannels(rows);
}
