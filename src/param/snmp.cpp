#include "snmp.h"

#include "ydjson.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kSnmpSize = 296;
constexpr Field kSnmpFields[] = {
    u32("SnmpPort", 4).port(),
    u32("Trapport", 8).port(),
    u8("SnmpEnable", 12).optional(),
    u8("SnmpVersions", 81),
    array(u8("Mac", 82), 6).conv(Conv::Unsigned),
    text("readcommunity", 88, 16).uncut(),
    text("writecommunity", 104, 16).uncut(),
    text("TrapIPAddr", 120, 32).uncut(),
    text("IpcIp", 152, 32).uncut(),
};
static_assert(fits(kSnmpFields, kSnmpSize) && disjoint(kSnmpFields), "SNMP record");

// One SNMPv3 user, from its first byte.
constexpr uint32_t kSnmpUserSize = 56;
constexpr Field kSnmpUser[] = {
    u8("Authentication", 0),
    i8("EncryptedType", 1),
    text("Username", 8, 16).uncut(),
    text("AuthenticationPassword", 24, 16).uncut(),
    text("EncryptedPassword", 40, 16).uncut(),
};
static_assert(fits(kSnmpUser, kSnmpUserSize) && disjoint(kSnmpUser), "SNMPv3 user");

struct SnmpUser {
    const char *key;
    uint32_t offset;
};
constexpr SnmpUser kSnmpUsers[] = {{"UserR", 184}, {"UserRW", 240}};
static_assert(240 + kSnmpUserSize == kSnmpSize, "SNMPv3 users end the record");

} // namespace

SNMP::SNMP() : SingleRecordPage({825, kSnmpSize, Read::Single, Defaults::Own, Table(kSnmpFields)}) {}

void SNMP::renderMore(Json::Value &out)
{
    for (const SnmpUser &u : kSnmpUsers) {
        Json::Value user(Json::objectValue);
        render(kSnmpUser, m_record.data() + u.offset, kSnmpUserSize, user);
        out[u.key] = user;
    }
}

int32_t SNMP::writeMore(const Json::Value &in, std::vector<uint8_t> &record)
{
    for (const SnmpUser &u : kSnmpUsers) {
        // A missing user writes zeros and empty texts, as a missing key does.
        const Json::Value *user = ydjson::present(in, u.key);
        if (user && !user->isObject())
            return 0;
        if (!write(kSnmpUser, user ? *user : Json::Value(), record.data() + u.offset, kSnmpUserSize))
            return 0;
    }
    return 1;
}
