#include "vornreport.h"

#include "paramcodec.h"
#include "parampage.h"

using namespace paramcodec;

namespace {

constexpr Field kVornReportFields[] = {
    text("ReportIpAddr1", 4, 64),
    text("ReportIpAddr2", 68, 64),
    u32("Port1", 132).conv(Conv::Unsigned).shownUnsigned(),
    u32("Port2", 136).conv(Conv::Unsigned).shownUnsigned(),
    // Bit i: report type i (online, disk, record, video loss, time, audio
    // recording, logs, general settings, channels, records).
    u32("ReportTypeMask", 140).shownUnsigned().readOnly(),
    u32("ReportType", 144).conv(Conv::Unsigned).shownUnsigned(),
    u8("ReportPeriod", 148).conv(Conv::Unsigned).shownUnsigned(),
    // Shown signed and written with the integer conversion, so that a stored
    // 255 read as -1 goes back as 255.
    i8("EnableReport", 149).shownSigned(),
};
static_assert(fits(kVornReportFields, VORNReport::kSize), "report record");
static_assert(disjoint(kVornReportFields), "report record");

void reportStampSize(VORNReport::Record &r)
{
    const int32_t size = VORNReport::kSize;
    std::memcpy(r.data(), &size, sizeof size);
}

} // namespace

std::string VORNReport::query(bool)
{
    // The device keeps no defaults of this page: both types read the
    // current values, and a refusal counts as read.
    m_record.fill(0);
    reportStampSize(m_record);
    const int result = parampage::queryBuffer(sessionHandle(), false, kParamType, m_record.data(), kSize);
    const std::string failed = parampage::queryAnswer(result, parampage::NoRight::Success);
    if (!failed.empty())
        return failed;
    json = Json::Value(Json::objectValue);
    render(kVornReportFields, m_record.data(), m_record.size(), json);
    return replyText(json);
}

int32_t VORNReport::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isObject())
        return 0;
    Record record = m_record;
    if (!write(kVornReportFields, v, record.data(), record.size()))
        return 0;
    reportStampSize(record);
    m_record = record;
    return parampage::sendSingle(sessionHandle(), kParamType, m_record.data());
}
