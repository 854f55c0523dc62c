#pragma once
// What the table classes need of other subsystems, injected at start-up (and
// by tests). Every hook may be left empty; an empty hook does nothing.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

class YdLocalAlarmTable;
class ydDataBase;
struct YdChannelRecord;

struct DbHooks {
    // UI text by number (manufacturer names 567-570).
    std::function<QString(int)> languageText;
    // Manufacturer names of customer-brand login types (6, 7).
    QMap<int, QString> brandManufacturers;
    // Channel rights of every user for new channels, inside the caller's job.
    std::function<bool(ydDataBase *, const QList<YdChannelRecord *> &)> insertChannelRightsForAllUsers;
    // Deletes alarm-linkage rows of the IDs on the "Alarm" connection
    // (isChannel 0 device rows, 1 channel rows).
    std::function<void(const QList<qint64> &, int isChannel)> deleteAlarmConfigs;
    // Registers a channel in the alarm/manual recording list.
    std::function<void(quint64 channelId)> addAlarmOrManualChannel;
    // Reads the media begin and end of one of the program's own record files,
    // on the clock of the device that stamped its frames.
    std::function<bool(const QString &path, QDateTime *begin, QDateTime *end)> readRecordFileTimes;
    // Whether a path holds a record file of the program's own format.
    std::function<int(const QString &path)> recordFileVendor;
    // The program's day-mark table: the calendars read it, so a day whose
    // alarm files are all removed loses its alarm marks there.
    std::function<YdLocalAlarmTable *()> dayMarks;
    // Local time (tests move it).
    std::function<QDateTime()> now;

    static DbHooks &get();
    QDateTime currentTime() const { return now ? now() : QDateTime::currentDateTime(); }
};
