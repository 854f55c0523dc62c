#pragma once
// What the alarm rows need of the rest of the program: names of devices and
// channels, the alarm log writer, device log texts, customer flags and the
// alarm list's refresh. The program installs its own at start-up; without
// one, names are empty and nothing is logged.

#include <QDateTime>
#include <QString>
#include <QVariantList>

class DeviceIteminfo;
class ydChannelData;

// One alarm-log insert, handed back by a row for the distributor's batched
// write.
struct AlarmLogStatement {
    QString sql;
    QVariantList values;
    bool isEmpty() const { return sql.isEmpty(); }
};

class AlarmEnv {
public:
    virtual ~AlarmEnv() = default;
    // Never null: the default environment when none is installed.
    static AlarmEnv *instance();
    // Installs `env` (not owned); null restores the default.
    static void install(AlarmEnv *env);

    virtual QString deviceName(const DeviceIteminfo *) const { return QString(); }
    // The channel item's display name in the channel tree.
    virtual QString channelDisplayName(const ydChannelData *) const { return QString(); }
    // Writes one alarm-log row of the device at once.
    virtual void writeDeviceAlarmLog(DeviceIteminfo *, int, const QDateTime &, const QString &) {}
    // The alarm-log insert of a channel alarm; empty for a kind without a log
    // type. `state`: 1 the alarm began, 0 it ended, else neither is told.
    virtual AlarmLogStatement alarmLogStatement(int, const ydChannelData *, const QDateTime &, int /*state*/)
    {
        return {};
    }
    // The text of a device-log operation code; empty beyond the list.
    virtual QString deviceLogOperationText(int) const { return QString(); }
    // Customer flag: kinds 34 and 35 pop up with their details and are not AI kinds.
    virtual bool aiPopupDetailsFlag() const { return false; }
    // Customer flag: new linkage records also e-mail when a device's connection is lost.
    virtual bool emailOnConnectionLost() const { return false; }
    // The alarm list re-filters its rows (a row's files changed).
    virtual void refreshAlarmRows() {}
};
