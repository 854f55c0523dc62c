#pragma once
// The cached records of an array page: one fixed-size record per channel
// (or stream), as the device returned them on the page's last read, and the
// device they were read from. A set writes into them and sends them whole,
// and only to that device.

#include "paramrecord.h"

#include <array>
#include <cstring>
#include <vector>

namespace paramrec {

template <size_t N>
struct RecordArray {
    using Record = std::array<unsigned char, N>;
    std::vector<Record> records;
    const void *owner = nullptr; // the device context of the last good read

    static void append(const void *record, void *user)
    {
        Record r;
        std::memcpy(r.data(), record, N);
        static_cast<RecordArray *>(user)->records.push_back(r);
    }

    // Empties the cache and reads every record of `paramType` that `mask`
    // names: the current values through YdNetQueryParam, the defaults
    // through YdNetQueryDefaultParam. Answers the SDK's result; the cache
    // belongs to `context` only after a good one (a default read knows no
    // "no right": only 0 fails it).
    int read(const void *context, uint64_t session, int32_t paramType, const ChannelMask &mask, bool defaults)
    {
        records.clear();
        owner = nullptr;
        ParamRequest r{};
        r.ParamType = paramType;
        r.Input = &mask;
        r.ElementSize = int64_t(N);
        r.ElementCallback = &RecordArray::append;
        r.User = this;
        const int result = defaults ? YdNetQueryDefaultParam(session, &r, YDNET_DEFAULT_PARAM_CODE)
                                    : YdNetQueryParam(session, &r);
        // A failed read keeps what the device delivered before it failed,
        // for the one page that answers it; none belongs to a device.
        if (result != 0 && !(result == 2 && !defaults))
            owner = context;
        return result;
    }

    // Whether a set of `elements` JSON elements may write into the cache
    // for `context`: only records read from that device, and no element
    // without a record.
    bool writableFor(const void *context, size_t elements) const
    {
        return owner && owner == context && elements <= records.size();
    }

    // Forces every record's size word and sends the whole cache as an
    // array set; answers 1 done, 2 no right, 0 failed.
    int32_t send(uint64_t session, int32_t paramType)
    {
        for (Record &rec : records)
            put<int32_t>(rec.data(), 0, int32_t(N));
        ParamRequest r{};
        r.ParamType = paramType;
        r.Data = records.empty() ? nullptr : records.data();
        r.Count = int64_t(records.size());
        return setAnswer(YdNetSetParam(session, &r));
    }
};

// The one device-wide record of a page, read and sent in the single-record
// form: the record is its own input block, and the device's record comes
// back whole through the head callback.
template <size_t N>
struct SingleRecord {
    using Record = std::array<unsigned char, N>;
    Record record{};
    const void *owner = nullptr;
    bool delivered = false;

    static void copy(const void *from, void *user)
    {
        auto *self = static_cast<SingleRecord *>(user);
        std::memcpy(self->record.data(), from, N);
        self->delivered = true;
    }

    // Zeroes the record, sets its size word and reads it (current values
    // whatever the request asked). The record belongs to `context` only when
    // the read succeeded and the device sent it.
    int read(const void *context, uint64_t session, int32_t paramType)
    {
        record.fill(0);
        put<int32_t>(record.data(), 0, int32_t(N));
        owner = nullptr;
        delivered = false;
        const Record input = record;
        ParamRequest r{};
        r.ParamType = paramType;
        r.Input = input.data();
        r.HeadSize = int64_t(N);
        r.HeadCallback = &SingleRecord::copy;
        r.User = this;
        const int result = YdNetQueryParam(session, &r);
        if (result != 0 && result != 2 && delivered)
            owner = context;
        return result;
    }

    bool writableFor(const void *context) const { return owner && owner == context; }

    // Sends the record as the set's input block; answers as setAnswer.
    int32_t send(uint64_t session, int32_t paramType) const
    {
        return sendRecord(session, paramType, record.data());
    }
};

// A page's reply text: compact JSON ended by a line feed.
std::string compactText(const Json::Value &v);

// The answer of a failed read: "no_right" for 2 of a current-values read,
// "err" for 0; empty for a read that succeeded.
inline std::string readFailure(int result, bool defaults)
{
    if (result == 2 && !defaults)
        return "no_right";
    if (result == 0)
        return "err";
    return std::string();
}

} // namespace paramrec
