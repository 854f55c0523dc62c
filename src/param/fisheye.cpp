#include "fisheye.h"

#include "recordrun.h"
#include "ydjson.h"

#include <cstring>

using namespace paramcodec;

namespace {

constexpr paramcodec::Field kFishEyeFields[] = {
    u8("code_mode", 4),
    u8("cur_pos", 5),
    u8("bsave_pos", 6),
    u8("mount_mode_0", 16),
    u8("show_mode_0", 17),
    u8("mount_mode_1", 32),
    u8("show_mode_1", 33),
};
static_assert(fits(kFishEyeFields, FishEye::kSize) && disjoint(kFishEyeFields), "fisheye record is 80 bytes");

// "pos": four rectangles of signed words from byte 48.
constexpr paramcodec::Field kFishEyeRect[] = {i16("x", 0).shownSigned(), i16("y", 2).shownSigned(), i16("w", 4).shownSigned(),
                           i16("h", 6).shownSigned()};
constexpr size_t kFishEyeRects = 48, kFishEyeRectSize = 8, kFishEyeRectCount = 4;
static_assert(kFishEyeRects + kFishEyeRectCount * kFishEyeRectSize <= FishEye::kSize, "rectangles inside the record");

void fishEyeStoreSize(uint8_t *record)
{
    const int32_t size = FishEye::kSize;
    std::memcpy(record, &size, sizeof size);
}

} // namespace

std::string FishEye::query(bool)
{
    m_record.fill(0);
    fishEyeStoreSize(m_record.data());
    parampage::CallbackQuery q;
    q.paramType = kParamType;
    q.input = m_record.data();
    q.head = m_record.data();
    q.headSize = kSize;
    const std::string failed =
        parampage::queryAnswer(parampage::queryCallback(sessionHandle(), false, q), parampage::NoRight::Reported);
    if (!failed.empty())
        return failed;
    json = Json::Value(Json::objectValue);
    render(kFishEyeFields, m_record.data(), kSize, json);
    json["pos"] = recordrun::render(kFishEyeRect, m_record.data() + kFishEyeRects, kFishEyeRectCount, kFishEyeRectSize);
    return replyText(json);
}

int32_t FishEye::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v))
        return 0;
    std::array<uint8_t, kSize> record = m_record;
    const Json::Value *pos = ydjson::present(v, "pos");
    if (!write(kFishEyeFields, v, record.data(), kSize) || (pos && !pos->isArray()))
        return 0;
    for (size_t n = 0; n < kFishEyeRectCount; ++n) {
        const Json::Value &r = pos ? ydjson::at(*pos, Json::ArrayIndex(n)) : Json::Value::nullSingleton();
        if (!write(kFishEyeRect, r, record.data() + kFishEyeRects + n * kFishEyeRectSize, kFishEyeRectSize))
            return 0;
    }
    // The network SDK sends as many bytes as the size word says: the
    // device's word goes back only as the record's own size.
    fishEyeStoreSize(record.data());
    m_record = record;
    return parampage::sendSingle(sessionHandle(), kParamType, m_record.data());
}
