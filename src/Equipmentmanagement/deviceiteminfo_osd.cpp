// Channel names: the default names the client gives channels, the wireless
// channels of a recorder, the OSD names read from the device into the local
// channel records, local renames written back, OSD requests of the live-view
// settings page, and the device's maximum name length.
#include "deviceiteminfo.h"

#include "device_login_mode.h"
#include "deviceapienv.h"
#include "devicerecordenv.h"
#include "json_document.h"
#include "outside_text.h"
#include "ydchanneldata.h"

#include <QDebug>
#include <QJsonDocument>

#include <algorithm>
#include <limits>

namespace {
constexpr int kOsdTransportSdk = 2;
constexpr int kOsdPage = 573;
constexpr int kNewNameFlag = 165;
constexpr int kDefaultMaxNameLength = 31;
constexpr int kMaxWirelessEntries = 64;

QString chName(uint n) { return QStringLiteral("CH%1").arg(n); }

// The keys of a channel configuration ("CH1", "CH2", ... "CH10") in the
// order of their channel numbers: the entries stand for the channels one by
// one, and as text CH10 would come before CH2. A key without a number comes
// after the numbered ones, in text order.
QStringList keysByChannelNumber(const QJsonObject &info)
{
    const auto numberOf = [](const QString &key) {
        int start = key.size();
        while (start > 0 && key.at(start - 1).isDigit())
            --start;
        bool ok = false;
        const qint64 n = key.midRef(start).toLongLong(&ok);
        return ok ? n : std::numeric_limits<qint64>::max();
    };
    QStringList keys = info.keys();
    std::stable_sort(keys.begin(), keys.end(), [&numberOf](const QString &a, const QString &b) {
        const qint64 na = numberOf(a), nb = numberOf(b);
        return na != nb ? na < nb : a < b;
    });
    return keys;
}

// Key of every channel_info entry -> its OSD name. `keepEmptyText`: a
// non-empty "name" object gives its text even when that text is empty.
QMap<QString, QString> osdNames(const QJsonObject &channelInfo, bool keepEmptyText)
{
    QMap<QString, QString> map;
    for (auto it = channelInfo.begin(); it != channelInfo.end(); ++it) {
        const QJsonObject name = it.value().toObject().value(QLatin1String("name")).toObject();
        const QString text = name.value(QLatin1String("text")).toString();
        if (!name.isEmpty() && (keepEmptyText || !text.isEmpty()))
            map.insert(it.key(), text);
        else
            map.insert(it.key(), it.key());
    }
    return map;
}
} // namespace

QString DeviceIteminfo::channelName(uint index) const
{
    const uint n = index + 1;
    if (DeviceApiEnv::settings().customerFlagA || m_devType == 0 || m_devType == 4)
        return chName(n);
    if (m_devType == 3) {
        if (m_channelConfigPage && index < uint(m_channelConfigNames.size()))
            return m_channelConfigNames.at(int(index));
        return chName(n);
    }
    const qint64 analog = qint64(m_analogNum) + m_magicChannelNum;
    if (analog <= 0)
        return m_channelNum == 1 ? chName(n) : QStringLiteral("IP_CH%1").arg(n);
    if (qint64(index) < analog)
        return chName(n);
    return QStringLiteral("IP_CH%1").arg(qint64(index) - analog + 1);
}

int DeviceIteminfo::maxChannelNameLength(uint index) const
{
    if (m_nameRange.isEmpty())
        return kDefaultMaxNameLength;
    const QJsonObject entry = m_nameRange.value(chName(index + 1)).toObject();
    auto textMax = [&entry] {
        return entry.value(QLatin1String("name"))
            .toObject()
            .value(QLatin1String("items"))
            .toObject()
            .value(QLatin1String("text"))
            .toObject()
            .value(QLatin1String("max_len"));
    };
    QJsonValue max;
    if (m_devType == 4) {
        max = textMax();
    } else {
        const QJsonObject channelName = entry.value(QLatin1String("channel_name")).toObject();
        max = channelName.isEmpty() ? textMax() : channelName.value(QLatin1String("max_len"));
    }
    const double v = max.toDouble();
    return v >= 2 && v <= 4096 ? int(v) : kDefaultMaxNameLength;
}

