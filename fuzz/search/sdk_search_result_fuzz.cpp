// Whatever an SDK search reports, reading it into a found-device record must
// not crash, overflow a conversion or read past the text.
#include "lan_search_result.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DEV_INFO_S record;
    (void)yd_discovery::readSdkSearchResult(QByteArray(reinterpret_cast<const char *>(data), int(size)), &record);
    return 0;
}
