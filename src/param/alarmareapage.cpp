#include "alarmareapage.h"

#include "channelrefresh.h"
#include "recordrun.h"
#include "ydjson.h"

#include <cstring>

using namespace paramcodec;

namespace {

constexpr paramcodec::Field kAlarmAreaHead[] = {
    u8("Sensitivity", 8),
    u8("ChnSwitch", 9),
    u8("SendEmail", 10),
    u8("BuzzerMooTime", 11),
    u32("RecordChannel", 12).conv(Conv::Number),
    u8("RecordDelayTime", 16),
    u8("Record", 17),
    u8("ShowMessage", 18),
    u8("FullScreen", 19),
    array(u8("RegionSetting", 20), 32).conv(Conv::Unsigned).given(),
    u8("MbRow", 52).readOnly(),
    u8("MbCol", 53).readOnly(),
    u8("AlarmOut", 54),
    u8("AlarmOutTime", 55),
    array(u8("AlarmOutManager", 56), 16).countFrom(CountFrom::Limit0).shownAbove(0),
    // 72..271: the detection area (below).
    u8("FtpLink", 272),
    u8("PushSwitch", 273),
    u8("WirelessAlarmSensor", 274),
    u8("LlluminationRing", 275),
    u8("AudioAlert", 276),
    u8("AudioSelect", 277),
    u8("AlarmDurationTime", 278),
    u8("CloudNotify", 279),
    array(u32("RecordChannel_EX", 312), 8).conv(Conv::Number),
    grid(u8("AlarmOutManagerEx", 344), 3, 32).conv(Conv::Unsigned),
};
static_assert(fits(kAlarmAreaHead, 440) && disjoint(kAlarmAreaHead), "motion and PIR records share their first 440 bytes");

// The detection area, bytes 72 to 271, in its two views.
constexpr size_t kAlarmArea = 72;
constexpr paramcodec::Field kAlarmAreaBlocks[] = {array(u8("BlockRegion", kAlarmArea), 200).given()};
constexpr paramcodec::Field kAlarmAreaRectArrays[] = {array(u8("MotionNum", kAlarmArea), 4), array(u8("Sensitivities", 108), 4)};
constexpr paramcodec::Field kAlarmAreaRect[] = {i16("x", 0).shownSigned(), i16("y", 2).shownSigned(), i16("w", 4).shownSigned(),
                           i16("h", 6).shownSigned()};
constexpr size_t kAlarmAreaRects = 76, kAlarmAreaRectSize = 8, kAlarmAreaRectCount = 4;
static_assert(kAlarmAreaBlocks[0].end() == 272 && kAlarmAreaRects + kAlarmAreaRectCount * kAlarmAreaRectSize <= kAlarmAreaRectArrays[1].offset,
              "region views inside the area");
// "MbRow" values of devices whose area is four rectangles.
constexpr uint8_t kAlarmAreaMbRow = 52;
bool alarmAreaRectangles(uint8_t mbRow) { return mbRow == 200 || mbRow == 201 || mbRow == 202; }

// Points are unsigned: a negative coordinate is refused, not wrapped.
constexpr paramcodec::Field kAlarmAreaPoint[] = {u16("x", 0).conv(Conv::Unsigned), u16("y", 2).conv(Conv::Unsigned)};
constexpr size_t kAlarmAreaPoints = 440, kAlarmAreaPointCount = 8;

// An array member longer than its field has no room in the record.
bool alarmAreaFits(const Json::Value &e, const char *key, Json::ArrayIndex room)
{
    const Json::Value *v = ydjson::present(e, key);
    return !v || !v->isArray() || v->size() <= room;
}

} // namespace

AlarmAreaPage::AlarmAreaPage(const Layout &layout) : m_layout(layout), m_cache(layout.recordSize) {}

