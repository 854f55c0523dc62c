#pragma once
// A page that keeps one device-wide settings record of one ParamType and
// answers it as one JSON object (no "ch"): the network, network-service,
// e-mail and cloud pages. Its field table names the record's keys; what
// differs from page to page is which SDK query reads the record and whether
// the defaults query has a call of its own. The record's size word is set
// again before it is sent, whatever word the device put in it.
//
// Query: the record is cleared (size word set) and read; "err" on result 0,
// "no_right" on result 2 of a current-values read (a refusal brings no
// bytes; the default queries pass 2 as done). Set: the data text "null", text that does not parse and a value
// of the wrong kind answer 0 with nothing sent; otherwise the keys go into
// the record of the last read, which is sent whole (single-record set form)
// and answers 1 done, 2 no right, 0 failed.

#include "cparambase.h"
#include "paramcodec.h"

#include <cstdint>
#include <string>
#include <vector>

class SingleRecordPage : public CParamBase {
public:
    // The call that reads the record.
    enum class Read {
        Buffer, // YdNetQueryParamEx / YdNetQueryDefaultParamEx: Data the record, Count its size
        Single, // YdNetQueryParam / YdNetQueryDefaultParam: the all-channels mask, HeadSize the size
    };
    // What a defaults query (1200) reads.
    enum class Defaults {
        Own,       // the default call of the read, with 217
        AsCurrent, // answered like 1000, with the current values
    };
    struct Layout {
        int32_t paramType;
        uint32_t size;
        Read read;
        Defaults defaults;
        paramcodec::Table table;
    };

    explicit SingleRecordPage(const Layout &layout);

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

    const std::vector<uint8_t> &record() const { return m_record; }

protected:
    // Adds what the table does not describe to a reply.
    virtual void renderMore(Json::Value &) {}
    // Writes what the table does not describe into `record` (a copy of the
    // page's record): 1 to send it, any other value is the set's answer
    // with nothing sent.
    virtual int32_t writeMore(const Json::Value &, std::vector<uint8_t> &) { return 1; }

    // Clears `record` to `size` bytes with its size word and reads it as
    // `form` asks: "" done, else "err" or "no_right".
    std::string readRecord(int32_t paramType, std::vector<uint8_t> &record, Read form, bool defaults);

    const Layout m_layout;
    std::vector<uint8_t> m_record;

private:
    static void onRecord(const void *record, void *user);
    std::vector<uint8_t> *m_filling = nullptr;
};
