#pragma once
// The e-mail account used with cloud storage (ParamType 564, 240 bytes); its SSL switch sits before its e-mail switch. Defaults are answered with the current values.

#include "singlerecordpage.h"

class NormalCloStoEm : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 564;
    NormalCloStoEm();
};
