#include "sysinfhdd.h"

#include "paramcodec.h"
#include "ydjson.h"

using namespace paramcodec;

namespace {

constexpr Field kHddConfig[] = {
    u8("OverWrite", 4),
    u8("RecordState", 5).readOnly(),
    u8("ESataRecEnable", 7),
    texts("OverWriteList", 528, 16, 24).readOnly(),
};
static_assert(fits(kHddConfig, SysInfHdd::kConfigSize), "disk configuration record");

constexpr Field kHddDisk[] = {
    u32("HddState", 8).readOnly().shownUnsigned(),
    u32("HddFreeRecord", 32).readOnly().shownUnsigned(),
    u8("HddType", 40).readOnly(),
    u8("HddNo", 41).readOnly(),
    u8("HddFreeRecord_Min", 42).readOnly(),
};
static_assert(fits(kHddDisk, SysInfHdd::kDiskSize), "disk state record");

// Disk sizes in kibibytes from the device's 64-bit byte counts: disks of
// 4 TiB and more need all of them.
struct HddSize {
    const char *key;
    size_t offset;
};
constexpr HddSize kHddSizes[] = {{"HddTotalSize", 16}, {"HddFreeSize", 24}};

} // namespace

std::string SysInfHdd::query(bool defaults)
{
    m_disks.clear();
    m_config.fill(0);
    const int32_t size = kConfigSize;
    std::memcpy(m_config.data(), &size, 4);
    parampage::CallbackQuery q;
    q.paramType = kParamType;
    q.elements = &m_disks;
    q.head = m_config.data();
    q.headSize = kConfigSize;
    const std::string failed = parampage::queryAnswer(parampage::queryCallback(sessionHandle(), defaults, q), defaults);
    if (!failed.empty()) {
        m_disks.clear();
        return failed;
    }
    Json::Value common(Json::objectValue);
    render(kHddConfig, m_config.data(), m_config.size(), common);
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_disks.count(); ++i) {
        Json::Value o = common;
        const uint8_t *rec = m_disks.at(i);
        render(kHddDisk, rec, kDiskSize, o);
        for (const HddSize &s : kHddSizes) {
            uint64_t bytes;
            std::memcpy(&bytes, rec + s.offset, 8);
            o[s.key] = Json::UInt64(bytes >> 10);
        }
        arr.append(o);
    }
    return replyText(arr);
}

int32_t SysInfHdd::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isArray())
        return 0;
    auto config = m_config;
    if (!write(kHddConfig, ydjson::at(v, 0), config.data(), config.size()))
        return 0;
    const int32_t size = kConfigSize;
    std::memcpy(config.data(), &size, 4);
    m_config = config;
    // The disks themselves are the device's: only the device-wide record goes back.
    return parampage::sendSingle(sessionHandle(), kParamType, m_config.data());
}
