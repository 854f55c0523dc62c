/*
 * Searches a device's recordings by month or by day and hands each result to the caller as a JSON
 * text, with a null text as the end of the list. A session fills a query with itself as user
 * pointer, starts it asynchronously and receives the answer in static callbacks, which may run
 * before the start call returns. Day results are first cached per channel with an index hashed
 * from their content, then sent row by row. Each row carries the number of a record copy in a
 * table shared by all sessions; the C functions at the end read, share and release these copies,
 * which outlive the search that made them.
 */
#include "search_record.h"
#include "session_helpers.h"

#include <set>
#include <cstdlib>
#include <cstring>
#include "ydjson.h"

namespace ydw {

// ---- helpers ------------------------------------------------------------------

uint32_t murmur3_32(const void *data, size_t length, uint32_t seed)
{
    // This is the 32-bit MurmurHash3: whole blocks of four bytes are mixed in first, then the
    // remaining one to three bytes, then the length. It spreads values well but is no
    // cryptographic hash, and different contents can share a value.
    const auto *p = static_cast<const unsigned char *>(data);
    const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
    uint32_t h = seed;
    const size_t blocks = length / 4;
    auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    for (size_t i = 0; i < blocks; ++i) {
        uint32_t k;
        // Copied instead of read through a cast pointer, because the data need not be aligned to
        // four bytes. The bytes are taken in the machine's own order.
        std::memcpy(&k, p + i * 4, 4);
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
        h = rotl(h, 13);
        h = h * 5 + 0xe6546b64;
    }
    const unsigned char *tail = p + blocks * 4;
    uint32_t k = 0;
    // The cases collect the rest from the back and fall through to one common mixing step. With 7
    // bytes there is one block, and bytes 6, 5 and 4 are joined into k; with a multiple of four, h
    // stays as it is.
    switch (length & 3) {
    case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
    }
    // A single zero byte as the tail leaves h unchanged, so only the length mixed in here tells
    // such data from the same data without that byte. The steps after it spread each input bit
    // over the whole result.
    h ^= uint32_t(length);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

sdk_date_time read_date_time(const std::string &text)
{
    int v[6] = {0, 0, 0, 0, 0, 0};
    // Fields the text does not supply keep their 0: "2024-05-01" becomes midnight of that day.
    // Ranges are not checked.
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    sdk_date_time t{};
    t.year = uint16_t(v[0]);
    t.month = uint8_t(v[1]);
    t.day = uint8_t(v[2]);
    t.hour = uint8_t(v[3]);
    t.minute = uint8_t(v[4]);
    t.second = uint8_t(v[5]);
    return t;
}

// February is worked out by the leap year rule: 2024 and 2000 give 29, 1900 gives 28. The 0 in its
// table place is therefore never returned. A month outside 1 to 12 gives 31 and does not index the
// table.
int last_day_of_month(int year, int month)
{
    static const int days[] = {31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    if (month < 1 || month > 12)
        return 31;
    return days[month - 1];
}

// Channel n is bit n % 32 of word n / 32, so eight words cover channels 0 to 255. "1 33" sets bit
// 1 of word 0 and bit 1 of word 1.
void month_channel_bits(const std::string &text, uint32_t bits[8])
{
    std::memset(bits, 0, 8 * sizeof(uint32_t));
    if (text.empty() || text == "all") {
        std::memset(bits, 0xff, 8 * sizeof(uint32_t));
        return;
    }
    size_t from = 0;
    while (true) {
        const size_t sp = text.find(' ', from);
        const std::string piece = text.substr(from, sp == std::string::npos ? std::string::npos : sp - from);
        const int n = std::atoi(piece.c_str());
        // The range check also guards the array: 256 would be word 8, one past the end. Such a
        // number is skipped and the others still count.
        if (n >= 0 && n <= 255)
            bits[n / 32] |= 1u << (n % 32);
        if (sp == std::string::npos)
            break;
        from = sp + 1;
    }
}

namespace {

// The seed enters every index, so changing it gives each record a different index.
constexpr uint32_t kIndexSeed = uint32_t('Y') | uint32_t('D') << 8 | uint32_t('F') << 16 | uint32_t('m') << 24;

std::string date_text(const sdk_date_time &t)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// Record copies handed out by number in "rsp". A copy lives until every
// holder of its row has released it, or the device logs out or is
// destroyed: a row can be downloaded as often as the operator likes, also
// after its search ended and after other searches of the same channel (each
// search hands out copies of its own). A holder that passes a row on to
// another holder (a backup task) shares the copy first.
//
// Bounds: a device report can name any number of recordings, so one result
// list gives at most `max_records_per_list` rows, and a device keeps at most
// `max_copies_per_device` copies; past that its oldest copy goes (its row is
// then refused for download by file, and the program stays bounded).
struct record_copy {
    // Used only as a key to find the copies of one device; it is never dereferenced here.
    const void *device;
    int holders;
    // A format-3 row's block holds no address of its JSON text (the SDK's
    // text is valid only during the result callback): the copy keeps the
    // text itself, and a download points the SDK at that.
    std::vector<unsigned char> block;
    std::string text;
};
std::mutex g_copyLock; // alone; never held with a cache entry's lock
// Both tables change together under the lock: each number in g_copies also stands in the set of
// its device, and nowhere else.
std::map<uint64_t, record_copy> g_copies;
std::map<const void *, std::set<uint64_t>> g_deviceCopies; // numbers in age order
// Starts at 1, so 0 is never the number of a copy. Numbers only grow, which makes the smallest in
// a device's set its oldest.
uint64_t g_nextCopy = 1;
record_copy_limits g_limits;

// The caller must hold g_copyLock; the mutex is not recursive, so it cannot be taken again here.
// The device's set is looked up through the entry, so the entry itself is erased last.
void forget_copy(std::map<uint64_t, record_copy>::iterator it)
{
    auto d = g_deviceCopies.find(it->second.device);
    if (d != g_deviceCopies.end()) {
        d->second.erase(it->first);
        // An empty set is removed too, so that devices without copies do not pile up in the table.
        if (d->second.empty())
            g_deviceCopies.erase(d);
    }
    g_copies.erase(it);
}

uint64_t keep_copy(const void *device, std::vector<unsigned char> block, std::string text)
{
    std::lock_guard<std::mutex> g(g_copyLock);
    std::set<uint64_t> &mine = g_deviceCopies[device];
    // Makes room before the insertion, whether or not the oldest copies still have holders. With a
    // limit of 3 and the copies 4, 5 and 6, number 4 goes and 7 comes in. With a limit of 0 the
    // loop ends at the empty set, and the new copy is still kept.
    while (!mine.empty() && mine.size() >= g_limits.max_copies_per_device) {
        g_copies.erase(*mine.begin());
        mine.erase(mine.begin());
    }
    const uint64_t n = g_nextCopy++;
    g_copies.emplace(n, record_copy{device, 1, std::move(block), std::move(text)});
    mine.insert(n);
    return n;
}

} // namespace

// Returns the former limits so that the caller can put them back. A lower limit removes nothing at
// once; it takes effect for a device when its next copy is kept.
record_copy_limits set_record_copy_limits(const record_copy_limits &limits)
{
    std::lock_guard<std::mutex> g(g_copyLock);
    const record_copy_limits before = g_limits;
    g_limits = limits;
    return before;
}

namespace {

size_t records_per_list_limit()
{
    std::lock_guard<std::mutex> g(g_copyLock);
    return g_limits.max_records_per_list;
}

} // namespace

// Drops the device's copies whatever their holder counts. A holder that releases its number
// afterwards gets false, which is harmless.
void release_record_copies(const void *device)
{
    std::lock_guard<std::mutex> g(g_copyLock);
    auto d = g_deviceCopies.find(device);
    if (d == g_deviceCopies.end())
        return;
    for (uint64_t n : d->second)
        g_copies.erase(n);
    g_deviceCopies.erase(d);
}

namespace {

// An unknown or missing text keeps the `current` code, where the preview's function falls back to
// the main stream. The zero channel has no code here.
int stream_code(const std::string &text, int current)
{
    if (text == "main stream") return 0;
    if (text == "sub stream") return 1;
    if (text == "mobile stream") return 2;
    if (text == "fourth stream") return 6;
    return current;
}

uint32_t json_uint(const Json::Value &v)
{
    return ydjson::int_or<unsigned>(v, 0u);
}

} // namespace

// ---- session -------------------------------------------------------------------

search_record::search_record(wrapper_device_context *ctx) : base_instance(ctx, "search_record")
{
    // Taken from the context once. stop() sets it to 0 after a search, so each search gets a
    // session of its own, as open_search does.
    if (ctx)
        login_handle = ctx->connection.handle;
}

search_record::~search_record()
{
    stop();
}

// Entries are made on first use. The table lock covers only that step; the content of an entry has
// its own lock, which the caller takes. A channel outside 0 to 255 gives null, so callers must
// test the result.
record_cache_entry *search_record::cache_entry(int ch)
{
    if (ch < 0 || ch > 255)
        return nullptr;
    std::lock_guard<std::mutex> g(m_cacheTableLock);
    if (!m_cache[size_t(ch)])
        m_cache[size_t(ch)].reset(new record_cache_entry);
    return m_cache[size_t(ch)].get();
}

// A non-null `month` callback selects the month search, otherwise the day search runs. The
// callback of the other kind is set to null, and the result handlers and stop() rely on that to
// know which search is open.
int search_record::start(const char *json, sdk_search_callback month, sdk_search_callback day, void *userPtr, bool newSearch)
{
    stop();
    Json::Value v;
    if (!parse_object(json, v)) {
        print_message("[%s] call <search_record start> error:yd_parse_json_error\n", device_log_name.c_str());
        return -3;
    }
    const Json::Value &st = v["stream type"];
    stream = stream_code(ydjson::string_or(st), stream);
    const uint32_t recordType = json_uint(v["record type"]);
    const uint32_t count = json_uint(v["count"]);
    const uint32_t fusion = json_uint(v["fusion type"]);

    if (month) {
        const Json::Value &tv = v["time"];
        if (!tv.isString()) {
            print_message("[%s] call <search_record start> error:yd_parse_json_error\n", device_log_name.c_str());
            return -3;
        }
        short year = 0;
        signed char mon = 0;
        // "2024-02" gives year 2024 and month 2, and whatever follows the month is ignored. Parts
        // that cannot be read stay 0.
        std::sscanf(tv.asCString(), "%hd-%hhd", &year, &mon);
        month_cb = month;
        day_cb = nullptr;
        user = userPtr;
        YdNetMonthQuery q;
        std::memset(&q, 0, sizeof q);
        const Json::Value &chv = v["channel"];
        // One channel by its number, or a text of numbers ("all" or empty:
        // every channel).
        const uint32_t number = ydjson::int_or<uint32_t>(chv, 256u);
        // The fallback 256 lies outside the channel range, so a value that is no usable number
        // takes the text path. Channel 40 sets bit 8 of word 1.
        if (chv.isIntegral() && !chv.isBool() && number <= 255) {
            std::memset(q.channelBits, 0, sizeof q.channelBits);
            q.channelBits[number / 32] |= 1u << (number % 32);
        } else {
            month_channel_bits(ydjson::string_or(chv), q.channelBits);
        }
        q.recordType = recordType;
        q.stream = uint8_t(stream);
        q.begin.year = uint16_t(year);
        q.begin.month = uint8_t(mon);
        q.begin.day = 1;
        // The end starts as a copy of the first day at 00:00:00 and is moved to the last second of
        // the month: 2024-02 runs to 2024-02-29 23:59:59.
        q.end = q.begin;
        q.end.day = uint8_t(last_day_of_month(year, mon));
        q.end.hour = 23;
        q.end.minute = 59;
        q.end.second = 59;
        q.user = this;
        q.result = &search_record::on_month_result;
        q.noAuthority = &search_record::on_no_authority;
        running = 1; // results may arrive before the query call returns
        query_handle = YdNetAsyncQueryRecordFileByMonthV1(login_handle, &q);
    } else {
        const Json::Value &bv = v["begin time"];
        const Json::Value &ev = v["end time"];
        if (!bv.isString() || !ev.isString()) {
            print_message("[%s] call <search_record start> error:yd_parse_json_error\n", device_log_name.c_str());
            return -3;
        }
        day_cb = day;
        month_cb = nullptr;
        user = userPtr;
        YdNetDayQuery q;
        std::memset(&q, 0, sizeof q);
        channel = int32_t(json_uint(v["channel"]));
        q.channel = uint32_t(channel);
        q.recordType = recordType;
        const Json::Value &ex = v["record type ex"];
        if (ex.isArray())
            for (Json::ArrayIndex i = 0; i < 4 && i < ex.size(); ++i)
                q.recordTypeEx[i] = json_uint(ex[i]);
        if (v.isMember("record type arr")) {
            // The query holds only a pointer to this text, so it is kept in a member; a local
            // string would be gone at the end of this block, before the query is sent.
            record_type_list = write_compact(v["record type arr"]);
            q.recordTypeArr = record_type_list.c_str();
        }
        q.stream = uint8_t(stream);
        // The smart tab sends the switch as the number 1, other callers as true.
        const bool smart = ydjson::flag_or(ydjson::at(v, "enable_smart_search"));
        const Json::Value &region = v["smart_region"];
        if (smart && region.isArray()) {
            q.smartSearch = 1;
            for (Json::ArrayIndex i = 0; i < 18 && i < region.size(); ++i)
                q.smartRegion[i] = json_uint(region[i]);
        }
        q.begin = read_date_time(ydjson::text_or(bv));
        q.end = read_date_time(ydjson::text_or(ev));
        q.count = count;
        // Format 1 is for a search without a count on a device without the new search; a count or
        // the new search gives format 2, and fusion type 1 overrides both with format 3. With
        // count 0, no new search and fusion 1 the record size is 84 and the request value is 5.
        int format = (count != 0 || newSearch) ? 2 : 1;
        if (fusion == 1)
            format = 3;
        result_size = format == 1 ? 56 : format == 2 ? 76 : 84;
        q.resultRequest = uint32_t(format + 2);
        q.result = &search_record::on_day_result;
        q.user = this;
        q.noAuthority = &search_record::on_no_authority;
        // Rows of an earlier search of this channel go before the new query is sent. The entry's
        // lock is released by then, because the result callback takes it as well and may already
        // run during the query call.
        if (record_cache_entry *e = cache_entry(channel)) {
            std::lock_guard<std::mutex> g(e->lock);
            e->clear_records();
        }
        running = 1; // results may arrive before the query call returns
        query_handle = YdNetAsyncQueryRecordFileByDayV1(login_handle, &q);
    }
    // A refused query takes the flag down again, so a later stop() finds nothing to do.
    running = query_handle != 0;
    print_message(month ? "[%s ch:%d] call <search_record_month start> result:%s\n"
                        : "[%s ch:%d] call <search_record_day start> result:%s\n",
                  device_log_name.c_str(), channel, query_handle ? "success" : "fail");
    return query_handle ? 0 : -1;
}

int search_record::stop()
{
    if (!running && !query_handle)
        return 0;
    // The flag goes down before the SDK is told to stop, so a result callback still at work sees
    // it before its next row and ends its loop.
    running = 0;
    if (login_handle && query_handle)
        YdNetAsyncQueryRecordFileStopV1(login_handle, query_handle);
    // Read before the callbacks are cleared, since only they tell which kind of search the message
    // below is about.
    const bool wasMonth = month_cb != nullptr;
    login_handle = 0;
    query_handle = 0;
    month_cb = nullptr;
    day_cb = nullptr;
    user = nullptr;
    stream = 0;
    print_message(wasMonth ? "[%s ch:%d] call <search_record_month stop> result:success\n"
                           : "[%s ch:%d] call <search_record_day stop> result:success\n",
                  device_log_name.c_str(), channel);
    return 0;
}

void search_record::on_month_result(const void *records, int count, void *self)
{
    auto *s = static_cast<search_record *>(self);
    sdk_search_callback cb = s->month_cb;
    if (!s->running || !cb)
        return;
    if (records && count > 0) {
        const auto *p = static_cast<const unsigned char *>(records);
        uint32_t size;
        // The first four bytes of the first record give the size the SDK uses, and the records are
        // walked with that step, so records longer than the fields read here cause no shift.
        std::memcpy(&size, p, 4);
        for (int i = 0; i < count && s->running; ++i) {
            unsigned char rec[12] = {0};
            // Copied into a zeroed buffer of fixed size: a longer record is cut and a shorter one
            // is filled with zeros, so reading byte 7, the day, stays inside the buffer.
            std::memcpy(rec, p + size_t(i) * size, std::min<size_t>(size, sizeof rec));
            Json::Value v;
            v["day"] = int(rec[7]);
            cb(write_styled(v).c_str(), s->user);
        }
    }
    // The null text ends the list, also when there were no records, so the caller need not wait
    // for rows that do not come.
    cb(nullptr, s->user);
}

// Stores the records of one list under the entry's lock, each in a slot of `normalised` bytes
// whatever size the SDK used, together with its own text and index. Old rows are cleared first.
// False means that nothing can be delivered: the channel is out of range or memory ran out.
bool search_record::cache_list(int ch, const void *records, int count, size_t normalised)
{
    record_cache_entry *e = cache_entry(ch);
    if (!e)
        return false;
    std::lock_guard<std::mutex> g(e->lock);
    e->clear_records();
    const auto *p = static_cast<const unsigned char *>(records);
    uint32_t size;
    std::memcpy(&size, p, 4);
    try {
        e->copies.assign(size_t(count) * normalised, 0);
        // The texts get their full number at once: the copies below point into these strings, and
        // a vector that grew later could move them.
        e->texts.assign(size_t(count), std::string());
    } catch (const std::bad_alloc &) {
        return false;
    }
    e->record_size = normalised;
    std::vector<unsigned char> block(normalised + 64 + 8, 0);
    for (int i = 0; i < count; ++i) {
        unsigned char *copy = &e->copies[size_t(i) * normalised];
        const unsigned char *src = p + size_t(i) * size;
        std::memcpy(copy, src, std::min<size_t>(size, normalised));
        const uint32_t n = uint32_t(normalised);
        // The leading size field is set to the stored size, so that the size the SDK used does not
        // change the index of a record.
        std::memcpy(copy, &n, 4);
        if (normalised == 84) {
            const char *text = nullptr;
            // Only a record of the full 84 bytes has the text pointer in its last eight; reading
            // it from a shorter one would run into the next record. The text is copied, and the
            // stored record then points to that copy, because the SDK's own text is valid only
            // during the callback.
            if (size == 84)
                std::memcpy(&text, src + 76, sizeof text);
            if (text)
                e->texts[size_t(i)] = text;
            const char *own = text ? e->texts[size_t(i)].c_str() : nullptr;
            std::memcpy(copy + 76, &own, sizeof own);
        }
        // The index is taken over the content: the text pointer of format 3
        // is left out, so that equal records get equal indexes.
        std::memset(block.data(), 0, block.size());
        std::memcpy(block.data(), copy, normalised);
        if (normalised == 84)
            std::memset(block.data() + 76, 0, 8);
        const int32_t chv = ch;
        // The channel is hashed along with the record, so the same content on two channels is not
        // hashed from equal data. For a 76-byte record the block has 148 bytes: the record, 64
        // zeros, the channel at byte 140 and four more zeros.
        std::memcpy(block.data() + normalised + 64, &chv, 4);
        const uint32_t index = murmur3_32(block.data(), block.size(), kIndexSeed);
        e->by_index.emplace(index, size_t(i));
        // Kept in record order, so that deliver_day finds the index of row i at position i.
        e->indexes.push_back(index);
    }
    e->count = count;
    return true;
}

// Caches the list, then builds one JSON text and one record copy per row. It returns without a row
// when the list is empty, the channel has no cache entry or the caching fails; on_day_result sends
// the end mark in these cases too.
void search_record::deliver_day(const void *records, int count)
{
    sdk_search_callback cb = day_cb;
    record_cache_entry *e = cache_entry(channel);
    if (!records || count <= 0 || !e)
        return;
    const size_t limit = records_per_list_limit();
    if (size_t(count) > limit) {
        print_message("[%s ch:%d] search_record: the device reported %d recordings, %zu are kept\n",
                      device_log_name.c_str(), channel, count, limit);
        // Cut before caching, so the cache and the rows sent out hold the same records. With a
        // limit of 1000, a report of 1500 gives the first 1000.
        count = int(limit);
    }
    if (!cache_list(channel, records, count, result_size))
        return;
    const auto *p = static_cast<const unsigned char *>(records);
    uint32_t size;
    std::memcpy(&size, p, 4);
    // start() chose the size from the format, and here the format is found again from the size: 56
    // is 1, 76 is 2 and 84 is 3.
    const int format = result_size == 56 ? 1 : result_size == 76 ? 2 : 3;
    for (int i = 0; i < count && running; ++i) {
        std::vector<unsigned char> rec(result_size, 0);
        {
            // The lock covers only the copying of one record. It must not be held during the
            // caller's callback below, which may take long or come back into this code.
            std::lock_guard<std::mutex> g(e->lock);
            std::memcpy(rec.data(), &e->copies[size_t(i) * result_size], result_size);
        }
        YdNetRecordFormat3 r;
        // The format 3 structure serves for all formats. Zeroed first, it keeps 0 in the fields a
        // shorter record does not have; those are added to the row only from format 2 on.
        std::memset(&r, 0, sizeof r);
        std::memcpy(&r, rec.data(), std::min(result_size, sizeof r));
        Json::Value m(Json::objectValue);
        m["index"] = e->indexes[size_t(i)];
        m["time"] = date_text(r.base.begin) + " - " + date_text(r.base.end);
        m["size"] = r.base.size;
        m["type"] = r.base.type;
        Json::Value nt(Json::arrayValue);
        if (format == 1) {
            // Format 1 has its type list in a layout of its own, so the bytes are read again
            // through that structure.
            YdNetRecordFormat1 f1;
            std::memcpy(&f1, rec.data(), 56);
            for (uint32_t t : f1.newType)
                nt.append(t);
        } else if (format == 2) {
            for (uint32_t t : r.base.newType)
                nt.append(t);
        } else {
            // Trailing zeros are left out but zeros in between stay: 5, 0, 7, 0 becomes [5, 0, 7].
            // When all four are 0, one 0 remains, so the list is never empty.
            int last = 0;
            for (int k = 0; k < 4; ++k)
                if (r.base.newType[k])
                    last = k;
            for (int k = 0; k <= last; ++k)
                nt.append(r.base.newType[k]);
        }
        m["New type"] = nt;
        if (format >= 2) {
            m["record id"] = r.base.recordId;
            m["disk event id"] = r.base.diskEventId;
            m["dst flag"] = int(r.base.dst);
            size_t n = 0;
            // The name may fill its field without a terminator, so the search for its end stops at
            // the field size.
            while (n < sizeof r.base.typeName && r.base.typeName[n])
                ++n;
            m["new str record type"] = std::string(r.base.typeName, n);
            m["lock"] = r.base.lock != 0;
        }
        std::string text;
        if (format == 3) {
            {
                std::lock_guard<std::mutex> g(e->lock);
                text = e->texts[size_t(i)];
            }
            Json::Value doc;
            // The record's text is optional: if it is empty, is no JSON object or has no such
            // array, the row simply goes out without this field.
            if (!text.empty() && parse_object(text.c_str(), doc) && doc["record_type_arr"].isArray())
                m["record type arr"] = doc["record_type_arr"];
        }
        m["union flag"] = format;
        // The copy goes out by number, never by address.
        std::vector<unsigned char> block(8 + result_size, 0);
        const int32_t head[2] = {channel, stream};
        std::memcpy(block.data(), head, 8);
        std::memcpy(block.data() + 8, p + size_t(i) * size, std::min<size_t>(size, result_size));
        if (format == 3)
            std::memset(block.data() + 8 + 76, 0, 8); // the SDK's text goes with the callback
        // Each row gets a copy of its own with one holder, the receiver of the row, who gives it
        // back by this number. The text is moved into the copy, so it must not be used after this
        // line.
        m["rsp"] = Json::UInt64(keep_copy(context, std::move(block), std::move(text)));
        cb(write_styled(m).c_str(), user);
    }
}

void search_record::on_day_result(const void *records, int count, void *self)
{
    auto *s = static_cast<search_record *>(self);
    sdk_search_callback cb = s->day_cb;
    if (!s->running || !cb)
        return;
    s->deliver_day(records, count);
    // Sent after the last row, and also when deliver_day sent none, so the caller gets an end for
    // an empty or failed list as well.
    cb(nullptr, s->user);
}

void search_record::on_no_authority(const char *text, void *self)
{
    auto *s = static_cast<search_record *>(self);
    // The SDK's text only has to be there; the caller gets the fixed status and not this text. An
    // empty text counts as no refusal.
    if (!s->running || !text || !*text)
        return;
    // The refusal is the device's whole answer: no rows follow it, so the
    // search ends here, as a search whose rows have all come does. Without
    // that end the caller would wait for its own time-out to learn why.
    const std::string msg = status_json("no authority");
    // start() leaves at most one of the two callbacks set, so the status and the end mark go out
    // once, to the kind of search that is open.
    if (sdk_search_callback cb = s->day_cb) {
        cb(msg.c_str(), s->user);
        cb(nullptr, s->user);
    }
    if (sdk_search_callback cb = s->month_cb) {
        cb(msg.c_str(), s->user);
        cb(nullptr, s->user);
    }
}

} // namespace ydw

using namespace ydw;

namespace {
void *open_search(void *context, const char *json, sdk_search_callback cb, void *user, bool month)
{
    if (!context)
        return nullptr;
    auto *c = static_cast<wrapper_device_context *>(context);
    auto *s = new search_record(c);
    bool newSearch = false;
    if (!month) {
        // Whether the device knows the new search comes from one of two places: for login kinds 1
        // and 2 from a flag of the connection, otherwise from bit 7 of the 32-bit word at byte 500
        // of the device information. A word of 0x80 means yes, 0x7f means no. A month search does
        // not need it.
        const int lk = c->connection.login_kind;
        if (lk == 1 || lk == 2) {
            newSearch = c->connection.new_rec_detail;
        } else {
            std::lock_guard<std::mutex> g(c->connection.info_lock);
            uint32_t bits;
            std::memcpy(&bits, &c->connection.device_info[500], 4);
            newSearch = (bits >> 7) & 1;
        }
    }
    return keep_if_started(c, s, s->start(json, month ? cb : nullptr, month ? nullptr : cb, user, newSearch));
}
} // namespace

extern "C" {

void *wrapper_search_record_by_day(void *context, const char *json, sdk_search_callback callback, void *user)
{
    return open_search(context, json, callback, user, false);
}

void *wrapper_search_record_by_month(void *context, const char *json, sdk_search_callback callback, void *user)
{
    return open_search(context, json, callback, user, true);
}

// Reads a copy without using it up: the holder count stays the same, so a row can be read again. A
// null `out` only asks for the length.
bool wrapper_take_record_copy(uint64_t number, void *out, size_t size, size_t *length)
{
    std::lock_guard<std::mutex> g(g_copyLock);
    auto it = g_copies.find(number);
    if (it == g_copies.end())
        return false;
    const std::vector<unsigned char> &block = it->second.block;
    // This is the full length even if `size` is smaller, so the caller can see that the data was
    // cut: with a copy of 92 bytes and room for 50, 50 are written and 92 is reported.
    if (length)
        *length = block.size();
    if (out)
        std::memcpy(out, block.data(), std::min(size, block.size()));
    return true;
}

} // extern "C"

namespace ydw {

// True means that the copy exists, not that it has a text; for rows without one the result is an
// empty string. The caller gets a string of its own, which stays valid after the copy is released.
bool take_record_text(uint64_t number, std::string &text)
{
    std::lock_guard<std::mutex> g(g_copyLock);
    auto it = g_copies.find(number);
    if (it == g_copies.end())
        return false;
    text = it->second.text;
    return true;
}

} // namespace ydw

extern "C" {

// Adds a holder, and each successful call needs one release of its own. On false the copy is
// already gone, and the row must not be passed on as if it could still be downloaded.
bool wrapper_share_record_copy(uint64_t number)
{
    std::lock_guard<std::mutex> g(g_copyLock);
    auto it = g_copies.find(number);
    if (it == g_copies.end())
        return false;
    ++it->second.holders;
    return true;
}

bool wrapper_release_record_copy(uint64_t number)
{
    std::lock_guard<std::mutex> g(g_copyLock);
    auto it = g_copies.find(number);
    if (it == g_copies.end())
        return false;
    // A new copy has one holder; shared once it has two, so the first release keeps it and the
    // second removes it. The lock is already held here, as forget_copy requires.
    if (--it->second.holders <= 0)
        forget_copy(it);
    return true;
}

// Counts the copies of all devices together, each one once however many holders it has.
size_t wrapper_record_copy_count(void)
{
    std::lock_guard<std::mutex> g(g_copyLock);
    return g_copies.size();
}

} // extern "C"
