#pragma once
// Base of every device parameter page. A page reads the records of one
// settings page of a device of the maker's SDK and answers them as JSON
// text, or writes JSON values into the records of its last read and sends
// them back. One page object serves every device; the entries store the
// device context of the call in progress in `context` before each call.

#include <json/json.h>

#include <cstdint>
#include <string>

class CParamBase {
public:
    CParamBase() = default;
    CParamBase(const CParamBase &) = delete;
    CParamBase &operator=(const CParamBase &) = delete;
    virtual ~CParamBase();

    // Query operations answer text; "err" and "no_right" are markers the
    // entries turn into result codes. The base answers "err".
    virtual std::string queryWithData(std::string data);   // type 900
    virtual std::string query(bool defaults);              // 1000, 1200 (defaults)
    virtual std::string queryExtra();                      // 1300
    virtual std::string queryIndex(int32_t index);         // 0 to 254
    virtual std::string queryType(int32_t type);           // 300 to 554
    virtual std::string queryTemporary();                  // 1100
    // Set operations answer 1 done, 2 no right, anything else failed. The
    // base changes nothing and reports failure, so that a set type a page
    // does not answer is never taken for done.
    virtual int32_t set(std::string data);                 // 2000
    virtual int32_t setIndex(int32_t index, std::string data); // 0 to 254
    virtual int32_t setExtra(std::string data);            // 800
    virtual int32_t setExtra2(std::string data);           // 801

    // The device context of the call in progress (not owned).
    void *context = nullptr;
    // Scratch of a reply being built.
    Json::Value json;

    static const char kErr[];
    static const char kNoRight[];

protected:
    // The network SDK session of `context`; 0 while the device is not logged in.
    uint64_t sessionHandle() const;
    // The compact JSON text of a reply, ended by a line feed.
    static std::string replyText(const Json::Value &v);
};
