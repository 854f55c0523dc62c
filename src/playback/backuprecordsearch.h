#pragma once
// The record searches of the record backup page: the day search of the
// chosen channels over a date-time range, whose recordings become one row
// per channel (keyed by the channel's place among the searched ones) and
// mark the recorded days; and the month search behind the page's two date
// edits, which marks the days of the shown month that hold recordings.
//
// The two searches run side by side: a month search asked for while a day
// search runs leaves the day's sessions open, and each ends on its own
// sessions' ends, its results landing where they belong (rows and record
// days, or the marks of the edit that asked). A day search replaces every
// search before it; a month search replaces the month search before it.
//
// Every channel is searched on its own device, and the month search opens
// one session per device with that device's channels. Nothing is searched
// for a channel the user may not download from: the page exists to back
// recordings up. Each session travels to the device layer as a number; a
// session leaves the map when the search is stopped, and an answer whose
// session is not there (an earlier search's) is dropped and its record copy
// released. The device list may delete a device and its channels while a
// search on them is open: a session knows them only while they exist, so
// their answers are dropped, no row names a deleted channel, and stopping
// leaves the deleted device alone.

#include "ydcutbackuprecordwidget.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>

#include <bitset>
#include <memory>
#include <vector>

class DeviceIteminfo;
class ydChannelData;

class BackupRecordSearch : public QObject {
    Q_OBJECT
public:
    explicit BackupRecordSearch(QObject *parent = nullptr);
    ~BackupRecordSearch() override;

    // What the page's option panel gives.
    struct Options {
        // The chosen record types as a recorder numbers them, and as a
        // camera does.
        quint32 recordType = 4294967295u;
        quint32 cameraRecordType = 4294967295u;
        QJsonArray recordTypeEx;
        QJsonArray recordTypeArr;
        bool subStream = false;
    };
    void setOptions(const Options &o) { m_options = o; }
    // The channels checked on the page, in the page's order.
    void setChosenChannels(const QList<ydChannelData *> &channels) { m_chosen = channels; }
    // The range of the two date edits.
    void setRange(const QDateTime &begin, const QDateTime &end)
    {
        m_rangeBegin = begin;
        m_rangeEnd = end;
    }
    // The Persian calendar's month spans two months of the Gregorian one.
    void setPersianCalendar(bool on) { m_persian = on; }

    // ---- the searches ----
    // True when at least one session opened.
    bool searchRecFilesByDay();
    // A date edit's calendar shows the month of `date`; `fromStart` tells
    // which edit asked, so that its marks are the ones replaced.
    void searchRecFilesByMonth(const QDate &date, bool fromStart);
    // The page's time-out: the searches that run end with what has arrived.
    void searchTimeOut() { finishSearch(); }
    void finishSearch();

    // ---- what the searches leave ----
    int searchKind() const { return m_kind; }
    bool daySearchRunning() const { return m_dayRunning; }
    bool monthSearchRunning() const { return m_monthRunning; }
    int openSessions() const { return int(m_sessions.size()); }
    int monthSearchesStarted() const { return m_monthStarted; }
    const QMap<qint64, BackupChannelRecord> &rows() const { return m_rows; }
    const QMap<QDate, bool> &recordDays() const { return m_recordDays; }
    const QList<QDate> &monthMarks() const { return m_monthMarks; }
    QDateTime searchBegin() const { return m_searchBegin; }
    QDateTime searchEnd() const { return m_searchEnd; }
    bool noAuthority() const { return m_noAuthority; }
    // "CH1,CH3," and the refusal text, for the channels that refused.
    QString noAuthorityText() const;

    // A found recording cut to the searched range, its size scaled by the
    // share kept (truncated); false when nothing of it lies in the range.
    static bool clipToSearchWindow(QDateTime &begin, QDateTime &end, quint32 &size, const QDateTime &searchBegin,
                                   const QDateTime &searchEnd);
    // The colour of a found recording on the page's time line.
    static QColor segmentColour(quint32 type, const std::array<quint32, 4> &newTypes, const QString *typeNames,
                                bool altDeviceProfile);

signals:
    void BackupStartDialog();
    void BackupEndDialog();
    void searchButtonEnabled(bool on);
    // The day search ended: the rows to show in row order (none after a
    // refusal), the recorded days ascending and the earliest to select.
    void rowsReady(const QList<BackupChannelRecord> &rows);
    void recordDaysReady(const QList<QDate> &days);
    // The month search ended: the days to mark on the edit that asked.
    void monthMarksReady(const QList<QDate> &days, bool fromStart);

protected:
    void customEvent(QEvent *event) override;

private:
    struct Session;
    bool startDaySearch(ydChannelData *channel, int row);
    void startMonthSearch(DeviceIteminfo *device, const QString &channels, int pass, const QDate &date);
    void dayResult(Session *s, bool hasPayload, const QByteArray &payload);
    void monthResult(Session *s, bool hasPayload, const QByteArray &payload);
    void stopAllSearches();
    void stopSessions(bool day);
    int sessionCount(bool day) const;
    void finishDaySearch();
    void finishMonthSearch();
    void toast(int textId);

    struct Session {
        quintptr serial = 0;           // the user value the device layer hands back
        void *handle = nullptr;
        QPointer<DeviceIteminfo> device;
        QPointer<ydChannelData> channel;
        bool day = false;
        bool closed = false;
        qint64 row = 0;
        quint64 channelIndex = 0;
        QDate month;
        quint32 recordType = 0;
        QJsonArray recordTypeEx;
        QString recordTypeArr;
    };
    Options m_options;
    QList<ydChannelData *> m_chosen;
    QDateTime m_rangeBegin, m_rangeEnd;
    bool m_persian = false;

    std::vector<std::unique_ptr<Session>> m_sessions;
    int m_kind = 0;
    int m_monthStarted = 0;
    int m_monthFinished = 0;
    int m_dayFinished = 0;
    bool m_dayRunning = false;
    bool m_monthRunning = false;
    int m_subStreamSearched = 0;
    bool m_noAuthority = false;
    std::bitset<256> m_refused;
    bool m_monthFromStart = false;
    QList<QDate> m_monthMarks;
    QMap<qint64, BackupChannelRecord> m_rows;
    // The channel of each row, while it exists.
    QMap<qint64, QPointer<ydChannelData>> m_rowChannels;
    QMap<QDate, bool> m_recordDays;
    QDateTime m_searchBegin, m_searchEnd;
};

Q_DECLARE_METATYPE(BackupChannelRecord)
