#include "sysparamuser.h"

#include "paramcodec.h"
#include "ydjson.h"

#include <iterator>

using namespace paramcodec;

namespace {

// Written for every user.
constexpr Field kUserCommon[] = {
    text("UserName", 24, 10).uncut(),
    u8("HaveSwitch", 34),
    u8("HaveUser", 35),
    u8("UserStatus", 36).readOnly(),
    u8("PageBit", 37).readOnly(),
    text("UserName2", 112, 32).uncut(),
};
// Rendered for every user, written for users 1 and up: the administrator's
// rights are the device's.
constexpr Field kUserRights[] = {
    u32("UserSetRight", 40).conv(Conv::Number).shownUnsigned(),
    u32("PreviewChannel", 44).conv(Conv::Number).shownUnsigned(),
    u32("PlayBackChannel", 48).conv(Conv::Number).shownUnsigned(),
    u32("BackupChannel", 52).conv(Conv::Number).shownUnsigned(),
    u32("PtzControlChannel", 56).conv(Conv::Number).shownUnsigned(),
    u8("UserPreview", 60),
    u8("UserPlayBack", 61),
    u8("UserBackup", 62),
    u8("UserPtzControl", 63),
    u8("OnivfRight", 65),
    items(u32("PreviewChannel_EX", 144), 8).conv(Conv::Number).shownUnsigned(),
    items(u32("PlayBackChannel_EX", 176), 8).conv(Conv::Number).shownUnsigned(),
    items(u32("BackupChannel_EX", 208), 8).conv(Conv::Number).shownUnsigned(),
    items(u32("PtzControlChannel_EX", 240), 8).conv(Conv::Number).shownUnsigned(),
};
static_assert(fits(kUserCommon, SysParamUSer::kUserSize) && fits(kUserRights, SysParamUSer::kUserSize), "user record");

constexpr size_t kUserRtspByte = 64;
constexpr uint8_t kUserRtspBit = 0x10;

struct UserPassword {
    const char *key;
    size_t offset;
    size_t width;
    const char *mask;
};
constexpr UserPassword kUserShort[] = {{"Password", 8, 8, "********"}, {"Password2", 16, 8, "********"}};
constexpr UserPassword kUserLong = {"c32Password", 80, 32, "*************"};

// The stored text of a password field, cut at its NUL.
std::string userStoredText(const uint8_t *rec, const UserPassword &p)
{
    const char *f = reinterpret_cast<const char *>(rec) + p.offset;
    const void *nul = std::memchr(f, 0, p.width);
    return std::string(f, nul ? static_cast<const char *>(nul) - f : p.width);
}

// The bytes a text becomes in a field of `width`, cut at its first NUL.
std::string userAsStored(const std::string &t, size_t width)
{
    const std::string cut = t.substr(0, width);
    return cut.substr(0, cut.find('\0'));
}

// Whether an element says that it keeps its passwords: its "bChangedPsw"
// given as 0 (absent or null says nothing).
bool userKeepsPasswords(const Json::Value &el, bool &out)
{
    const Json::Value *v = ydjson::present(el, "bChangedPsw");
    int64_t n = 1;
    if (v && !v->isNull() && !convert(v, Conv::Integer, n))
        return false;
    out = n == 0;
    return true;
}

// The new text of password `p` in `el`: false for a value of the wrong kind;
// `set` false when the element keeps the stored one (no such key, or the
// mask a read showed echoed back).
bool userNewPassword(const Json::Value &el, const UserPassword &p, bool &set, std::string &text)
{
    set = false;
    const Json::Value *v = ydjson::present(el, p.key);
    if (!v || v->isNull())
        return true;
    if (!ydjson::to_string(*v, text))
        return false;
    set = text != p.mask;
    return true;
}

bool userSameBytes(const std::string &a, const std::string &b)
{
    // No early exit on the first difference: the time a comparison takes
    // tells nothing of how much of a password matched.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        diff |= unsigned(uint8_t(a[i]) ^ uint8_t(b[i]));
    return diff == 0;
}

void userPutText(uint8_t *rec, const UserPassword &p, const std::string &t)
{
    writeText(rec + p.offset, p.width, t);
}

} // namespace

std::string SysParamUSer::read(bool defaults, int32_t client)
{
    m_readFor = nullptr;
    m_readClient = -1;
    m_users.clear();
    m_header.fill(0);
    parampage::CallbackQuery q;
    q.paramType = kParamType;
    q.elements = &m_users;
    q.head = m_header.data();
    q.headSize = kHeaderSize;
    const std::string failed = parampage::queryAnswer(parampage::queryCallback(sessionHandle(), defaults, q), defaults);
    if (!failed.empty()) {
        m_users.clear();
        return failed;
    }
    m_readFor = context;
    m_readSerial = parampage::contextSerial(context);
    m_readClient = client;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_users.count(); ++i) {
        const uint8_t *rec = m_users.at(i);
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        render(kUserCommon, rec, kUserSize, o);
        render(kUserRights, rec, kUserSize, o);
        o["UserRtsp"] = (rec[kUserRtspByte] & kUserRtspBit) ? 1 : 0;
        // Whatever the client, a password is shown as its mask only.
        for (const UserPassword &p : kUserShort)
            o[p.key] = p.mask;
        const bool has = !userStoredText(rec, kUserLong).empty();
        o[kUserLong.key] = has ? kUserLong.mask : "";
        o["IsHavePsw"] = has ? 1 : 0;
        o["bChangedPsw"] = 0;
        arr.append(o);
    }
    return replyText(arr);
}

bool SysParamUSer::readForThisDevice() const
{
    return context && m_readFor == context &&
           m_readSerial == parampage::contextSerial(context);
}

