#pragma once
// The device log page: searches the log a device keeps itself, for a time
// range, a main type and a sub type given in the request's "data" text
// ("year1" ... "second1", "year2" ... "second2", "MainType", "SubType"),
// and answers {"logArr": [entries]}, "suc" when the device found nothing,
// or "err" for a data text that is not a JSON object and for a failed search.

#include "cparambase.h"
#include "ydnet_param.h"

#include <cstdint>
#include <string>
#include <vector>

class Devlog : public CParamBase {
public:
    static constexpr int32_t kMessageId = 160608;
    // Entries are read as this many bytes: shorter ones as if padded with
    // zeros, longer ones cut.
    static constexpr int32_t kEntrySize = 64;
    // Every entry answers more than 90 bytes of JSON, so no caller's reply
    // buffer (4 MiB at the most) holds the answer of more entries than this.
    static constexpr int32_t kMaxEntries = 1 << 16;

    std::string queryWithData(std::string data) override;

    // The search record of a data object; false when a value is not a number.
    static bool fillQuery(const Json::Value &data, LogQuery &out);
    // One entry as the answer holds it.
    static Json::Value entryJson(const unsigned char *entry, int32_t size);
    // "suc" without entries, "err" for more than kMaxEntries, else the
    // answer text of `count` entries of `size` bytes.
    static std::string answer(const char *entries, int32_t count, int32_t size);

private:
    static void onLog(const char *data, int32_t flag, void *user);

    bool m_delivered = false; // the device sent a batch, perhaps of no entries
    bool m_spoiled = false;   // the device sent a block that cannot be entries
    int32_t m_count = 0;
    int32_t m_size = 0;
    std::vector<char> m_entries;
    LogQuery m_query{};
};
