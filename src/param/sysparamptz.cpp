#include "sysparamptz.h"

#include "paramcodec.h"
#include "paramshared.h"
#include "ydjson.h"

#include <vector>

using namespace paramcodec;

namespace {

constexpr Field kPtzFields[] = {
    u32("StructSize", 0).readOnly().shownUnsigned(),
    u8("Protocol", 8),
    u8("Baudrate", 9),
    u8("DataBit", 10),
    u8("StopBit", 11),
    u8("Check", 12),
    u8("EnablePtzCruise", 13),
    u32("Number", 16).shownUnsigned(),
};
static_assert(fits(kPtzFields, SysParamPTZ::kSize), "serial PTZ record");

constexpr size_t kPtzCruiseOn = 13;
constexpr size_t kPtzNumber = 16;
// Byte 15: bits 6 and 7 the signal type, bit 5 the focus mode.
constexpr size_t kPtzModes = 15;
constexpr int kPtzSignalShift = 6;
constexpr uint8_t kPtzFocusBit = 0x20;

constexpr Field kPtzCruiseTimes[] = {array(u8("ChnCruiseTime", 20), 256).readOnly()};
static_assert(fits(kPtzCruiseTimes, SysParamPTZ::kSize), "cruise times");

constexpr size_t kPtzTours = 276;
constexpr int kPtzTourCount = 8, kPtzStepsPerTour = 32;
const char *const kPtzStepKeys[] = {"preset", "speed", "delay", "reservel"};
static_assert(kPtzTours + kPtzTourCount * kPtzStepsPerTour * 4 <= size_t(SysParamPTZ::kSize), "tours");

// UI types whose devices take one address for several PTZ channels.
bool ptzSharesAddresses(uint8_t uiType)
{
    return uiType == 50 || uiType == 52;
}

// How many channels of `recs` with their cruise on share an address with
// another one: each pair's members counted once.
int ptzSharedAddresses(const std::vector<uint8_t> &recs, size_t n)
{
    std::vector<uint32_t> addr(n);
    for (size_t l = 0; l < n; ++l) {
        const uint8_t *r = recs.data() + l * SysParamPTZ::kSize;
        if (r[kPtzCruiseOn] == 1)
            std::memcpy(&addr[l], r + kPtzNumber, 4);
    }
    int count = 0;
    for (size_t l = 0; l + 1 < n; ++l) {
        if (addr[l] == 0)
            continue;
        bool matched = false;
        for (size_t m = l + 1; m < n; ++m)
            if (addr[m] == addr[l]) {
                addr[m] = 0;
                ++count;
                matched = true;
            }
        if (matched) {
            addr[l] = 0;
            ++count;
        }
    }
    return count;
}

} // namespace

std::string SysParamPTZ::query(bool defaults)
{
    m_channels.clear();
    const ChannelMask mask = paramshared::allChannels();
    parampage::CallbackQuery q;
    q.paramType = kParamType;
    q.input = &mask;
    q.elements = &m_channels;
    const std::string failed = parampage::queryAnswer(parampage::queryCallback(sessionHandle(), defaults, q), defaults);
    if (!failed.empty()) {
        m_channels.clear();
        return failed;
    }
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_channels.count(); ++i) {
        const uint8_t *rec = m_channels.at(i);
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        render(kPtzFields, rec, kSize, o);
        o["SignalType"] = Json::UInt(rec[kPtzModes] >> kPtzSignalShift);
        o["FocusMode"] = (rec[kPtzModes] & kPtzFocusBit) ? 1 : 0;
        arr.append(o);
    }
    return replyText(arr);
}

