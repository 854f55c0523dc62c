#pragma once
// The device parameter pages by message id, and the query and set entries
// through which the maker's-SDK wrapper reaches them.
//
// A request names its page by "message" and its operation by "type":
// queries 1000 (current settings), 1200 (defaults), 900 (with the request's
// "data" text), 1100, 1300, 300 to 554 and 0 to 254 (per index); sets 2000,
// 800, 801 and 0 to 254 (per index). Result codes of both entries:
//   0 done (a query's reply is in the buffer with a NUL after it),
//  -1 the page failed ("err"), a type that the page does not answer, or a
//     set without a read of the same device (and index) before it,
//  -3 the request is not a JSON object (or "message", "type" or "data" is
//     of the wrong kind),
//  -4 no device context,
//  -6 an empty reply, or one that does not fit the buffer with its NUL,
// -11 no page under "message",
// -18 the device refused for lack of rights ("no_right", set result 2).

#include "cparambase.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

using ParamPageId = int32_t;

enum ParamOpType : int32_t {
    ParamQueryCurrent = 1000,
    ParamQueryDefault = 1200,
    ParamQueryWithData = 900,
    ParamQueryTemporary = 1100,
    ParamQueryExtra = 1300,
    ParamQueryTypeFirst = 300,
    ParamQueryTypeLast = 554,
    ParamIndexFirst = 0,
    ParamIndexLast = 254,
    ParamSet = 2000,
    ParamSetExtra = 800,
    ParamSetExtra2 = 801,
};

// What a page's set relies on.
enum class SetRule : uint8_t {
    // The set writes into the records of the page's last read: it runs only
    // when that read was of the same device and succeeded (a per-index set:
    // the last read was of its index; a whole set: the last whole read,
    // whatever per-index reads came after it: those of the same device
    // refresh the records they name, those of another leave them alone);
    // otherwise it fails (-1) and sends nothing.
    AfterRead,
    // The set carries all it sends (commands, JSON texts).
    Free,
};

// The table the page families fill: one line per page,
//   t.add<AlarmIO>(AlarmIO::kMessageId);
//   t.add<Defaultparam>(Defaultparam::kMessageId, SetRule::Free);
class ParamPageTable {
public:
    virtual ~ParamPageTable() = default;
    virtual void add(ParamPageId id, std::unique_ptr<CParamBase> page, SetRule rule) = 0;
    template <class Page>
    void add(ParamPageId id, SetRule rule = SetRule::AfterRead)
    {
        add(id, std::unique_ptr<CParamBase>(new Page), rule);
    }
};

// The pages of each family, registered from its own file
// (src/param/pages_<family>.cpp).
void registerAlarmIoPages(ParamPageTable &table);     // I/O and exception alarms
void registerLivePages(ParamPageTable &table);        // live, channel, image, motion, PIR, blind
void registerSchedulePages(ParamPageTable &table);    // schedules, linkage, capture, deterrence, IP channels
void registerAnalyticsPages(ParamPageTable &table);   // detection, perimeter, counting, intelligence
void registerEncodePages(ParamPageTable &table);      // encode, video, recording, maintenance
void registerNetworkPages(ParamPageTable &table);     // network, services, IP filter, mail, cloud, JSON
void registerSystemPages(ParamPageTable &table);      // system information and parameters, FTP, platforms

class ParamPageRegistry {
public:
    static ParamPageRegistry &instance();

    // Creates every page once; later calls return at once.
    void ensure();
    // Adds a page under `id`; an id already taken keeps its page (false).
    bool insert(ParamPageId id, std::unique_ptr<CParamBase> page, SetRule rule = SetRule::Free);

    // The page of `id` with the lock its calls are serialised by, or null.
    struct Slot {
        std::unique_ptr<CParamBase> page;
        std::unique_ptr<std::mutex> lock;
        SetRule rule = SetRule::Free;
        // The last read that succeeded: its device context and its type
        // (-1 none, 0..254 per index, else a whole-page read); and the
        // device of the whole read that stands (none after a failed one).
        // Under `lock`.
        void *readContext = nullptr;
        uint64_t readSerial = 0;
        int32_t readType = -1;
        void *wholeContext = nullptr;
        uint64_t wholeSerial = 0;
    };
    Slot *find(ParamPageId id);
    // Every registered id, in order.
    std::vector<ParamPageId> ids() const;

private:
    ParamPageRegistry() = default;
    std::mutex m_fillLock;
    std::atomic<bool> m_filled{false};
    // Changed only under m_fillLock; read without it once m_filled is set,
    // or by the tests' inserts before any request.
    std::map<ParamPageId, Slot> m_pages;
};

// `context` is the maker's-SDK wrapper's device context (or null).
int param_query(void *context, const char *request, char *buffer, int size);
int param_set(void *context, const char *header, const char *data);
struct temporary_param_request;
// The temporary query: -4 without a context, else 0 whatever the device
// answered; the answer is what the SDK wrote into the request's reply buffer.
int param_query_temp(void *context, const temporary_param_request *request);
void param_registry_ensure();
// Makes the maker's-SDK wrapper send its parameter requests here.
void param_install();