Json::Value AlarmAreaPage::render(size_t index, const uint8_t *record)
{
    const size_t size = m_layout.recordSize;
    m_alarmOutCountSeen = parampage::deviceFields(context).alarmOutCount;
    Json::Value o(Json::objectValue);
    o["ch"] = Json::UInt(index);
    paramcodec::render(kAlarmAreaHead, record, size, o, Limits(m_alarmOutCountSeen));
    paramcodec::render(m_layout.tail, record, size, o);
    paramcodec::render(kAlarmAreaBlocks, record, size, o);
    Json::Value rects(Json::objectValue);
    paramcodec::render(kAlarmAreaRectArrays, record, size, rects);
    rects["Rect"] = recordrun::render(kAlarmAreaRect, record + kAlarmAreaRects, kAlarmAreaRectCount, kAlarmAreaRectSize);
    o["RectRegion"] = rects;
    if (m_layout.detectArea) {
        o["DetectArea"] = recordrun::render(kAlarmAreaPoint, record + kAlarmAreaPoints, kAlarmAreaPointCount, 4);
    }
    return o;
}

bool AlarmAreaPage::writeElement(const Json::Value &e, uint8_t *record) const
{
    const size_t size = m_layout.recordSize;
    if (!alarmAreaFits(e, "RegionSetting", 32) || !alarmAreaFits(e, "BlockRegion", 200) ||
        (m_layout.detectArea && !alarmAreaFits(e, "DetectArea", kAlarmAreaPointCount)))
        return false;
    if (!write(kAlarmAreaHead, e, record, size, Limits(m_alarmOutCountSeen)) || !write(m_layout.tail, e, record, size))
        return false;
    // The view the device's own "MbRow" names; the set never writes it.
    if (alarmAreaRectangles(record[kAlarmAreaMbRow])) {
        const Json::Value *region = ydjson::present(e, "RectRegion");
        const Json::Value &rr = region ? *region : Json::Value::nullSingleton();
        const Json::Value *list = ydjson::present(rr, "Rect");
        if (!write(kAlarmAreaRectArrays, rr, record, size) || (list && !list->isArray()))
            return false;
        if (!recordrun::write(kAlarmAreaRect, list ? *list : Json::Value::nullSingleton(), record + kAlarmAreaRects,
                              kAlarmAreaRectCount, kAlarmAreaRectSize))
            return false;
    } else if (!write(kAlarmAreaBlocks, e, record, size)) {
        return false;
    }
    if (m_layout.detectArea) {
        const Json::Value *points = ydjson::present(e, "DetectArea");
        if (points && !points->isArray())
            return false;
        for (Json::ArrayIndex p = 0; points && p < points->size(); ++p)
            if (!write(kAlarmAreaPoint, (*points)[p], record + kAlarmAreaPoints + 4 * p, 4))
                return false;
    }
    const int32_t sizeWord = int32_t(size);
    std::memcpy(record, &sizeWord, sizeof sizeWord);
    return true;
}

std::string AlarmAreaPage::query(bool defaults)
{
    m_cacheOf.clear();
    const std::string failed =
        parampage::queryAnswer(channelrefresh::readAll(sessionHandle(), defaults, m_layout.paramType, m_cache), defaults);
    if (!failed.empty())
        return failed;
    m_cacheOf.take(context, sessionHandle());
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i)
        arr.append(render(i, m_cache.at(i)));
    return replyText(arr);
}

std::string AlarmAreaPage::queryIndex(int32_t index)
{
    std::string failed;
    const uint8_t *record =
        channelrefresh::readIndex(m_cacheOf, context, sessionHandle(), m_layout.paramType, index, m_cache, &failed);
    if (!record)
        return failed;
    json = render(size_t(index), record);
    return replyText(json);
}

int32_t AlarmAreaPage::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isArray() || m_cache.empty() || !m_cacheOf.is(context, sessionHandle()) ||
        v.size() > m_cache.count())
        return 0;
    std::vector<uint8_t> records = m_cache.bytes();
    for (Json::ArrayIndex j = 0; j < v.size(); ++j)
        if (!writeElement(v[j], records.data() + j * m_layout.recordSize))
            return 0;
    m_cache.bytes() = records;
    m_cache.stampSizes(int32_t(m_layout.recordSize));
    return parampage::sendCache(sessionHandle(), m_layout.paramType, m_cache);
}
