// Whatever an SDK search reports, reading it into a found-device record must
// not crash, overflow a conversion or read past the text, and every channel
// count it keeps stays within the program's limit.
#include "lan_search_result.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DEV_INFO_S record;
    (void)yd_discovery::readSdkSearchResult(QByteArray(reinterpret_cast<const char *>(data), int(size)), &record);
    for (qint32 n : {record.channelNumber, record.analogChannelNumber, record.sysChannelNumber})
        if (n < 0 || n > yd_discovery::kMaxReportedChannels)
            std::abort();
    return 0;
}
