#include "lan_search_result.h"

#include <QDebug>

#include <json/json.h>
#include <cmath>
#include <memory>

namespace yd_discovery {
namespace {

QString jsonText(const Json::Value &v)
{
    if (v.isString())
        return QString::fromStdString(v.asString());
    if (v.isNull())
        return QString();
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return QString::fromStdString(Json::writeString(b, v));
}

// An integer within [lo, hi], else 0; fractions and texts are not numbers here.
qint64 jsonInt(const Json::Value &v, qint64 lo, qint64 hi)
{
    qint64 n = 0;
    if (v.isInt64())
        n = v.asInt64();
    else if (v.isUInt64())
        return 0; // above every range read here
    else
        return 0;
    return (n >= lo && n <= hi) ? n : 0;
}

} // namespace

qint32 clampedChannelCount(qint64 reported, const QString &address)
{
    if (reported >= 0 && reported <= kMaxReportedChannels)
        return qint32(reported);
    const qint32 used = reported < 0 ? 0 : kMaxReportedChannels;
    qWarning().noquote() << "found device" << address << "claims" << reported << "channels;" << used << "are used";
    return used;
}

QString normalizedMac(const QString &mac) { return QString(mac).replace(QLatin1Char(':'), QLatin1Char('-')).toUpper(); }

bool readSdkSearchResult(const QByteArray &text, DEV_INFO_S *out)
{
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string err;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    if (text.isEmpty() || !reader->parse(text.constData(), text.constData() + text.size(), &v, &err) || !v.isObject() ||
        v.empty())
        return false;
    DEV_INFO_S &d = *out;
    d.ipAddress = jsonText(v["ip"]);
    d.macAddress = normalizedMac(jsonText(v["mac addr"]));
    d.p2pId = jsonText(v["p2p id"]);
    d.deviceName = jsonText(v["device name"]);
    d.deviceVersion = jsonText(v["device version"]);
    d.deviceTypeName = jsonText(v["device type"]);
    d.manufacture = jsonText(v["manufacture"]);
    d.netmask = jsonText(v["netmask"]);
    d.gateway = jsonText(v["gateway"]);
    d.dns1 = jsonText(v["dns1"]);
    d.dns2 = jsonText(v["dns2"]);
    d.networkMode = jsonText(v["network mode"]);
    d.mediaPort = quint16(jsonInt(v["media port"], 0, 65535));
    d.webPort = quint16(jsonInt(v["web port"], 0, 65535));
    if (d.webPort == 0)
        d.webPort = 80;
    d.channelNumber = clampedChannelCount(jsonInt(v["channel number"], 0, INT32_MAX), d.ipAddress);
    d.analogChannelNumber = clampedChannelCount(jsonInt(v["analogy channel number"], 0, INT32_MAX), d.ipAddress);
    d.sysChannelNumber = clampedChannelCount(jsonInt(v["sys_channel_num"], 0, INT32_MAX), d.ipAddress);
    // Exactly: a double would lose the low bits of switch codes.
    const Json::Value &code = v["device type ull"];
    d.deviceTypeCode = code.isUInt64() ? code.asUInt64() : 0;
    return true;
}

} // namespace yd_discovery
