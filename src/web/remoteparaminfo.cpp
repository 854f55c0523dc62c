#include "remoteparaminfo.h"

#include "json_fields.h"

namespace {

// Device replies are outside input: a value of another type reads as empty.
using yd::json::text;
constexpr auto number = yd::json::integer;

} // namespace

LiveParamInfo *LiveParamInfo::fromJson(const QJsonObject &d)
{
    auto *r = new LiveParamInfo;
    r->ChnName = text(d, "ChnName");
    r->DateMode = number(d, "DateMode");
    r->TimeMode = number(d, "TimeMode");
    r->ShowDateTimeFlag = number(d, "ShowDateTimeFlag");
    r->ShowChnNameFlag = number(d, "ShowChnNameFlag");
    r->DateTimePosX = number(d, "DateTimePosX");
    r->DateTimePosY = number(d, "DateTimePosY");
    r->ChnNamePosX = number(d, "ChnNamePosX");
    r->ChnNamePosY = number(d, "ChnNamePosY");
    return r;
}

QJsonObject LiveParamInfo::toRequest() const
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("LiveParam")},
                       {QStringLiteral("ChnName"), ChnName},
                       {QStringLiteral("DateMode"), DateMode},
                       {QStringLiteral("TimeMode"), TimeMode},
                       {QStringLiteral("ShowDateTimeFlag"), ShowDateTimeFlag},
                       {QStringLiteral("ShowChnNameFlag"), ShowChnNameFlag},
                       {QStringLiteral("DateTimePosX"), DateTimePosX},
                       {QStringLiteral("DateTimePosY"), DateTimePosY},
                       {QStringLiteral("ChnNamePosX"), ChnNamePosX},
                       {QStringLiteral("ChnNamePosY"), ChnNamePosY}};
}

NetworkParamInfo *NetworkParamInfo::fromJson(const QJsonObject &d)
{
    auto *r = new NetworkParamInfo;
    r->NetMask = text(d, "NetMask");
    r->IPAddr = text(d, "IPAddr");
    r->EnableDHCP = number(d, "EnableDHCP");
    r->NetworkMode = number(d, "NetworkMode");
    r->dns1 = text(d, "dns1");
    r->GateWay = text(d, "GateWay");
    r->WebPort = number(d, "WebPort");
    r->Port = number(d, "Port");
    return r;
}

BaseParamInfo *BaseParamInfo::fromJson(const QJsonObject &d)
{
    auto *r = new BaseParamInfo;
    r->DeviceName = text(d, "DeviceName");
    r->SoftwareVer = text(d, "SoftwareVer");
    r->HardwareVer = text(d, "HardwareVer");
    r->SerialNumberEX = text(d, "SerialNumberEX");
    r->IpAddr = text(d, "IpAddr");
    r->WebPort = number(d, "WebPort");
    r->MacAddr = text(d, "MacAddr");
    return r;
}