void DeviceIteminfo::queryChannelOsd(bool readNames)
{
    if (m_portType != kOsdTransportSdk) {
        m_readNames = readNames;
        m_osdForPage = false;
        postHttpRequest(QStringLiteral("/API/ChannelConfig/OSD/Get"), QJsonObject(), 95, 20);
        return;
    }
    if (!m_conn)
        return;
    m_readNames = readNames;
    const QJsonObject message{{"message", kOsdPage}, {"type", 1000}, {"data", QString()}};
    DeviceApiEnv::instance()->sdkQueryParam(this, kOsdPage,
                                            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void DeviceIteminfo::queryOsdForPage(const QJsonObject &body, bool forPage)
{
    m_osdForPage = forPage;
    postHttpRequest(QStringLiteral("/API/ChannelConfig/OSD/Get"), body, 95, 20);
}

void DeviceIteminfo::setChannelOsd(const QJsonObject &body)
{
    m_osdForPage = true;
    postHttpRequest(QStringLiteral("/API/ChannelConfig/OSD/Set"), body, 96, 20);
}

void DeviceIteminfo::channelConfigSlot(int, QJsonObject obj, int res)
{
    if (res != 0) {
        qDebug() << "DeviceIteminfo::channelConfigSlot" << "Get Channel config failed!";
        return;
    }
    m_wirelessMask = 0;
    m_wirelessCount = 0;
    m_digitalCount = 0;
    m_channelConfigNames.clear();
    const QJsonObject info = obj.value(QLatin1String("data")).toObject().value(QLatin1String("channel_info")).toObject();
    int n = 0;
    QList<bool> wireless;
    for (const QString &key : keysByChannelNumber(info)) {
        const QString type = info.value(key).toObject().value(QLatin1String("camera_type")).toString();
        const bool isWireless = type == QLatin1String("Wireless") && n < kMaxWirelessEntries;
        if (isWireless) {
            m_wirelessMask |= quint64(1) << n;
            ++m_wirelessCount;
        } else if (type == QLatin1String("Digital")) {
            ++m_digitalCount;
        }
        wireless << isWireless;
        ++n;
    }
    int wirelessBefore = 0, otherBefore = 0;
    for (bool w : wireless) {
        if (w)
            m_channelConfigNames << QStringLiteral("WIFI_CH%1").arg(++wirelessBefore);
        else
            m_channelConfigNames << QStringLiteral("IP_CH%1").arg(++otherBefore);
    }
}

void DeviceIteminfo::refreshChannelRecords()
{
    if (DeviceLoginMode != 0)
        m_existingChannels = m_channels;
    else
        m_existingChannels = DeviceRecordEnv::instance()->channelsOfDevice(m_id);
}

void DeviceIteminfo::finishChannelNameRead(bool changed)
{
    if (DeviceLoginMode != 0) {
        if (DeviceApiEnv::settings().genericBuild)
            DeviceApiEnv::instance()->forwardChannelList(m_existingChannels);
        return;
    }
    if (changed)
        DeviceApiEnv::instance()->storeChannelNames(m_existingChannels);
}

void DeviceIteminfo::analyzeChnNameInfo(int, QJsonObject obj, int res)
{
    qDebug() << "DeviceIteminfo::analyzeChnNameInfo" << "ChnNameInfo:" << obj;
    if (res != 0 || obj.isEmpty())
        return;
    m_osdChannelInfo = obj.value(QLatin1String("data")).toObject().value(QLatin1String("channel_info")).toObject();
    refreshChannelRecords();
    const QMap<QString, QString> names = osdNames(m_osdChannelInfo, false);
    bool changed = false;
    for (ydChannelData *c : qAsConst(m_existingChannels)) {
        const auto it = names.constFind(channelName(uint(c->channelIndex())));
        if (it == names.constEnd())
            continue;
        const QString name = withoutControlCharacters(it.value());
        if (name != c->row.Name) {
            c->row.Name = name;
            changed = true;
        }
    }
    finishChannelNameRead(changed);
}

void DeviceIteminfo::setRenameList(const QList<ydChannelData *> &channels)
{
    m_renameIds.clear();
    for (const ydChannelData *c : channels)
        if (c)
            m_renameIds.append(c->id());
}

QList<ydChannelData *> DeviceIteminfo::renamedChannels()
{
    // Only channels the device still has: one deleted meanwhile is gone.
    refreshChannelRecords();
    QList<ydChannelData *> out;
    for (ydChannelData *c : qAsConst(m_existingChannels))
        if (c && m_renameIds.contains(c->id()))
            out.append(c);
    return out;
}

void DeviceIteminfo::SetChnNameInfo(int, QJsonObject obj, int res)
{
    qDebug() << "DeviceIteminfo::SetChnNameInfo" << "ChnNameInfo:" << obj;
    if (res != 0 || obj.isEmpty())
        return;
    QJsonObject data = obj.value(QLatin1String("data")).toObject();
    QJsonObject info = data.value(QLatin1String("channel_info")).toObject();
    m_osdChannelInfo = info;
    refreshChannelRecords();
    QMap<QString, QString> names = osdNames(info, true);
    bool changed = false;
    const QList<ydChannelData *> renamed = renamedChannels();
    for (ydChannelData *c : renamed) {
        const QString key = channelName(uint(c->channelIndex()));
        const auto it = names.find(key);
        if (it != names.end() && it.value() != c->row.Name) {
            it.value() = c->row.Name;
            changed = true;
        }
    }
    if (!changed)
        return;
    for (auto it = info.begin(); it != info.end(); ++it) {
        QJsonObject entry = it.value().toObject();
        QJsonObject name = entry.value(QLatin1String("name")).toObject();
        if (name.isEmpty())
            continue;
        name.insert(QStringLiteral("text"), names.value(it.key()));
        entry.insert(QStringLiteral("name"), name);
        it.value() = entry;
    }
    data.insert(QStringLiteral("channel_info"), info);
    obj.insert(QStringLiteral("data"), data);
    if (!m_httpObj)
        return;
    m_osdForPage = true;
    postHttpRequest(QStringLiteral("/API/ChannelConfig/OSD/Set"), obj, 96, 20);
}

void DeviceIteminfo::channelOsdQueryResult(QByteArray payload, int result)
{
    QJsonArray names;
    if (!channelOsdNames(payload, &names)) {
        qDebug() << "DeviceIteminfo::channelOsdQueryResult" << "result" << result << "not a channel list";
        return;
    }
    m_channelOsdDoc = QJsonDocument(names);
    if (m_readNames)
        applyDeviceChannelNames();
    else
        pushChannelNames(renamedChannels());
}

bool DeviceIteminfo::channelOsdNames(const QByteArray &payload, QJsonArray *names)
{
    const QJsonDocument doc = yd::json::parse(payload);
    if (!doc.isArray())
        return false;
    *names = doc.array();
    return true;
}

bool DeviceIteminfo::deviceChannelName(const QJsonArray &names, int index, QString *name)
{
    if (index < 0 || index >= names.size())
        return false;
    const QJsonObject e = names.at(index).toObject();
    const bool newName = e.value(QLatin1String("NewNameFlag")).toInt() == kNewNameFlag;
    *name = withoutControlCharacters(e.value(QLatin1String(newName ? "NewChName" : "ChnName")).toString());
    return true;
}

void DeviceIteminfo::applyDeviceChannelNames()
{
    refreshChannelRecords();
    const QJsonArray names = m_channelOsdDoc.array();
    bool changed = false;
    for (ydChannelData *c : qAsConst(m_existingChannels)) {
        if (!deviceChannelName(names, c->channelIndex(), &c->row.Name))
            continue;
        changed = DeviceLoginMode == 0;
    }
    finishChannelNameRead(changed);
}

void DeviceIteminfo::pushChannelNames(const QList<ydChannelData *> &channels)
{
    QJsonArray names = m_channelOsdDoc.array();
    if (!m_conn || names.isEmpty())
        return;
    for (ydChannelData *c : channels) {
        const int b = c->channelIndex();
        if (c->deviceId() != m_id || b < 0 || b >= names.size())
            continue;
        QJsonObject e = names.at(b).toObject();
        const bool newName = e.value(QLatin1String("NewNameFlag")).toInt() == kNewNameFlag;
        e.insert(QLatin1String(newName ? "NewChName" : "ChnName"), c->row.Name);
        names[b] = e;
    }
    m_channelOsdDoc.setArray(names);
    const QJsonObject header{{"message", kOsdPage}, {"type", 2000}, {"data", QString()}};
    DeviceApiEnv::instance()->sdkSetParam(this, kOsdPage,
                                          QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Compact)),
                                          QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact)));
}

void DeviceIteminfo::analysisChannelNameRange(int, QJsonObject obj, int res)
{
    if (!obj.value(QLatin1String("result")).toString().contains(QLatin1String("success")))
        return;
    m_nameRange = obj.value(QLatin1String("data"))
                      .toObject()
                      .value(QLatin1String("channel_info"))
                      .toObject()
                      .value(QLatin1String("items"))
                      .toObject();
    if (DeviceLoginMode != 0)
        return;
    refreshChannelRecords();
    for (ydChannelData *c : qAsConst(m_existingChannels)) {
        if (c->row.Name.isEmpty())
            continue;
        const int m = maxChannelNameLength(uint(qMax(0, c->channelIndex())));
        if (m > 0)
            c->row.Name = c->row.Name.left(m);
    }
}
