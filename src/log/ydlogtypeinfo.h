#pragma once
// The type choices the log page offers for the three local logs: per choice
// the stored type code and its text. Built once, on the GUI thread, in the
// language and customer build of the start-up.

#include "logenv.h"

#include <QDateTime>
#include <QObject>
#include <QPair>
#include <QStringList>

class YdLogTypeInfo : public QObject {
    Q_OBJECT
public:
    enum Kind { Alarm = 0, Operation = 1, System = 2 };
    using Entry = QPair<int, QString>;

    static YdLogTypeInfo *instance();
    // A catalogue for the given customer profile test (tests and instance()).
    explicit YdLogTypeInfo(const std::function<bool(int)> &profileFlag, QObject *parent = nullptr);

    QStringList logTypeTexts(int kind) const;
    // The codes of a kind's list, in list order.
    QList<int> logTypeCodes(int kind) const;
    // Starts the search of the kind's table with the code at `position`.
    void searchLocalLogs(const LogUser *user, const QList<LogChannel> &channels, int position,
                         const QDateTime &start, const QDateTime &end, int kind, QObject *receiver) const;

private:
    const QList<Entry> *listOf(int kind) const;
    QList<Entry> m_alarm, m_operation, m_system;
};
