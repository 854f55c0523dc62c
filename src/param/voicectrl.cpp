#include "voicectrl.h"

#include "paramcodec.h"
#include "parampage.h"

using namespace paramcodec;

namespace {

// "AdecEncoding" indexes, and bit i of "AdecEncodingSupport" names, the
// codecs G.711 A-law, G.711 mu-law, ADPCM, G.726 16, 24, 32 and 40 kbit/s, AAC.
constexpr Field kVoiceCtrlFields[] = {
    u8("VoiceCtrl", 4),
    u8("MicInVolume", 5),
    u8("LineOutVolume", 6),
    u8("AdecEncoding", 7),
    u8("AudioSampleRate", 10),
    u8("AudioSampleEnable", 11).readOnly(),
    u8("AdecEncodingSupport", 12).readOnly(),
};
static_assert(fits(kVoiceCtrlFields, VoiceCtrl::kSize), "audio record");

} // namespace

std::string VoiceCtrl::query(bool)
{
    // No defaults on the device: 1200 reads the current values too. The
    // record is its own input block and is filled by the head record.
    m_record.fill(0);
    const int32_t size = kSize;
    std::memcpy(m_record.data(), &size, sizeof size);
    parampage::CallbackQuery q;
    q.paramType = kParamType;
    q.input = m_record.data();
    q.head = m_record.data();
    q.headSize = kSize;
    const std::string failed = parampage::queryAnswer(parampage::queryCallback(sessionHandle(), false, q), false);
    if (!failed.empty())
        return failed;
    json = Json::Value(Json::objectValue);
    render(kVoiceCtrlFields, m_record.data(), m_record.size(), json);
    return replyText(json);
}

int32_t VoiceCtrl::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isObject())
        return 0;
    // The other bytes stay as the last read left them; the size word is the
    // record's own, as the SDK sends as many bytes as it says.
    Record record = m_record;
    if (!write(kVoiceCtrlFields, v, record.data(), record.size()))
        return 0;
    m_record = record;
    return parampage::sendSingle(sessionHandle(), kParamType, m_record.data(), m_record.size());
}
