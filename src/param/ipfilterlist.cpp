#include "ipfilterlist.h"

#include "ydjson.h"

using namespace paramcodec;

namespace {

constexpr Field kFields[] = {
    u8("EnableIPFilter", 4).conv(Conv::Unsigned),
    u8("ChooseIPFilter", 5).conv(Conv::Unsigned),
    u8("RestrictedType", 6).conv(Conv::Unsigned),
    u32("BlacklistCount", 8).conv(Conv::Unsigned),
    u32("WhitelistCount", 12).conv(Conv::Unsigned),
};
static_assert(fits(kFields, IPFilterList::kSize) && disjoint(kFields), "IP filter lists record");

// One address range, from its first byte.
constexpr uint32_t kRangeSize = 40;
constexpr Field kRange[] = {
    array(u8("StartIPAddress", 0), 16).conv(Conv::Unsigned),
    array(u8("EndIPAddress", 16), 16).conv(Conv::Unsigned),
    u8("IPType", 32).conv(Conv::Unsigned),
};
static_assert(fits(kRange, kRangeSize) && disjoint(kRange), "IP range entry");

struct List {
    const char *key;
    uint32_t offset;
};
constexpr List kLists[] = {{"Blacklist", 16}, {"Whitelist", 2576}};
static_assert(2576 + IPFilterList::kEntries * kRangeSize == IPFilterList::kSize, "the lists end the record");

} // namespace

IPFilterList::IPFilterList()
    : SingleRecordPage({863, kSize, Read::Buffer, Defaults::Own, Resize::BeforeSend, Table(kFields)})
{
}

void IPFilterList::renderMore(Json::Value &out)
{
    for (const List &l : kLists) {
        Json::Value list(Json::arrayValue);
        for (uint32_t i = 0; i < kEntries; ++i) {
            Json::Value e(Json::objectValue);
            render(kRange, m_record.data() + l.offset + i * kRangeSize, kRangeSize, e);
            list.append(e);
        }
        out[l.key] = list;
    }
}

int32_t IPFilterList::writeMore(const Json::Value &in, std::vector<uint8_t> &record)
{
    for (const List &l : kLists) {
        const Json::Value *list = ydjson::present(in, l.key);
        if (list && !list->isArray())
            return 0;
        for (uint32_t i = 0; i < kEntries; ++i) {
            const Json::Value e = list && i < list->size() ? (*list)[i] : Json::Value();
            if (!(e.isObject() || e.isNull()) || !write(kRange, e, record.data() + l.offset + i * kRangeSize, kRangeSize))
                return 0;
        }
    }
    return 1;
}
