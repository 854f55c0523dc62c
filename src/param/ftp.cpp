#include "ftp.h"

#include "paramcodec.h"
#include "paramshared.h"

using namespace paramcodec;

namespace {

constexpr Field kFtpHead[] = {
    text("FtpIpAddr", 4, 16).uncut(),
    text("FtpLoginName", 20, 64).uncut(),
    text("FtpLoginPwd", 84, 64).uncut(),
    u32("FtpPort", 148).shownUnsigned().port(),
    u8("UseFtp", 152),
    u8("VideoSwitch", 153),
    u8("useFtpIpAddr2", 155).readOnly(),
    u32("SendFileSize", 156).shownUnsigned(),
    text("FilePath", 160, 96).uncut(),
    text("FtpServer2", 288, 64).uncut(),
    text("FtpIpAddr2", 352, 64).uncut(),
    text("CertPem", 416, 4096).uncut(),
    text("CertPwd", 4512, 64).uncut(),
    text("PrivateKey", 4576, 4096).uncut(),
    text("PrivateKeyPwd", 8672, 64).uncut(),
    u8("EncMode", 8736),
    u8("PicResolution", 8737),
    u8("PicQulity", 8738),
    u8("VideoStreamType", 8739),
    u8("EnNormalVideo", 8740),
    u8("MaxPackInterval", 8741),
    array(u8("NormalVideoSwitch", 8742), 32),
    u8("VideoFormat", 8774),
    u8("FileMode", 8775).optional(),
    text("FileName", 8776, 16).uncut().optional(),
    u8("PhotoSize", 8792).optional(),
};
static_assert(fits(kFtpHead, FTP::kHeadSize) && disjoint(kFtpHead), "FTP record");

constexpr Field kFtpElement[] = {u8("ReqTypeMask", 9)};
static_assert(fits(kFtpElement, FTP::kElementSize), "FTP element record");

} // namespace

std::string FTP::query(bool defaults)
{
    m_head.fill(0);
    // The element is cleared too: one left from another device's read must
    // never go to this one.
    m_element.fill(0);
    m_elements.clear();
    const ChannelMask mask = paramshared::allChannels();
    parampage::CallbackQuery q;
    q.paramType = kParamType;
    q.input = &mask;
    q.head = m_head.data();
    q.headSize = kHeadSize;
    q.elements = &m_elements;
    const std::string failed = parampage::queryAnswer(parampage::queryCallback(sessionHandle(), defaults, q), defaults);
    if (!failed.empty())
        return failed;
    if (!m_elements.empty()) {
        std::memcpy(m_element.data(), m_elements.at(m_elements.count() - 1), kElementSize);
    } else {
        const int32_t size = kElementSize;
        std::memcpy(m_element.data(), &size, 4);
    }
    m_elements.clear();
    json = Json::Value(Json::objectValue);
    render(kFtpHead, m_head.data(), kHeadSize, json);
    render(kFtpElement, m_element.data(), kElementSize, json);
    return replyText(json);
}

int32_t FTP::set(std::string data)
{
    Json::Value v;
    auto head = m_head;
    auto element = m_element;
    if (!parampage::parseSetData(data, v) || !write(kFtpHead, v, head.data(), kHeadSize) ||
        !write(kFtpElement, v, element.data(), kElementSize))
        return 0;
    m_head = head;
    m_element = element;
    // The SDK takes each record at its size word, whatever the device left in it.
    const int32_t headSize = kHeadSize, elementSize = kElementSize;
    std::memcpy(m_head.data(), &headSize, 4);
    std::memcpy(m_element.data(), &elementSize, 4);
    return parampage::sendArray(sessionHandle(), kParamType, m_element.data(), 1, m_head.data());
}
