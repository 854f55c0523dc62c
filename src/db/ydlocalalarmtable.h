#pragma once
// Per channel and day, which kinds of local recordings and pictures exist:
// one table per month ("TLocalAlarm<yyyyMM>"), one 32-byte flag set per day.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <array>

// One day value: bytes 0-15 pictures (types 0-127), 16-31 recordings.
struct localflag {
    std::array<quint8, 32> bytes{};
    static localflag fromBlob(const QByteArray &blob);
    QByteArray toBlob() const;
    // set 0 pictures, 1 recordings
    void setBit(int set, int type);
    bool testBit(int set, int type) const;
    quint64 word(int index) const;
    void setWord(int index, quint64 value);
    bool operator==(const localflag &o) const { return bytes == o.bytes; }
};
Q_DECLARE_METATYPE(localflag)
Q_DECLARE_METATYPE(QList<localflag>)

class YdLocalAlarmTable : public QObject {
    Q_OBJECT
public:
    // Record types of the marks.
    enum : int { ManualType = 40, ScheduledType = 41 };

    explicit YdLocalAlarmTable(QObject *parent = nullptr);

    void markDay(const QDate &date, qint64 channelId, int type, int set);
    void beginRecordMark(const QDate &date, qint64 channelId, int type);
    void endRecordMark(qint64 channelId, int type);
    // mask: bit t of word 0 for types 0-63, of word 1 for 64-127.
    void clearChannelDayMarks(const QDate &date, const QList<qint64> &channelIds, std::array<quint64, 2> mask, int set);
    void clearDayMarks(const QDate &date, int type);
    void queryMonth(const QDate &date, qint64 channelId, QObject *receiver);

    static QString tableName(const QDate &date);

private:
    struct OpenMark {
        QDate date;
        int type;
    };
    QMap<qint64, OpenMark> &marksOf(int type);
    QMap<qint64, OpenMark> m_manual, m_scheduled, m_alarm;
};
