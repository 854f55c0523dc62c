#pragma once
// The cloud storage upload page: keys, secrets, triggers, folder names and channels (ParamType 563, 496 bytes). Defaults are answered with the current values.

#include "singlerecordpage.h"

class NormalCloSto : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 563;
    NormalCloSto();
};
