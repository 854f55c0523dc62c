#include "ipfilterlist.h"

#include "ydjson.h"

using namespace paramcodec;

namespace {

constexpr Field kIpListsFields[] = {
    u8("EnableIPFilter", 4).conv(Conv::Unsigned),
    u8("ChooseIPFilter", 5).conv(Conv::Unsigned),
    u8("RestrictedType", 6).conv(Conv::Unsigned),
    u32("BlacklistCount", 8).conv(Conv::Unsigned),
    u32("WhitelistCount", 12).conv(Conv::Unsigned),
};
static_assert(fits(kIpListsFields, IPFilterList::kSize) && disjoint(kIpListsFields), "IP filter lists record");

// One address range, from its first byte.
constexpr uint32_t kIpListsRangeSize = 40;
constexpr Field kIpListsRange[] = {
    array(u8("StartIPAddress", 0), 16).conv(Conv::Unsigned),
    array(u8("EndIPAddress", 16), 16).conv(Conv::Unsigned),
    u8("IPType", 32).conv(Conv::Unsigned),
};
static_assert(fits(kIpListsRange, kIpListsRangeSize) && disjoint(kIpListsRange), "IP range entry");

struct IpListsList {
    const char *key;
    uint32_t offset;
};
constexpr IpListsList kIpListsLists[] = {{"Blacklist", 16}, {"Whitelist", 2576}};
static_assert(2576 + IPFilterList::kEntries * kIpListsRangeSize == IPFilterList::kSize, "the lists end the record");

} // namespace

IPFilterList::IPFilterList()
    : SingleRecordPage({863, kSize, Read::Buffer, Defaults::Own, Table(kIpListsFields)})
{
}

void IPFilterList::renderMore(Json::Value &out)
{
    for (const IpListsList &l : kIpListsLists) {
        Json::Value list(Json::arrayValue);
        for (uint32_t i = 0; i < kEntries; ++i) {
            Json::Value e(Json::objectValue);
            render(kIpListsRange, m_record.data() + l.offset + i * kIpListsRangeSize, kIpListsRangeSize, e);
            list.append(e);
        }
        out[l.key] = list;
    }
}

int32_t IPFilterList::writeMore(const Json::Value &in, std::vector<uint8_t> &record)
{
    for (const IpListsList &l : kIpListsLists) {
        const Json::Value *list = ydjson::present(in, l.key);
        if (list && !list->isArray())
            return 0;
        for (uint32_t i = 0; i < kEntries; ++i) {
            const Json::Value e = list && i < list->size() ? (*list)[i] : Json::Value();
            if (!(e.isObject() || e.isNull()) || !write(kIpListsRange, e, record.data() + l.offset + i * kIpListsRangeSize, kIpListsRangeSize))
                return 0;
        }
    }
    return 1;
}
