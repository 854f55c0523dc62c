#pragma once
// Record search of the maker's SDK: the days with recordings of a month, and
// the recordings of a time range on one channel, reported record by record.

#include "wrapper_context.h"

#include "ydnet.h"

#include <map>
#include <memory>
#include <vector>

namespace ydw {

// Forgets every record copy that searches of `device` handed out in "rsp"
// (its logout or destruction).
void release_record_copies(const void *device);

// The JSON text of the format-3 row that record copy `number` holds (empty
// for the other formats); false for a number that names no copy.
bool take_record_text(uint64_t number, std::string &text);

// What device reports can make the wrapper keep: rows taken from one result
// list, and record copies kept for one device (the oldest goes first).
struct record_copy_limits {
    size_t max_records_per_list = 65536;
    size_t max_copies_per_device = 131072;
};
// Sets the limits (tests make them small); returns the ones before.
record_copy_limits set_record_copy_limits(const record_copy_limits &limits);

// 32-bit MurmurHash3 (x86 variant).
uint32_t murmur3_32(const void *data, size_t length, uint32_t seed);
// Reads "y-m-d h:m:s" like the C format "%d-%d-%d %d:%d:%d" (missing parts 0).
sdk_date_time read_date_time(const std::string &text);
// Last day of a month by the Gregorian rule (31 for months outside 1 to 12).
int last_day_of_month(int year, int month);
// Channel bitmap of a month search: empty or "all" sets every bit.
void month_channel_bits(const std::string &text, uint32_t bits[8]);

struct record_cache_entry {
    std::mutex lock;
    std::vector<unsigned char> copies;       // count x normalised size
    std::vector<std::string> texts;          // format 3: own copies of the JSON texts
    std::map<uint32_t, size_t> by_index;     // record_index -> copy number
    std::vector<uint32_t> indexes;           // index of copy i
    size_t record_size = 0;
    int count = 0;

    // Forgets the cached records (the caller holds `lock`); the record size stays.
    void clear_records()
    {
        copies.clear();
        texts.clear();
        by_index.clear();
        indexes.clear();
        count = 0;
    }
};

class search_record : public base_instance {
public:
    explicit search_record(wrapper_device_context *context);
    ~search_record() override;

    int start(const char *json, sdk_search_callback month, sdk_search_callback day, void *user, bool newSearch);
    int stop() override;

    // Wrapper callbacks given to the network SDK.
    static void on_month_result(const void *records, int count, void *self);
    static void on_day_result(const void *records, int count, void *self);
    static void on_no_authority(const char *text, void *self);

    // Takes a day result list into the channel's cache; false when refused.
    bool cache_list(int channel, const void *records, int count, size_t normalised);
    record_cache_entry *cache_entry(int channel);

    uint64_t login_handle = 0;
    uint64_t query_handle = 0;
    sdk_search_callback month_cb = nullptr;
    sdk_search_callback day_cb = nullptr;
    void *user = nullptr;
    int32_t channel = 0;
    int32_t stream = 0;
    size_t result_size = 56;
    std::string record_type_list;

private:
    void deliver_day(const void *records, int count);
    std::array<std::unique_ptr<record_cache_entry>, 256> m_cache;
    std::mutex m_cacheTableLock;
};

} // namespace ydw
