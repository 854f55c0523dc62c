#pragma once
// The IEEE 802.1X page: port authentication switch, EAPOL version, identity and password (ParamType 819, 104 bytes); defaults are answered with the current values.

#include "singlerecordpage.h"

class IEEEX : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 819;
    IEEEX();
};
