// The checks of a switch's network, general and user records before the
// settings pages take them: any reply text. A record that passes has, for
// every member the page reads, either nothing or a value of the kind the
// page reads, so no page ever shows a value converted from the wrong type.
// Input: one byte choosing the record (0 network, 1 general, 2 user, 3 the
// password rules, by its value modulo 4), then the reply text (an object
// when it parses, else an empty reply).

#include "ydremoteswitchsettinginfo.h"
#include "ydremoteswitchsettingnetwork.h"
#include "ydremoteswitchsettinguser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void absentOr(const QJsonObject &o, const char *key, bool (QJsonValue::*is)() const)
{
    const QJsonValue v = o.value(QLatin1String(key));
    check(v.isUndefined() || (v.*is)());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 4;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1)));
    const QJsonObject reply = doc.isObject() ? doc.object() : QJsonObject();
    // The product's own check decides; only a record it lets through is held
    // to the shape the page reads ("data" included).
    const QJsonObject d = reply.value(QLatin1String("data")).toObject();
    if (kind == 0) {
        if (!ydRemoteSwitchSettingNetWork::replyProblem(reply).isEmpty())
            return 0;
        absentOr(reply, "data", &QJsonValue::isObject);
        absentOr(d, "wan", &QJsonValue::isObject);
        absentOr(d, "port", &QJsonValue::isArray);
        const QJsonObject wan = d.value(QLatin1String("wan")).toObject();
        absentOr(wan, "dhcp", &QJsonValue::isBool);
        absentOr(wan, "ipv6_prefixlen", &QJsonValue::isDouble);
        for (const char *key : {"ip_address", "subnet_mask", "gateway", "dns1", "dns2", "ipv6_address", "ipv6_gateway"})
            absentOr(wan, key, &QJsonValue::isString);
        const QJsonArray ports = d.value(QLatin1String("port")).toArray();
        for (const QJsonValue &p : ports)
            check(p.isObject());
        if (!ports.isEmpty())
            absentOr(ports.last().toObject(), "internal_port", &QJsonValue::isDouble);
    } else if (kind == 1) {
        if (!ydRemoteSwitchSettingInfo::replyProblem(reply).isEmpty())
            return 0;
        absentOr(reply, "data", &QJsonValue::isObject);
        for (const char *key : {"device_name", "device_type", "firmware_version", "mac"})
            absentOr(d, key, &QJsonValue::isString);
        for (const char *key : {"device_id", "port_num"})
            absentOr(d, key, &QJsonValue::isDouble);
    } else if (kind == 3) {
        if (!ydRemoteSwitchSettingUser::rulesProblem(reply).isEmpty())
            return 0;
        absentOr(reply, "data", &QJsonValue::isObject);
        absentOr(d, "password", &QJsonValue::isObject);
        const QJsonObject rules = d.value(QLatin1String("password")).toObject();
        for (const char *key : {"min_length", "max_length", "character_combinations_num"})
            absentOr(rules, key, &QJsonValue::isDouble);
        absentOr(rules, "not_same_username", &QJsonValue::isBool);
        absentOr(rules, "special", &QJsonValue::isString);
        for (const char *key : {"character_combinations", "deny_password"}) {
            absentOr(rules, key, &QJsonValue::isArray);
            for (const QJsonValue &v : rules.value(QLatin1String(key)).toArray())
                check(v.isString());
        }
    } else {
        if (!ydRemoteSwitchSettingUser::replyProblem(reply).isEmpty())
            return 0;
        absentOr(reply, "data", &QJsonValue::isObject);
        absentOr(d, "user_info", &QJsonValue::isObject);
        absentOr(d, "permission", &QJsonValue::isObject);
        absentOr(d.value(QLatin1String("user_info")).toObject(), "username", &QJsonValue::isString);
        const QJsonObject permission = d.value(QLatin1String("permission")).toObject();
        for (const char *key : {"log_search", "parameter", "remote_reboot", "remote_upgrade", "remote_reset"})
            absentOr(permission, key, &QJsonValue::isBool);
    }
    return 0;
}
