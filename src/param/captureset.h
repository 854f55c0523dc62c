#pragma once
// The snapshot settings of each channel: automatic and manual snapshots,
// the stream and resolution of alarm snapshots, intervals, file naming,
// photo size, and snapshots sent by e-mail or FTP; with the resolutions the
// channel's main and sub stream offer, read only.

#include "parampage.h"

class CaptureSet : public parampage::RecordArrayPage {
public:
    static constexpr int32_t kMessageId = 598;
    static constexpr int32_t kParamType = 598;
    static constexpr int32_t kSize = 344;

    CaptureSet();
};
