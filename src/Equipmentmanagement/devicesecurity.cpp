#include "devicesecurity.h"

#include "language_text.h"
#include "ydtreeenv.h"
#include "deviceiteminfo.h"

namespace ydsec {

QJsonObject keyRequest(const QJsonArray &types)
{
    return QJsonObject{{"version", "1.0"}, {"data", QJsonObject{{"type", types}}}};
}

QJsonObject firstKeyEntry(const QJsonObject &reply)
{
    return reply.value(QLatin1String("data"))
        .toObject()
        .value(QLatin1String("Key_lists"))
        .toArray()
        .first()
        .toObject();
}

void toast(const QString &text, bool success) { YdTreeEnv::instance()->showToast(text, success); }

void refuseWithoutKey() { toast(languageText(kTextNoKey), false); }

bool overVerifiedHttps(const DeviceIteminfo *device)
{
    return device && device->httpClient() && device->httpSessionInfo().kind == 1;
}

} // namespace ydsec
