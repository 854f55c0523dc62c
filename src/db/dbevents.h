#pragma once
// Events that carry database results to the GUI side. The receiver owns the
// records a load created once the event arrived.

#include <QDate>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// Event type numbers of database results.
namespace DbEventType {
enum : int {
    Devices = 1030,
    Groups = 1031,
    GroupChannels = 1032,
    LocalRecordSchedule = 1046,
    LocalRecordSearch = 1047,
    LocalDayMarks = 1048,
    RelayBoxCommands = 1057,
};
}

// Status codes of a database result.
namespace DbStatus {
enum : int { Updated = 1, Deleted = 2, Loaded = 3, Inserted = 4, Other = 5 };
}

class QDataBaseEvent : public QEvent {
public:
    QDataBaseEvent(int type, int status, bool ok, QObject *user, QList<QObject *> items = {})
        : QEvent(QEvent::Type(type)), m_status(status), m_ok(ok), m_user(user), m_items(std::move(items)) {}
    QDataBaseEvent(int type, int status, bool ok, const QString &text, QObject *user)
        : QEvent(QEvent::Type(type)), m_status(status), m_ok(ok), m_text(text), m_user(user) {}

    int status() const { return m_status; }
    bool ok() const { return m_ok; }
    const QString &text() const { return m_text; }
    QObject *user() const { return m_user; }
    const QList<QObject *> &items() const { return m_items; }

private:
    int m_status;
    bool m_ok;
    QString m_text;
    QObject *m_user;
    QList<QObject *> m_items;
};

// Results of local record searches (1047) and day-mark months (1048).
class QLocalPbDataEvent : public QEvent {
public:
    QLocalPbDataEvent(int type, qint64 id, int value, QObject *user)
        : QEvent(QEvent::Type(type)), id(id), value(value), user(user) {}
    QLocalPbDataEvent(int type, qint64 id, const QDate &date, const QVariant &payload, QObject *user)
        : QEvent(QEvent::Type(type)), id(id), value(0), user(user), date(date), payload(payload) {}

    qint64 id;
    int value;
    QObject *user;
    QDate date;
    QVariant payload;
};

// Posts a job's result to `receiver` (nothing for a null receiver). With
// items the text is not used; without items a non-null text is carried.
void postDataBaseEvent(int type, int status, bool ok, QObject *receiver, const char *utf8Text = nullptr,
                       QList<QObject *> items = {});
