#pragma once
// The switch alarm rows in table TSwitchAlarmEvent of the alarm database
// (connection "Alarm"). Every job runs on that connection's worker thread;
// the blocking ones wait for it, the posted one returns at once.

#include "switchalarmevent.h"

#include <QObject>

#include <functional>

class DeviceIteminfo;
class ydDataBase;

// The rows of one switch, by its device id, as they go to the table.
struct SwitchAlarmRows {
    qint64 deviceId = 0;
    SwitchAlarmEventList rows;
};

class ydSwitchAlarmEventTable : public QObject {
    Q_OBJECT
public:
    using DeviceLookup = std::function<DeviceIteminfo *(qint64 id)>;

    explicit ydSwitchAlarmEventTable(QObject *parent = nullptr) : QObject(parent) {}

    // Adds the Status column to a table made without it; the kinds of the
    // rows already there are read back from their event texts.
    static bool upgradeTable();
    // Every stored row, grouped by its switch (found through `find`; rows of
    // devices that are gone are dropped), each switch's rows in stored order.
    static QMap<DeviceIteminfo *, SwitchAlarmEventList> loadAlarmEvents(const DeviceLookup &find);
    // Rewrites the whole table with these rows, in one transaction: when any
    // step fails the table keeps its previous rows. Blocks.
    static bool addAlarmEvent(const QList<SwitchAlarmRows> &all);
    // Replaces the rows of the given switches only (an empty list deletes
    // them), in one transaction, as a queued job.
    static void postSwitchRows(const QList<SwitchAlarmRows> &changed);
    // The same, waiting until it has run (tests and shut-down).
    static bool writeSwitchRows(const QList<SwitchAlarmRows> &changed);

    // The job bodies, run on the connection.
    static bool ensureTable(ydDataBase *db);
    static bool replaceRows(ydDataBase *db, const QList<SwitchAlarmRows> &changed, bool wholeTable);
};
