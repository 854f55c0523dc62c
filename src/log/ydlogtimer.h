#pragma once
// The daily purge of the local logs: rows older than the keeping period of
// "gen/logkeepingtime" go at start-up and then every midnight.

#include <QDateTime>
#include <QObject>

class QTimer;

class YdLogTimer : public QObject {
    Q_OBJECT
public:
    explicit YdLogTimer(QObject *parent = nullptr);
    // The program's one log timer (the service locator creates it); the
    // purge arms it. Null until one was made.
    static YdLogTimer *current();
    QTimer *timer() const { return m_timer; }

public slots:
    void autoDelLogs();

private:
    QTimer *m_timer;
};

// Cut-off of a purge at `now` with the keeping setting `keeping` (0: 7 days,
// 1: 15 days, 2: 30 days, anything else 7 days): rows at or before it go.
// It is the first moment of that day in the zone of `now`.
QDateTime logPurgeCutoff(const QDateTime &now, int keeping);
// Milliseconds from `now` to the first moment of the next day (its midnight,
// or the moment summer time starts it), in whole seconds rounded up, at
// least one second.
qint64 msUntilNextMidnight(const QDateTime &now);
// Deletes the old rows of the three logs (without waiting) and arms the log
// timer for the next midnight.
void purgeOldLogs();