std::string SysParamUSer::query(bool defaults)
{
    return read(defaults, -1);
}

std::string SysParamUSer::queryWithData(std::string data)
{
    Json::Value v;
    if (!ydjson::parse(data, v))
        return kErr;
    // The client kind holds for the read it came with (and the set after
    // it), never for another window's read of this or another device.
    return read(false, int32_t(ydjson::int_or<uint32_t>(ydjson::at(v, "nClient"), 0)));
}

int32_t SysParamUSer::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isArray() || !readForThisDevice() || m_users.empty() ||
        v.size() > m_users.count())
        return 0;
    const Json::ArrayIndex n = v.size();
    // What each element asks of its passwords, checked before anything. A
    // new text (not the mask of a read) is a change; one under a flag saying
    // "not changed" is refused, as the set could only drop it and still
    // answer done.
    std::vector<bool> changing(n);
    std::vector<std::string> effective(n);
    std::vector<std::string> shortTexts(n * std::size(kUserShort));
    std::vector<bool> shortGiven(n * std::size(kUserShort));
    for (Json::ArrayIndex i = 0; i < n; ++i) {
        const Json::Value &el = v[i];
        if (!el.isObject())
            return 0;
        bool keeps, given;
        std::string text;
        if (!userKeepsPasswords(el, keeps) || !userNewPassword(el, kUserLong, given, text))
            return 0;
        // The text the user has now is no change (the empty text a read
        // shows for a user without a password, sent back).
        const std::string stored = userStoredText(m_users.at(i), kUserLong);
        changing[i] = given && !userSameBytes(userAsStored(text, kUserLong.width), stored);
        effective[i] = changing[i] ? userAsStored(text, kUserLong.width) : stored;
        bool changes = changing[i];
        // The web client's short passwords are the device's own: never written.
        if (m_readClient != kClientOwnShortPasswords)
            for (size_t k = 0; k < std::size(kUserShort); ++k) {
                const size_t at = size_t(i) * std::size(kUserShort) + k;
                bool shortSet;
                if (!userNewPassword(el, kUserShort[k], shortSet, shortTexts[at]))
                    return 0;
                shortGiven[at] = shortSet;
                changes = changes || (shortSet && !userSameBytes(userAsStored(shortTexts[at], kUserShort[k].width),
                                                                 userStoredText(m_users.at(i), kUserShort[k])));
            }
        if (keeps && changes)
            return 0;
    }
    const Json::Value &first = v[0u];
    if (const Json::Value *check = ydjson::present(first, "needCheckPswSame"); check && !check->isNull()) {
        for (Json::ArrayIndex i = 0; i < n; ++i)
            for (Json::ArrayIndex j = 0; changing[i] && j < n; ++j)
                if (j != i && userSameBytes(effective[i], effective[j]))
                    return kSamePassword;
    }
    if (const Json::Value *cur = ydjson::present(first, "CheckCurPsw"); cur && !cur->isNull()) {
        std::string text;
        if (!ydjson::to_string(*cur, text))
            return 0;
        if (!userSameBytes(text, parampage::loginPassword(context)))
            return kWrongCurrentPassword;
    }

    std::vector<uint8_t> users = m_users.bytes();
    for (Json::ArrayIndex i = 0; i < n; ++i) {
        const Json::Value &el = v[i];
        uint8_t *rec = users.data() + size_t(i) * kUserSize;
        if (!write(kUserCommon, el, rec, kUserSize))
            return 0;
        for (size_t k = 0; k < std::size(kUserShort); ++k) {
            const size_t at = size_t(i) * std::size(kUserShort) + k;
            if (shortGiven[at])
                userPutText(rec, kUserShort[k], shortTexts[at]);
        }
        if (changing[i])
            userPutText(rec, kUserLong, effective[i]);
        if (i == 0)
            continue;
        if (!write(kUserRights, el, rec, kUserSize))
            return 0;
        int64_t rtsp = 0;
        if (!convert(ydjson::present(el, "UserRtsp"), Conv::Integer, rtsp) || !inFieldRange("UserRtsp", rtsp, 0, 1))
            return 0;
        rec[kUserRtspByte] = uint8_t((rec[kUserRtspByte] & ~kUserRtspBit) | (rtsp ? kUserRtspBit : 0));
    }
    m_users.bytes() = users;
    // The SDK walks the array by the first record's size word.
    m_users.stampSizes(kUserSize);
    return sendUsers();
}

int32_t SysParamUSer::sendUsers()
{
    // The SDK sends the head at its own size word, which the device wrote:
    // it goes at the size this page keeps.
    const int32_t headSize = kHeaderSize;
    std::memcpy(m_header.data(), &headSize, 4);
    return parampage::sendCache(sessionHandle(), kParamType, m_users, m_header.data());
}

int32_t SysParamUSer::setExtra(std::string data)
{
    // {"CheckCurPsw": the password the session was opened with, "Password":
    // the new one}: the administrator's password is not changed on the
    // strength of an open session alone.
    Json::Value v;
    std::string current, password;
    if (!ydjson::parse_object(data, v) || !ydjson::to_string(ydjson::at(v, "CheckCurPsw"), current) ||
        !ydjson::to_string(ydjson::at(v, "Password"), password))
        return 0;
    if (!userSameBytes(current, parampage::loginPassword(context)))
        return kWrongCurrentPassword;
    if (read(false, -1) == kErr || m_users.empty())
        return 0;
    uint8_t *admin = m_users.at(0);
    for (const UserPassword &p : kUserShort)
        userPutText(admin, p, password);
    userPutText(admin, kUserLong, password);
    m_users.stampSizes(kUserSize);
    return sendUsers();
}
