#pragma once
// What the parameter pages have in common beyond the codec: the cache of the
// records of a page's last read, the query and set calls of the network SDK
// with their answers, the login-record fields of the device context, and
// `RecordArrayPage`, the ordinary page (an array of per-channel records read
// in the callback form and written back whole).

#include "cparambase.h"
#include "paramcodec.h"
#include "paramshared.h"
#include "ydnet_param.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace parampage {

// ---- the device context ----------------------------------------------------------

// Fields of the device context's login record; 0 (empty) without a context.
struct DeviceFields {
    uint64_t session = 0;       // sessionHandle
    int deviceKind = 0;         // bits 40..43 of the device type: 3 NVR, 4 IPC, 7 switch, else DVR
    uint8_t alarmOutCount = 0;  // "AlarmOutNum"
    uint8_t analogChannelCount = 0; // "AnalogChNum"
    uint8_t uiType = 0;         // "UiType"
    uint32_t userKey = 0;       // "UserKey"
    uint32_t abilityFlags = 0;  // bit 4: mobile stream in the extended record
    uint8_t tvSystem = 0;       // video standard
};
constexpr int kDeviceKindIpc = 4;
DeviceFields deviceFields(const void *context);
// The password the context's session was opened with.
std::string loginPassword(const void *context);
// Which device context this is, also when a new one took a freed one's
// address (0 without a context).
uint64_t contextSerial(const void *context);

// ---- the cache of a read -----------------------------------------------------------

