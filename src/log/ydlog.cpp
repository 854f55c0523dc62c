/*
 * Turns events of the program into rows of three log tables. Operation and system calls fill a
 * record with the current user and time and hand it to their table's insert; the channel, device
 * and group calls set their object's fields first and share writeOperation. With DeviceLoginMode
 * other than 0 these calls write nothing, while the alarm calls do not look at it and take their
 * time from the caller. buildAlarmLog stops one step earlier and returns the insert statement for
 * the caller to run.
 */
#include "ydlog.h"

#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydalarmlogtable.h"
#include "ydchanneldata.h"
#include "ydoperationlogtable.h"
#include "ydsystemlogtable.h"
#include "yd_clock.h"

#include <QGlobalStatic>

Q_GLOBAL_STATIC(YdLog, s_log)

namespace {
QString nowText() { return ydlogsql::logTime(yd::Clock::instance().now()); }

LogUser currentUser()
{
    LogUser u;
    LogEnv::instance()->currentUser(&u);
    return u;
}

QString groupNameOf(qint64 groupId)
{
    // A group that is not found gives an empty name; the entry is still written, with the group's
    // identifier.
    LogGroup g;
    return LogEnv::instance()->findGroup(groupId, &g) ? g.name : QString();
}
} // namespace

// Tested before the access, because a destroyed Q_GLOBAL_STATIC has no object to give; callers
// late in the shutdown must expect null.
YdLog *YdLog::instance() { return s_log.isDestroyed() ? nullptr : s_log(); }

// Sets the user, time, type and content of `log`, whatever they held, so callers fill in only the
// fields of the object concerned.
void YdLog::writeOperation(YdOperationLog &log, int mainType, int subType)
{
    const LogUser u = currentUser();
    log.userId = u.id;
    log.userName = u.name;
    log.happenTime = nowText();
    log.logType = quint8(mainType);
    log.content = quint32(subType);
    YdOperationLogTable().insertLog(log);
}

void YdLog::writeChannelLog(const LogChannel &channel, int mainType, int subType)
{
    if (DeviceLoginMode != 0)
        return;
    YdOperationLog log;
    log.groupId = channel.groupId;
    log.groupName = groupNameOf(channel.groupId);
    log.groupDeviceId = channel.deviceId;
    log.groupChannelId = channel.id;
    log.channelName = channel.name;
    writeOperation(log, mainType, subType);
}

void YdLog::writeChannelLog(const ydChannelData *channel, int mainType, int subType)
{
    // Without a channel nothing is written: an entry would carry no object.
    if (channel)
        writeChannelLog(logChannelOf(*channel), mainType, subType);
}

void YdLog::writeDeviceLog(const DeviceIteminfo *device, int mainType, int subType)
{
    if (DeviceLoginMode != 0 || !device)
        return;
    YdOperationLog log;
    log.deviceName = device->m_name;
    log.groupId = device->m_groupId;
    log.groupName = groupNameOf(device->m_groupId);
    writeOperation(log, mainType, subType);
}

void YdLog::writeGroupLog(const LogGroup &group, int mainType, int subType)
{
    if (DeviceLoginMode != 0)
        return;
    YdOperationLog log;
    log.groupId = group.id;
    log.groupName = group.name;
    writeOperation(log, mainType, subType);
}

void YdLog::writeSystemLog(int type, const QString &text)
{
    if (DeviceLoginMode != 0)
        return;
    YdSystemLog log;
    log.userId = currentUser().id;
    log.happenTime = nowText();
    log.logType = quint8(type);
    log.content = quint32(type);
    log.comment = text;
    YdSystemLogTable().insertLog(log);
}

void YdLog::writeDeviceAlarmLog(const DeviceIteminfo *device, int code, const QDateTime &time, const QString &text)
{
    if (device)
        writeDeviceAlarmLog(device->m_groupId, code, time, text);
}

void YdLog::writeDeviceAlarmLog(qint64 groupId, int code, const QDateTime &time, const QString &text)
{
    YdAlarmLog log;
    log.userId = currentUser().id;
    log.groupId = groupId;
    log.happenTime = ydlogsql::logTime(time);
    log.logType = quint8(code);
    log.content = quint32(code);
    // This record has a group but no device or channel identifier, hence another column set than
    // the 5 of buildAlarmLog.
    log.columnSet = 2;
    log.comment = text;
    YdAlarmLogTable().insertLog(log);
}

int YdLog::alarmLogCode(int kind)
{
    static const QHash<int, int> codes{
        {0, 3},   {1, 5},   {2, 4},   {5, 8},   {6, 9},   {7, 10},  {8, 11},  {9, 4},   {10, 12}, {11, 13},
        {12, 14}, {13, 7},  {14, 6},  {16, 21}, {17, 44}, {18, 15}, {19, 16}, {20, 17}, {21, 18}, {22, 19},
        {23, 20}, {34, 58}, {35, 59}, {36, 45}, {37, 46}, {38, 47}, {39, 48}, {42, 22}, {43, 69}, {44, 70},
        {45, 71}, {46, 72}, {47, 73},
    };
    // Kinds 25 to 33 run parallel to codes 49 to 57: kind 27 gives 49 + 2 = 51.
    if (kind >= 25 && kind <= 33)
        return 49 + (kind - 25);
    // In the same way kinds 49 to 57 give codes 60 to 68, so kind 50 gives 61.
    if (kind >= 49 && kind <= 57)
        return 60 + (kind - 49);
    return codes.value(kind, 0);
}

LogStatement YdLog::buildAlarmLog(int alarmKind, const LogChannel &channel, const QDateTime &time, int state)
{
    constexpr int kVideoLoss = 2;
    const int code = alarmLogCode(alarmKind);
    // A kind in neither the table nor the two ranges, such as 3, ends here before any record is
    // built.
    if (code == 0)
        return {};
    YdAlarmLog log;
    log.userId = currentUser().id;
    log.groupId = channel.groupId;
    log.groupDeviceId = channel.deviceId;
    log.groupChannelId = channel.id;
    log.happenTime = ydlogsql::logTime(time);
    // Kinds 2 and 9 both arrive here with code 4; the content is then built from 2 for the first
    // and from 4 for the second.
    log.logType = quint8(code);
    // Video loss and tamper share a type; the content tells them apart.
    log.content = YdAlarmLogTable::contentWithState(alarmKind == kVideoLoss ? 2u : quint32(code), state);
    log.columnSet = 5;
    return YdAlarmLogTable::insertStatement(log);
}

void YdLog::logAccountAdd(const QString &account)
{
    writeSystemLog(SystemLogType::AccountChange, languageText(680) + QStringLiteral(": ") + account);
}

void YdLog::logAccountDelete(const QString &account)
{
    writeSystemLog(SystemLogType::AccountChange, languageText(681) + QStringLiteral(": ") + account);
}

void YdLog::logAccountModify(const QString &account)
{
    writeSystemLog(SystemLogType::AccountChange, languageText(682) + QStringLiteral(": ") + account);
}
