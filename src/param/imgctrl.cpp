#include "imgctrl.h"

#include "channelrefresh.h"
#include "ydjson.h"

#include <algorithm>
#include <cstring>

using namespace paramcodec;

namespace {

// The settings of one channel, as the channel record and each item of the
// three-item record hold them (offsets from the start of either).
constexpr paramcodec::Field kImgCtrlImage[] = {
    u8("IRCutMode", 8),
    u8("IRCutDelay", 9),
    u8("IRCutSensitive", 10),
    u8("Mirror", 11),
    u8("Flip", 12),
    u8("Rotate", 13),
    u8("BackLightMode", 14),
    u8("BackLightLevel", 15),
    u8("R3dnrMode", 16),
    u8("R3dnrThreshTarget", 17),
    u8("DwdrMode", 18),
    u8("DwdrStrength", 19),
    u8("GainControlMode", 20),
    u8("WBMode", 21),
    u8("Rgain", 22),
    u8("Ggain", 23),
    u8("Bgain", 24),
    u8("ShutterMode", 25),
    u8("AgcMode", 27).readOnly(),
    i32("eShutterSpeed", 28).shownSigned(),
    u8("FlickerCtrl", 32),
    u8("DefogMode", 33),
    u8("DefogStrength", 34),
    u8("IRISMode", 35),
    u8("autoFocus", 36),
    u8("LEDEnable", 37),
    // 38..40 and 42..44: the start and end time (below); 46: "HideRotate".
    u8("GainSwitch", 47),
    u8("ColorGain", 48),
    u8("BrightGain", 49),
    u8("R2dnrMode", 50),
    u8("DefogFakeLottery", 51),
    u8("BackLightZone", 54),
    u8("AntiShakeEnable", 55),
    u8("AntiShakeLevel", 56),
    u8("AntiShakeLevelFlag", 57).readOnly(),
    u8("BackLightLevelCheck", 58).readOnly(),
    u8("WDRFlag", 59).readOnly(),
    u8("HLCSwitch", 60),
    u8("HLCStrength", 61),
    u8("IRLEDBrightness", 62).optional(),
    u8("IRLEDStrength", 63).optional(),
    u8("IRLEDStrengthEx", 64).optional(),
    u8("IRLEDNum", 65).readOnly(),
};
static_assert(fits(kImgCtrlImage, ImgCtrl::kSize) && disjoint(kImgCtrlImage), "image control record is 104 bytes");

// The three-item form keeps the rotation lock and the seconds of the two
// times as cached: it writes the hours and minutes only.
constexpr paramcodec::Field kImgCtrlHideRotate[] = {u8("HideRotate", 46)};
constexpr paramcodec::Field kImgCtrlClock[] = {u8("Hour", 0), u8("Minute", 1), u8("Second", 2)};
constexpr paramcodec::Field kImgCtrlClockHm[] = {u8("Hour", 0), u8("Minute", 1)};
struct ImgCtrlTime {
    const char *key;
    size_t offset;
};
constexpr ImgCtrlTime kImgCtrlTimes[] = {{"StartTime", 38}, {"EndTime", 42}};

constexpr paramcodec::Field kImgCtrlMode[] = {u8("mode", 8)};
constexpr size_t kImgCtrlItems = 3, kImgCtrlFirstItem = 24;
static_assert(kImgCtrlFirstItem + kImgCtrlItems * ImgCtrl::kSize == ImgCtrl::kModeSize, "three items fill the mode record");

void renderImgCtrl(const uint8_t *record, Json::Value &o)
{
    render(kImgCtrlImage, record, ImgCtrl::kSize, o);
    render(kImgCtrlHideRotate, record, ImgCtrl::kSize, o);
    for (const ImgCtrlTime &t : kImgCtrlTimes) {
        Json::Value clock(Json::objectValue);
        render(kImgCtrlClock, record + t.offset, std::size(kImgCtrlClock), clock);
        o[t.key] = clock;
    }
}

// False (the record maybe half written: callers write into copies) for a
// value of the wrong kind.
bool writeImgCtrl(const Json::Value &e, uint8_t *record, bool item)
{
    if (!write(kImgCtrlImage, e, record, ImgCtrl::kSize) || (!item && !write(kImgCtrlHideRotate, e, record, ImgCtrl::kSize)))
        return false;
    for (const ImgCtrlTime &t : kImgCtrlTimes) {
        const Json::Value *clock = ydjson::present(e, t.key);
        const Json::Value &c = clock ? *clock : Json::Value::nullSingleton();
        if (!(item ? write(kImgCtrlClockHm, c, record + t.offset, 3) : write(kImgCtrlClock, c, record + t.offset, 3)))
            return false;
    }
    return true;
}

Json::Value renderImgCtrlChannel(size_t index, const uint8_t *record)
{
    Json::Value o(Json::objectValue);
    o["ch"] = Json::UInt(index);
    renderImgCtrl(record, o);
    return o;
}

} // namespace

