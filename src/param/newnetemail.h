#pragma once
// The alarm e-mail page of longer texts: as the e-mail page with 128-byte texts, a stream type and the receiver password switches (ParamType 813, 912 bytes).

#include "singlerecordpage.h"

class NewNetEmail : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 813;
    NewNetEmail();
};
