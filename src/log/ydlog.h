#pragma once
// The one writer through which the program records what happened: operation
// entries (devices, groups, channels), system entries (log-in, log-out,
// screen lock, log search and backup, account changes) and alarm entries.
// Called on the GUI thread; the SQL runs on the "Alarm" connection's worker.

#include "logenv.h"
#include "logsql.h"

#include <QDateTime>
#include <QObject>

class DeviceIteminfo;
class ydChannelData;

// Main types and sub types of operation entries.
namespace OperationLogType {
enum Main { Device = 1, Group = 2, Channel = 3, RemoteConfig = 4, LiveView = 5, Ptz = 6, ImageSetting = 7,
            EventPlayback = 8, Playback = 9 };
enum Sub { Add = 0, Delete = 1, Modify = 2, Start = 3, Stop = 4, Operate = 5 };
} // namespace OperationLogType

namespace SystemLogType {
enum Type { Login = 1, Logout = 2, LockScreen = 3, UnlockScreen = 4, LogSearch = 5, LogBackup = 6, AccountChange = 7 };
}

class YdLog : public QObject {
    Q_OBJECT
public:
    // The writer; null once the program has destroyed it at exit.
    static YdLog *instance();

    void writeChannelLog(const LogChannel &channel, int mainType, int subType);
    void writeChannelLog(const ydChannelData *channel, int mainType, int subType);
    void writeDeviceLog(const DeviceIteminfo *device, int mainType, int subType);
    void writeGroupLog(const LogGroup &group, int mainType, int subType);
    void writeSystemLog(int type, const QString &text);
    static void writeDeviceAlarmLog(const DeviceIteminfo *device, int code, const QDateTime &time,
                                    const QString &text);
    static void writeDeviceAlarmLog(qint64 groupId, int code, const QDateTime &time, const QString &text);
    // The insert of a channel alarm, for the caller to batch; empty for an
    // alarm kind that is not logged.
    // `state`: 1 the alarm began, 0 it ended (the row says which), else a
    // momentary alarm's row.
    LogStatement buildAlarmLog(int alarmKind, const LogChannel &channel, const QDateTime &time, int state = -1);
    // The alarm log code of an alarm kind, 0 when the kind is not logged.
    static int alarmLogCode(int alarmKind);

    void logDeviceAdd(const DeviceIteminfo *d) { writeDeviceLog(d, OperationLogType::Device, OperationLogType::Add); }
    void logDeviceDelete(const DeviceIteminfo *d) { writeDeviceLog(d, OperationLogType::Device, OperationLogType::Delete); }
    void logDeviceModify(const DeviceIteminfo *d) { writeDeviceLog(d, OperationLogType::Device, OperationLogType::Modify); }
    void logRemoteConfig(const DeviceIteminfo *d) { writeDeviceLog(d, OperationLogType::RemoteConfig, OperationLogType::Operate); }
    void logGroupAdd(const LogGroup &g) { writeGroupLog(g, OperationLogType::Group, OperationLogType::Add); }
    void logGroupDelete(const LogGroup &g) { writeGroupLog(g, OperationLogType::Group, OperationLogType::Delete); }
    void logGroupModify(const LogGroup &g) { writeGroupLog(g, OperationLogType::Group, OperationLogType::Modify); }
    void logChannelAdd(const LogChannel &c) { writeChannelLog(c, OperationLogType::Channel, OperationLogType::Add); }
    void logChannelDelete(const LogChannel &c) { writeChannelLog(c, OperationLogType::Channel, OperationLogType::Delete); }
    void logChannelModify(const LogChannel &c) { writeChannelLog(c, OperationLogType::Channel, OperationLogType::Modify); }
    void logPreviewStart(const LogChannel &c) { writeChannelLog(c, OperationLogType::LiveView, OperationLogType::Start); }
    void logPreviewStop(const LogChannel &c) { writeChannelLog(c, OperationLogType::LiveView, OperationLogType::Stop); }
    void logPtzControl(const LogChannel &c) { writeChannelLog(c, OperationLogType::Ptz, OperationLogType::Operate); }
    void logImageSetting(const LogChannel &c) { writeChannelLog(c, OperationLogType::ImageSetting, OperationLogType::Operate); }
    void logEventPlaybackStart(const LogChannel &c) { writeChannelLog(c, OperationLogType::EventPlayback, OperationLogType::Start); }
    void logEventPlaybackStop(const LogChannel &c) { writeChannelLog(c, OperationLogType::EventPlayback, OperationLogType::Stop); }
    void logPlaybackStart(const LogChannel &c) { writeChannelLog(c, OperationLogType::Playback, OperationLogType::Start); }
    void logPlaybackStop(const LogChannel &c) { writeChannelLog(c, OperationLogType::Playback, OperationLogType::Stop); }
    void logLogin() { writeSystemLog(SystemLogType::Login, QString()); }
    void logLogout() { writeSystemLog(SystemLogType::Logout, QString()); }
    void logLockScreen() { writeSystemLog(SystemLogType::LockScreen, QString()); }
    void logUnlockScreen() { writeSystemLog(SystemLogType::UnlockScreen, QString()); }
    bool logLogSearch()
    {
        writeSystemLog(SystemLogType::LogSearch, QString());
        return true;
    }
    void logLogBackup() { writeSystemLog(SystemLogType::LogBackup, QString()); }
    void logAccountAdd(const QString &account);
    void logAccountDelete(const QString &account);
    void logAccountModify(const QString &account);

private:
    void writeOperation(YdOperationLog &log, int mainType, int subType);
};
