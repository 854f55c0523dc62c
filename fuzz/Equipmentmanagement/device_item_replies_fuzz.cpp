// A device record's reading of its own answers: the ONVIF ability query
// over the light HTTP session, the media port page's customer number and
// the channel names of the OSD query. Any answer is read without fault; a
// channel has a name exactly when the answer holds a record for it.
// Input: one byte choosing the answer (modulo 3), then its bytes.
#include "deviceiteminfo.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    switch (data[0] % 3) {
    case 0: {
        const QJsonObject reply = DeviceIteminfo::onvifAbilityReply(bytes);
        if (!reply.isEmpty() && reply.value(QLatin1String("status")).toString() != QLatin1String("success"))
            std::abort();
        DeviceIteminfo::onvifAbilitiesOf(reply);
        break;
    }
    case 1: {
        int id = -1;
        if (!DeviceIteminfo::customerIdOf(bytes, &id) && id != -1)
            std::abort();
        break;
    }
    case 2: {
        QJsonArray names;
        if (!DeviceIteminfo::channelOsdNames(bytes, &names))
            break;
        for (int i = -1; i <= names.size() && i < 300; ++i) {
            QString name;
            if (DeviceIteminfo::deviceChannelName(names, i, &name) != (i >= 0 && i < names.size()))
                std::abort();
        }
        break;
    }
    }
    return 0;
}