std::string SysParamPTZ::queryIndex(int32_t index)
{
    m_singleRead = false;
    m_single.fill(0);
    const int32_t size = kSize;
    std::memcpy(m_single.data(), &size, 4);
    const ChannelMask mask = paramshared::channelMask(index);
    parampage::RecordCache got(kSize);
    parampage::CallbackQuery q;
    q.paramType = kParamType;
    q.input = &mask;
    q.elements = &got;
    const std::string failed = parampage::queryAnswer(parampage::queryCallback(sessionHandle(), false, q), false);
    if (!failed.empty())
        return failed;
    // A channel the device sent nothing of reads as zeros, and is not sent
    // back: its zeros would wipe the device's tours.
    if (!got.empty()) {
        std::memcpy(m_single.data(), got.at(got.count() - 1), kSize);
        m_singleRead = true;
    }
    json = Json::Value(Json::objectValue);
    render(kPtzCruiseTimes, m_single.data(), kSize, json);
    Json::Value tours(Json::arrayValue);
    for (int t = 0; t < kPtzTourCount; ++t) {
        Json::Value steps(Json::arrayValue);
        for (int e = 0; e < kPtzStepsPerTour; ++e) {
            const uint8_t *s = m_single.data() + kPtzTours + 128 * t + 4 * e;
            Json::Value step(Json::objectValue);
            for (int k = 0; k < 4; ++k)
                step[kPtzStepKeys[k]] = Json::UInt(s[k]);
            steps.append(step);
        }
        tours.append(steps);
    }
    json["Tour"] = tours;
    return replyText(json);
}

int32_t SysParamPTZ::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isArray() || v.size() > m_channels.count())
        return 0;
    std::vector<uint8_t> recs = m_channels.bytes();
    for (Json::ArrayIndex k = 0; k < v.size(); ++k) {
        const Json::Value &el = v[k];
        uint8_t *rec = recs.data() + size_t(k) * kSize;
        int64_t signal = 0, focus = 0;
        if (!el.isObject() || !write(kPtzFields, el, rec, kSize) ||
            !convert(ydjson::present(el, "SignalType"), Conv::Integer, signal) ||
            !inFieldRange("SignalType", signal, 0, 3) ||
            !convert(ydjson::present(el, "FocusMode"), Conv::Integer, focus) || !inFieldRange("FocusMode", focus, 0, 1))
            return 0;
        rec[kPtzModes] = uint8_t((rec[kPtzModes] & 0x1F) | signal << kPtzSignalShift | (focus ? kPtzFocusBit : 0));
    }
    const parampage::DeviceFields dev = parampage::deviceFields(context);
    const size_t n = std::min<size_t>(dev.analogChannelCount, m_channels.count());
    if (!ptzSharesAddresses(dev.uiType) && ptzSharedAddresses(recs, n) > 1)
        return kDuplicateAddress;
    m_channels.bytes() = recs;
    // The SDK walks the array by the first record's size word.
    m_channels.stampSizes(kSize);
    return parampage::sendCache(sessionHandle(), kParamType, m_channels);
}

int32_t SysParamPTZ::setIndex(int32_t index, std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isObject() || !m_singleRead)
        return 0;
    Json::Value tours;
    const Json::Value *given = ydjson::present(v, "Tour");
    if (given && !given->isNull() && !given->isArray())
        return 0;
    auto rec = m_single;
    for (int t = 0; t < kPtzTourCount; ++t) {
        const Json::Value &steps = given ? ydjson::at(*given, t) : Json::Value::nullSingleton();
        if (!steps.isNull() && !steps.isArray())
            return 0;
        for (int e = 0; e < kPtzStepsPerTour; ++e) {
            const Json::Value &step = ydjson::at(steps, e);
            if (!step.isNull() && !step.isObject())
                return 0;
            uint8_t *s = rec.data() + kPtzTours + 128 * t + 4 * e;
            for (int k = 0; k < 4; ++k) {
                int64_t n = 0;
                if (!convert(ydjson::present(step, kPtzStepKeys[k]), Conv::Unsigned, n) ||
                    !inFieldRange(kPtzStepKeys[k], n, 0, 255))
                    return 0;
                s[k] = uint8_t(n);
            }
        }
    }
    const int32_t size = kSize;
    std::memcpy(rec.data(), &size, 4);
    const uint32_t word = paramshared::channelWord(index);
    std::memcpy(rec.data() + paramshared::kChannelWordOffset, &word, 4);
    m_single = rec;
    return parampage::sendArray(sessionHandle(), kParamType, m_single.data(), 1);
}
