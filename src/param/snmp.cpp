#include "snmp.h"

#include "ydjson.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kSize = 296;
constexpr Field kFields[] = {
    u32("SnmpPort", 4),
    u32("Trapport", 8),
    u8("SnmpEnable", 12).optional(),
    u8("SnmpVersions", 81),
    array(u8("Mac", 82), 6).conv(Conv::Unsigned),
    text("readcommunity", 88, 16),
    text("writecommunity", 104, 16),
    text("TrapIPAddr", 120, 32),
    text("IpcIp", 152, 32),
};
static_assert(fits(kFields, kSize) && disjoint(kFields), "SNMP record");

// One SNMPv3 user, from its first byte.
constexpr uint32_t kUserSize = 56;
constexpr Field kUser[] = {
    u8("Authentication", 0),
    i8("EncryptedType", 1),
    text("Username", 8, 16),
    text("AuthenticationPassword", 24, 16),
    text("EncryptedPassword", 40, 16),
};
static_assert(fits(kUser, kUserSize) && disjoint(kUser), "SNMPv3 user");

struct User {
    const char *key;
    uint32_t offset;
};
constexpr User kUsers[] = {{"UserR", 184}, {"UserRW", 240}};
static_assert(240 + kUserSize == kSize, "SNMPv3 users end the record");

} // namespace

SNMP::SNMP() : SingleRecordPage({825, kSize, Read::Single, Defaults::Own, Resize::BeforeSend, Table(kFields)}) {}

void SNMP::renderMore(Json::Value &out)
{
    for (const User &u : kUsers) {
        Json::Value user(Json::objectValue);
        render(kUser, m_record.data() + u.offset, kUserSize, user);
        out[u.key] = user;
    }
}

int32_t SNMP::writeMore(const Json::Value &in, std::vector<uint8_t> &record)
{
    for (const User &u : kUsers) {
        // A missing user writes zeros and empty texts, as a missing key does.
        const Json::Value *user = ydjson::present(in, u.key);
        if (user && !user->isObject())
            return 0;
        if (!write(kUser, user ? *user : Json::Value(), record.data() + u.offset, kUserSize))
            return 0;
    }
    return 1;
}
