#pragma once
// The HTTPS switch page: type, switch and port (ParamType 822, 16 bytes);
// defaults are answered with the current values.

#include "singlerecordpage.h"

class SSL : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 822;
    SSL();
};