// Records of one size, in the order the device delivered them.
class RecordCache {
public:
    explicit RecordCache(size_t recordSize) : m_size(recordSize) {}
    size_t recordSize() const { return m_size; }
    size_t count() const { return m_bytes.size() / m_size; }
    bool empty() const { return m_bytes.empty(); }
    void clear() { m_bytes.clear(); }
    uint8_t *at(size_t i) { return m_bytes.data() + i * m_size; }
    const uint8_t *at(size_t i) const { return m_bytes.data() + i * m_size; }
    uint8_t *data() { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    // Appends a copy of `m_size` bytes of `record`.
    void append(const void *record);
    // Stores `sizeWord` in the leading int32 of every record.
    void stampSizes(int32_t sizeWord);
    // The element callback of a query: `user` is the RecordCache.
    static void onElement(const void *record, void *user);
    // The records, back to back (a set writes into a copy of the cache and
    // takes it over only when every element was written).
    std::vector<uint8_t> &bytes() { return m_bytes; }
    const std::vector<uint8_t> &bytes() const { return m_bytes; }

private:
    size_t m_size;
    std::vector<uint8_t> m_bytes;
};

// ---- calls of the network SDK -----------------------------------------------------------

// Most records a device delivers for one page: a device has at most 256
// channels; more elements are dropped, never stored.
constexpr size_t kMaxElements = 256;

// A query in the callback form. `elements` (if any) gets every delivered
// record; `head` (if any) the head record of `headSize` bytes. Current values
// (`defaults` false) call YdNetQueryParam, defaults YdNetQueryDefaultParam
// with 217. Returns the SDK's result.
struct CallbackQuery {
    int32_t paramType = 0;
    int32_t subType = 0;
    const void *input = nullptr;    // null: no input block
    RecordCache *elements = nullptr;
    void *head = nullptr;
    size_t headSize = 0;
};
int queryCallback(uint64_t session, bool defaults, const CallbackQuery &q);

// The buffer form: `record` of `size` bytes, its size word set by the caller;
// YdNetQueryParamEx or YdNetQueryDefaultParamEx. Returns the SDK's result.
int queryBuffer(uint64_t session, bool defaults, int32_t paramType, void *record, int32_t size,
                const void *input = nullptr);
// The array form: `count` records of `recordSize` bytes at `records`.
int queryArray(uint64_t session, bool defaults, int32_t paramType, void *records, int32_t recordSize, int32_t count);

// Per-index read: the record of channel `index` alone (the mask of that
// channel as Input) into `record` of `size` bytes, zeroed first; a device
// that delivers no record leaves it zeroed. Returns the SDK's result; an
// index outside 0..254 asks nothing and returns 0.
int queryChannel(uint64_t session, bool defaults, int32_t paramType, int32_t index, void *record, size_t size);
// Per-index set: the record's size word and its channel word (offset 4,
// paramshared::channelWord) are stamped and it goes out as an array of one.
// Answers as setAnswer; an index outside 0..254 sends nothing (0).
int32_t sendChannel(uint64_t session, int32_t paramType, int32_t index, void *record, size_t size);

// The answer of a query's SDK result: "" when the records came, else the
// marker text. 2 is "no_right" only where the page reports it (as a rule the
// current-values callback query); elsewhere it counts as success.
enum class NoRight : uint8_t { Reported, Success };
std::string queryAnswer(int sdkResult, NoRight noRight);
// The common rule: current values report no right, defaults do not.
inline std::string queryAnswer(int sdkResult, bool defaults)
{
    return queryAnswer(sdkResult, defaults ? NoRight::Success : NoRight::Reported);
}

// Array set: Data = `records`, Count = `count`, `input` beside them (null:
// none). Answers 1 done, 2 no right, 0 failed; nothing is sent for 0 records.
int32_t sendArray(uint64_t session, int32_t paramType, void *records, int64_t count, const void *input = nullptr);
int32_t sendCache(uint64_t session, int32_t paramType, RecordCache &cache, const void *input = nullptr);
// Single-record set: the record as Input. The SDK sends as many bytes as
// the size word says: the second form stamps `size` into it first, the
// first relies on the caller having done so.
int32_t sendSingle(uint64_t session, int32_t paramType, const void *record);
int32_t sendSingle(uint64_t session, int32_t paramType, void *record, size_t size);
// 1 done, 2 no right, 0 failed, from the SDK's result.
int32_t setAnswer(int sdkResult);

// The data text of a set: false for "null" and for a text that does not parse.
bool parseSetData(const std::string &data, Json::Value &out);

// ---- the ordinary page -----------------------------------------------------------------

// A page of per-channel records under one ParamType (another on cameras,
// when `ipcParamType` is not 0), one table per record. Query (1000, 1200):
// callback form with the all-channels mask; the reply is an array of one
// object per record with "ch". Set (2000): element j of the JSON array is
// written into cached record j, every record's size word is stamped, and the
// whole cache is sent. A set fails (0) and sends nothing when the text is
// "null" or does not parse, the root is not an array, the array holds more
// elements than the cache, the cache is empty, or an element does not write.
class RecordArrayPage : public CParamBase {
public:
    struct Layout {
        int32_t paramType = 0;
        int32_t ipcParamType = 0;      // 0: the same on every kind of device
        size_t recordSize = 0;
        paramcodec::Table table;
        bool defaultsReadCurrent = false; // 1200 reads the current values too
        bool renderChannel = true;        // "ch" = the record's index
    };
    explicit RecordArrayPage(const Layout &layout);

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

protected:
    // The ParamType for the device of `context`.
    int32_t paramType() const;
    // Counts of the fields declared countFrom(Limit0/Limit1), at a render or a write.
    virtual paramcodec::Limits renderLimits() { return {}; }
    virtual paramcodec::Limits writeLimits() { return {}; }
    // Keys beyond the table; false from writeMore fails the set.
    virtual void renderMore(size_t /*index*/, const uint8_t * /*record*/, Json::Value & /*obj*/) {}
    virtual bool writeMore(size_t /*index*/, const Json::Value & /*element*/, uint8_t * /*record*/) { return true; }
    // False for a delivered record the page cannot render (a count or size
    // it cannot trust): the read then answers "err" and leaves no cache.
    virtual bool recordSound(const uint8_t * /*record*/) { return true; }
    // The reply of the cached records as query() renders them ("err" when a
    // record is not sound), for reads of the cache under another request.
    std::string renderCache();

    const Layout m_layout;
    RecordCache m_cache;
};

} // namespace parampage