ImgCtrl::ImgCtrl() : m_channels(kSize), m_modes(kModeSize) {}

std::string ImgCtrl::query(bool defaults)
{
    m_channelsOf.clear();
    const std::string failed =
        parampage::queryAnswer(channelrefresh::readAll(sessionHandle(), defaults, kParamType, m_channels), defaults);
    if (!failed.empty())
        return failed;
    m_channelsOf.take(context, sessionHandle());
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_channels.count(); ++i)
        arr.append(renderImgCtrlChannel(i, m_channels.at(i)));
    return replyText(arr);
}

std::string ImgCtrl::queryWithData(std::string data)
{
    Json::Value request;
    bool defaults = false;
    if (!ydjson::parse_object(data, request) ||
        ydjson::get_bool(request, "isDefault", defaults, -1, "image control modes") != 0)
        return kErr;
    m_modesOf.clear();
    const std::string failed =
        parampage::queryAnswer(channelrefresh::readAll(sessionHandle(), defaults, kModeParamType, m_modes), defaults);
    if (!failed.empty())
        return failed;
    m_modesOf.take(context, sessionHandle());
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_modes.count(); ++i) {
        const uint8_t *record = m_modes.at(i);
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        render(kImgCtrlMode, record, kModeSize, o);
        Json::Value items(Json::arrayValue);
        for (size_t k = 0; k < kImgCtrlItems; ++k) {
            Json::Value item(Json::objectValue);
            renderImgCtrl(record + kImgCtrlFirstItem + k * kSize, item);
            items.append(item);
        }
        o["item"] = items;
        arr.append(o);
    }
    return replyText(arr);
}

std::string ImgCtrl::queryIndex(int32_t index)
{
    std::string failed;
    const uint8_t *record =
        channelrefresh::readIndex(m_channelsOf, context, sessionHandle(), kParamType, index, m_channels, &failed);
    if (!record)
        return failed;
    json = renderImgCtrlChannel(size_t(index), record);
    return replyText(json);
}

int32_t ImgCtrl::set(std::string data)
{
    Json::Value v;
    // An empty array has no first element to choose the form by.
    if (!parampage::parseSetData(data, v) || !v.isArray() || v.empty() || !v[0].isObject())
        return 0;
    return ydjson::present(v[0], "mode") ? setModes(v) : setChannels(v);
}

int32_t ImgCtrl::setChannels(const Json::Value &v)
{
    if (m_channels.empty() || !m_channelsOf.is(context, sessionHandle()))
        return 0;
    if (v.size() < 2) {
        // One element: the channel its "ch" names, alone.
        int64_t ch = -1;
        if (!convert(ydjson::present(v[0], "ch"), Conv::Integer, ch) || ch < 0 || uint64_t(ch) >= m_channels.count())
            return 0;
        uint8_t record[kSize];
        std::memcpy(record, m_channels.at(size_t(ch)), kSize);
        if (!writeImgCtrl(v[0], record, false))
            return 0;
        const int32_t size = kSize;
        std::memcpy(record, &size, sizeof size);
        std::memcpy(m_channels.at(size_t(ch)), record, kSize);
        return parampage::sendArray(sessionHandle(), kParamType, m_channels.at(size_t(ch)), 1);
    }
    if (v.size() > m_channels.count())
        return 0; // channels the read never saw
    std::vector<uint8_t> records = m_channels.bytes();
    for (size_t j = 0; j < v.size(); ++j)
        if (!writeImgCtrl(v[Json::ArrayIndex(j)], records.data() + j * kSize, false))
            return 0;
    m_channels.bytes() = records;
    m_channels.stampSizes(int32_t(kSize));
    return parampage::sendCache(sessionHandle(), kParamType, m_channels);
}

int32_t ImgCtrl::setModes(const Json::Value &v)
{
    if (m_modes.empty() || !m_modesOf.is(context, sessionHandle()) || v.size() > m_modes.count())
        return 0;
    std::vector<uint8_t> records = m_modes.bytes();
    for (size_t j = 0; j < v.size(); ++j) {
        const Json::Value &e = v[Json::ArrayIndex(j)];
        uint8_t *record = records.data() + j * kModeSize;
        const Json::Value *items = ydjson::present(e, "item");
        if (!write(kImgCtrlMode, e, record, kModeSize) || (items && !items->isArray()))
            return 0;
        for (size_t k = 0; k < kImgCtrlItems; ++k) {
            const Json::Value &item = items ? ydjson::at(*items, Json::ArrayIndex(k)) : Json::Value::nullSingleton();
            if (!writeImgCtrl(item, record + kImgCtrlFirstItem + k * kSize, true))
                return 0;
        }
    }
    m_modes.bytes() = records;
    m_modes.stampSizes(int32_t(kModeSize));
    return parampage::sendCache(sessionHandle(), kModeParamType, m_modes);
}
