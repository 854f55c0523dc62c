#pragma once
// Named recording strategies (a week of half-hour cells and of time spans,
// the stream, the file interval) and the channel bindings, with the two
// tables of the "Local" database that hold them.

#include "timespans.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class QSqlQuery;
class ydDataBase;

constexpr int kPlanDays = 7;
constexpr int kPlanCellsPerDay = 48;
constexpr int kPlanCells = kPlanDays * kPlanCellsPerDay;
// Bits of a grid cell.
constexpr quint8 kPlanNormalBit = 1;
constexpr quint8 kPlanAlarmBit = 2;

using PlanGrid = std::array<quint8, kPlanCells>;
// Day 0 (Sunday) to 6 (Saturday) -> that day's spans.
using DaySegments = QMap<int, QList<TimeSegment>>;

class YdLocalRecordStrategy : public QObject {
public:
    YdLocalRecordStrategy();
    ~YdLocalRecordStrategy() override;

    quint64 ID = 0;
    QString Name;
    int LocalRecordStreamType = 1; // 0 main stream, else sub stream
    int RecordType = 0;            // 0 by schedule, 1 on alarm
    int TemplateType = 0;
    int switchFileTime = 30; // minutes
    std::unique_ptr<PlanGrid> plan;
    DaySegments daySegments;
};

class YdLocalRecordPlan : public QObject {
public:
    using QObject::QObject;
    quint64 ChannelID = 0;
    quint64 StrategyID = ~quint64(0);
    bool IsChecked = false;
    bool IsStart = false;
};

// The text of one grid row: 48 numbers, each followed by ",".
QString planDayToText(const PlanGrid &grid, int day);
// A zero-filled grid with the rows of `texts` (day 0 first) read in; parts
// that are not numbers read as 0, missing cells stay 0, extra ones are ignored.
std::unique_ptr<PlanGrid> planTextsToGrid(const QStringList &texts);
// "hh:mm~hh:mm" joined by ","; spans whose start is not before their end are left out.
QString segmentsDayToText(const DaySegments &segments, int day);
// One entry for every index of `texts`; parts that do not parse are skipped.
DaySegments segmentsFromTexts(const QStringList &texts);

class YdLocalRecordStrategyTable : public QObject {
public:
    using QObject::QObject;
    // Blocking; sets the ID from the new row. True when the ID is non-zero.
    bool insertStrategy(YdLocalRecordStrategy *strategy);
    // Blocking; false only when the statement failed.
    bool updateStrategy(const YdLocalRecordStrategy *strategy);
    // Posted.
    void deleteStrategy(quint64 id);
    // Posted: appends one new strategy per row to `list` (the caller owns them).
    void loadStrategies(QList<YdLocalRecordStrategy *> *list);
    // Adds the seven day-span columns that an older table lacks.
    static void upgradeColumns(QSqlQuery &q);
};

// The bindings of one channel as the schedule table stores them.
struct LocalRecordBinding {
    quint64 strategyId = ~quint64(0);
    int checkState = 0; // 2: checked
    bool started = false;
};
using LocalRecordBindings = QMap<quint64, LocalRecordBinding>;

class YdLocalRecordScheduleTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Posted: appends one new plan per row, then posts the schedule-loaded
    // event to `receiver` (value false when the select failed).
    void loadSchedules(QList<YdLocalRecordPlan *> *list, QObject *receiver);
    // Blocking, in one transaction: the enabled and started flags of each channel.
    void updateFlags(const LocalRecordBindings &channels);
    // Inside a job on the "Local" thread. False when any statement failed.
    bool deleteSchedules(const QList<quint64> &channelIds, ydDataBase *db);
    bool insertSchedules(const LocalRecordBindings &channels, ydDataBase *db);
    // Blocking: the rows of `channelIds` replaced by `channels` in one
    // transaction; when any statement fails nothing of it is kept, so the
    // table never holds a half-saved set. Emits dbSaveNotify(0, ok).
    bool storeSchedules(const QList<quint64> &channelIds, const LocalRecordBindings &channels);

signals:
    void dbSaveNotify(int kind, bool ok);
};

// The start-up column upgrade of the strategy table, as a job of "Local".
bool upgradeLocalRecordStrategyTable();
