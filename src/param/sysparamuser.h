#pragma once
// The device's user accounts with their rights (user 0 is the
// administrator). Passwords never leave the page in clear: a read shows
// masks and whether a password is set; a set changes a password where an
// element carries a text that is not the mask, and refuses an element whose
// "bChangedPsw" is 0 while it carries one (it cannot keep and change).
// The administrator's password (800, data {"CheckCurPsw": current,
// "Password": new}) changes only after the current one is given and matches
// the password the session was opened with.

#include "cparambase.h"
#include "parampage.h"

#include <array>

class SysParamUSer : public CParamBase {
public:
    static constexpr int32_t kMessageId = 505;
    static constexpr int32_t kParamType = 505;
    static constexpr int32_t kHeaderSize = 48;
    static constexpr int32_t kUserSize = 272;
    // The client kind that manages the short passwords itself.
    static constexpr int32_t kClientOwnShortPasswords = 165;
    // Set answers beyond 0, 1 and 2.
    static constexpr int32_t kSamePassword = 21;
    static constexpr int32_t kWrongCurrentPassword = 22;

    std::string queryWithData(std::string data) override; // 900
    std::string query(bool defaults) override;
    int32_t set(std::string data) override;
    int32_t setExtra(std::string data) override;            // 800

private:
    // `client`: the client kind a 900 read names ("nClient"), -1 for others.
    std::string read(bool defaults, int32_t client);
    int32_t sendUsers();

    std::array<uint8_t, kHeaderSize> m_header{};
    parampage::RecordCache m_users{kUserSize};
    // The device of the last good read (its context and the context's
    // serial, so that a new context at a freed address is another device).
    const void *m_readFor = nullptr;
    uint64_t m_readSerial = 0;
    // The client kind of that read: a set after it manages the short
    // passwords as that client does.
    int32_t m_readClient = -1;
    bool readForThisDevice() const;
};
