// Record search results of a device: the network SDK stand-in turns the
// device's month and day answers into its record lists, and the wrapper's
// search reads those lists (each record's size taken from the first record's
// own first four bytes) into its cache and the rows it reports. Whatever the
// answer, the reading stays inside the list and reports every row as JSON.
//
// Input: one byte, then the body. The byte's value modulo 4 picks the path:
// 0 month answer and 1 day answer (JSON, through the SDK's layout), 2 and 3
// a month or day list of records as the SDK hands them (the first four
// bytes give the record size, the list holds as many whole records as fit;
// a day list of 84-byte records carries the SDK's text pointers and is not
// made from raw bytes). Its value / 4 picks the record size the search asked
// for (56, 76, 84), its value / 12 the SDK's format (3, 4, 5).

#include "search_record.h"
#include "ydnet_messages.h"
#include "ydnet_wire.h"

#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void onRow(const char *text, void *)
{
    if (!text)
        return;
    Json::Value row;
    check(ydnet::parseJsonObject(text, row));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const bool once = [] {
        ydw::record_copy_limits limits;
        limits.max_records_per_list = 512;
        limits.max_copies_per_device = 1024;
        ydw::set_record_copy_limits(limits);
        return true;
    }();
    (void)once;
    const int mode = data[0] % 4;
    static const size_t kSizes[] = {56, 76, 84};
    const size_t asked = kSizes[(data[0] / 4) % 3];
    const int format = 3 + (data[0] / 12) % 3;
    const std::string body(reinterpret_cast<const char *>(data + 1), size - 1);

    ydw::search_record search(nullptr);
    search.running = 1;
    search.month_cb = &onRow;
    search.day_cb = &onRow;
    search.result_size = asked;

    if (mode < 2) {
        Json::Value v;
        if (!ydnet::parseJsonObject(body, v))
            return 0;
        if (mode == 0) {
            const std::vector<YdNetMonthRecord> recs = ydnet::monthRecords(v["days"]);
            ydw::search_record::on_month_result(recs.empty() ? nullptr : recs.data(), int(recs.size()), &search);
        } else {
            std::vector<std::string> texts;
            int n = 0;
            const std::vector<unsigned char> block = ydnet::dayRecordBlock(v["records"], format, texts, &n);
            check(block.size() == size_t(n) * (format == 3 ? 56 : format == 4 ? 76 : 84));
            ydw::search_record::on_day_result(n ? block.data() : nullptr, n, &search);
        }
    } else {
        if (body.size() < 4)
            return 0;
        uint32_t recordSize;
        std::memcpy(&recordSize, body.data(), 4);
        if (recordSize < 4 || recordSize > body.size() || (mode == 3 && recordSize == 84))
            return 0;
        const size_t count = body.size() / recordSize;
        // A list of exactly its records, so that reading past it is seen.
        std::unique_ptr<unsigned char[]> list(new unsigned char[count * recordSize]);
        std::memcpy(list.get(), body.data(), count * recordSize);
        if (mode == 2)
            ydw::search_record::on_month_result(list.get(), int(count), &search);
        else
            ydw::search_record::on_day_result(list.get(), int(count), &search);
    }
    return 0;
}
