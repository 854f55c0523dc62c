#pragma once
// The local file search request: one fixed-size plain record that travels by
// value through queued signals, so each search carries its own filter.

#include <QMetaType>
#include <QtGlobal>
#include <cstddef>
#include <cstring>

struct YdFileSearch {
    static constexpr int kMaxIds = 2048;
    quint32 searchMode;  // 0: files of the listed channels; 1: files of channels not listed
    quint32 fileType;    // 0 all, 1 manual, 2 downloads, 3 alarm, 4 alarm kinds (pictures)
    quint32 fileKind;    // 0 pictures, 1 recordings
    quint32 idCount;     // valid entries of channelIds; more than kMaxIds reads as kMaxIds
    quint64 endTime;     // packed device date-time
    quint64 startTime;   // packed device date-time
    quint64 channelIds[kMaxIds];
    quint64 alarmKinds[2] = {0, 0}; // bit n of the 128: alarm kind n; low word first

    // Senders clear the whole record before they fill it.
    void clear() { std::memset(static_cast<void *>(this), 0, sizeof(*this)); }
    int ids() const { return idCount > quint32(kMaxIds) ? kMaxIds : int(idCount); }
    bool kindSet(int n) const { return n >= 0 && n < 128 && (alarmKinds[n / 64] >> (n % 64)) & 1; }
    void setKind(int n)
    {
        if (n >= 0 && n < 128)
            alarmKinds[n / 64] |= quint64(1) << (n % 64);
    }
};
static_assert(sizeof(YdFileSearch) == 16432, "search record size");
static_assert(offsetof(YdFileSearch, endTime) == 16, "search record layout");
static_assert(offsetof(YdFileSearch, channelIds) == 32, "search record layout");
static_assert(offsetof(YdFileSearch, alarmKinds) == 16416, "search record layout");
Q_DECLARE_METATYPE(YdFileSearch)
