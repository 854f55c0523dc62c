#pragma once
// The stream protocols of each channel: name and mask, and for the main and
// sub stream the type, transport, port and source path.

#include "parampage.h"

class ProManage : public parampage::RecordArrayPage {
public:
    static constexpr int32_t kMessageId = 589;
    static constexpr int32_t kParamType = 589;
    static constexpr int32_t kSize = 284;

    ProManage();
};
