#include "sysparamdst.h"

#include "bufferrecord.h"
#include "paramcodec.h"
#include "parampage.h"
#include "ydjson.h"

using namespace paramcodec;

namespace {

constexpr Field kDstTop[] = {
    u32("LanguageMask", 68).shownUnsigned(),
    u8("Language", 72),
    u8("VideoFormat", 73),
    u8("AutoLogout", 74),
    u8("DateMode", 76),
    u8("TimeMode", 77),
    u8("ShowWizard", 79),
    u8("hybirdEnable", 80).readOnly(),
    u8("vgaresolution", 81),
    u8("bIEChangeTime", 82).writeOnly(),
    u8("PageBit", 83).optional(),
    u32("ExtendLanguageMask", 84).readOnly().shownUnsigned(),
    text("NtpServAddr", 88, 64).uncut(),
    u16("TimeZone_EX", 152),
    u8("WaterMark", 154),
    u8("FishOrFace", 155),
    u32("ClientAutoLogoutTime", 156).shownUnsigned(),
};
// Written only when "SiteNumber" is present.
constexpr Field kDstSite[] = {
    u32("SiteNumber", 160).shownUnsigned(),
    text("ServiceUrl", 164, 128).uncut(),
};
constexpr Field kDstDst[] = {
    u16("Year", 8),
    u8("Month", 10),
    u8("Day", 11),
    u8("Hour", 12),
    u8("Minute", 13),
    u8("Second", 14),
    u8("TimeMode", 16),
    u8("DateMode", 17),
    u8("Dst", 18),
    u8("Offset", 19),
    u8("DstMode", 20),
    u8("StartMonth", 21),
    u8("StartWeek", 22),
    u8("StartWeekDay", 23),
    u8("EndMonth", 24),
    u8("EndWeek", 25),
    u8("EndWeekDay", 26),
    u8("StartSecond", 27),
    u8("EndSecond", 28),
    array(u8("StartDate", 32), 3).readOnly(),
    array(u8("StartHour", 36), 3),
    array(u8("EndDate", 40), 3).readOnly(),
    array(u8("EndHour", 44), 3),
};
constexpr Field kDstNtp[] = {
    u8("NtpIPAddr", 52),
    u8("UseNtp", 56),
    u8("TimeZone", 57),
    u32("SyncPeriod", 64).shownUnsigned(),
};
static_assert(fits(kDstTop, SysParamDst::kSize) && fits(kDstSite, SysParamDst::kSize) && fits(kDstDst, 48) &&
                  fits(kDstNtp, 68),
              "general system record");

constexpr size_t kDstDstBlockSize = 4, kDstNtpBlockSize = 48;
constexpr int32_t kDstDstBlock = 44, kDstNtpBlock = 20;

// The dates: a value above 255 is a four-digit year, kept as years since 2000.
struct DstDate {
    const char *key;
    size_t offset;
};
constexpr DstDate kDstDates[] = {{"StartDate", 32}, {"EndDate", 40}};
constexpr int64_t kDstYearBase = 2000;

bool dstWriteDate(const Json::Value &dst, const DstDate &d, uint8_t *rec)
{
    const Json::Value *v = ydjson::present(dst, d.key);
    if (v && !v->isNull() && !v->isArray())
        return false;
    for (Json::ArrayIndex i = 0; i < 3; ++i) {
        int64_t n = 0;
        if (v && !convert(&ydjson::at(*v, i), Conv::Integer, n))
            return false;
        if (n > 255)
            n -= kDstYearBase;
        // A year beyond 2255 (or before 2000) has no byte of its own.
        if (!inFieldRange(d.key, n, 0, 255))
            return false;
        rec[d.offset + i] = uint8_t(n);
    }
    return true;
}

const Json::Value &dstMember(const Json::Value &v, const char *key)
{
    return ydjson::at(v, key);
}

} // namespace

std::string SysParamDst::query(bool defaults)
{
    if (bufferrecord::read(sessionHandle(), defaults, kParamType, m_record.data(), kSize, m_deviceBytes) == 0)
        return kErr;
    json = Json::Value(Json::objectValue);
    render(kDstTop, m_record.data(), kSize, json);
    render(kDstSite, m_record.data(), kSize, json);
    Json::Value dst(Json::objectValue), ntp(Json::objectValue);
    render(kDstDst, m_record.data(), kSize, dst);
    render(kDstNtp, m_record.data(), kSize, ntp);
    json["DSTSet"] = dst;
    json["NtpSet"] = ntp;
    return replyText(json);
}

int32_t SysParamDst::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isObject() || !m_deviceBytes)
        return 0;
    const Json::Value &dst = dstMember(v, "DSTSet");
    const Json::Value &ntp = dstMember(v, "NtpSet");
    const Json::Value *site = ydjson::present(v, "SiteNumber");
    auto rec = m_record;
    if (!write(kDstTop, v, rec.data(), kSize) || !write(kDstDst, dst, rec.data(), kSize) ||
        !write(kDstNtp, ntp, rec.data(), kSize) || (site && !site->isNull() && !write(kDstSite, v, rec.data(), kSize)))
        return 0;
    for (const DstDate &d : kDstDates)
        if (!dstWriteDate(dst, d, rec.data()))
            return 0;
    std::memcpy(rec.data() + kDstDstBlockSize, &kDstDstBlock, 4);
    std::memcpy(rec.data() + kDstNtpBlockSize, &kDstNtpBlock, 4);
    m_record = rec;
    // The SDK takes the record at its size word, whatever the device left in it.
    return parampage::sendSingle(sessionHandle(), kParamType, m_record.data(), kSize);
}
