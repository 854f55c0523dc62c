#pragma once
// One log entry as the log page shows it, and the three stored kinds that add
// their numeric columns. Searches create them on the database thread and hand
// them to their receiver in a QlogEvent; the receiver owns and frees them.

#include <QEvent>
#include <QList>
#include <QObject>
#include <QString>

// Plain records, not QObjects: a search makes hundreds at a time on the
// database thread, and each QObject's private part, thread affinity and
// destruction cost more than the record's texts.
class YdLogBaseClass {
public:
    YdLogBaseClass() = default;
    YdLogBaseClass(const YdLogBaseClass &) = delete;
    YdLogBaseClass &operator=(const YdLogBaseClass &) = delete;
    virtual ~YdLogBaseClass() = default;

    QString userName;
    QString groupName;
    QString deviceName;
    QString channelName;
    QString happenTime;   // "yyyy-MM-dd hh:mm:ss" for local logs
    QString description;
    QString typeText;
    QString comment;
    bool recordFlag = false; // device logs: the device holds a recording
    QString detailText;      // device logs
};

class YdAlarmLog : public YdLogBaseClass {
public:
    qint64 userId = 0;
    qint64 groupId = 0;
    qint64 groupDeviceId = 0;
    qint64 groupChannelId = 0;
    quint32 content = 0;
    quint8 logType = 0;
    // Which identifier columns an insert writes: 1, 2, 4 or 5 (see the table).
    int columnSet = 0;
};

class YdSystemLog : public YdLogBaseClass {
public:
    qint64 userId = 0;
    quint32 content = 0;
    quint8 logType = 0;
};

class YdOperationLog : public YdLogBaseClass {
public:
    qint64 userId = -1;
    qint64 groupId = -1;
    qint64 groupDeviceId = -1; // never stored
    qint64 groupChannelId = -1;
    quint32 content = 0;
    quint8 logType = 0;
};

// The answer of a log search: the records pass to the receiver, the event
// owns only the list.
class QlogEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::Type(1040);
    QlogEvent(QEvent::Type type, QList<YdLogBaseClass *> list, QObject *receiver)
        : QEvent(type), logs(std::move(list)), receiver(receiver) {}
    QList<YdLogBaseClass *> logs;
    QObject *receiver;
    // A device search the device refused, did not answer or answered in
    // part (`logs` holds what did arrive), or a local search whose statement
    // failed (`logs` is empty).
    bool failed = false;
};
