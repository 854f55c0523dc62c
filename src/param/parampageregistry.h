#pragma once
// The device parameter pages by message id, and the query and set entries
// through which the maker's-SDK wrapper reaches them.
//
// A request names its page by "message" and its operation by "type":
// queries 1000 (current settings), 1200 (defaults), 900 (with the request's
// "data" text), 1100, 1300, 300 to 554 and 0 to 254 (per index); sets 2000,
// 800, 801 and 0 to 254 (per index). Result codes of both entries:
//   0 done (a query's reply is in the buffer with a NUL after it),
//  -1 the page failed ("err"), or a type that nothing answers,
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

class ParamPageRegistry {
public:
    static ParamPageRegistry &instance();

    // Creates every page once; later calls return at once.
    void ensure();
    // Adds a page under `id`; an id already taken keeps its page (false).
    bool insert(ParamPageId id, std::unique_ptr<CParamBase> page);

    // The page of `id` with the lock its calls are serialised by, or null.
    struct Slot {
        std::unique_ptr<CParamBase> page;
        std::unique_ptr<std::mutex> lock;
    };
    Slot *find(ParamPageId id);

private:
    ParamPageRegistry() = default;
    std::mutex m_fillLock;
    std::atomic<bool> m_filled{false};
    // Changed only under m_fillLock; read without it once m_filled is set,
    // or by the tests' inserts before any request.
    std::map<ParamPageId, Slot> m_pages;
};

int param_query(void *context, const char *request, char *buffer, int size);
int param_set(void *context, const char *header, const char *data);
void param_registry_ensure();
// Makes the maker's-SDK wrapper send its parameter requests here.
void param_install();
