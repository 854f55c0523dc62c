#include "ydoperationlogtable.h"

#include "databasewrap.h"
#include "dbrows.h"
#include "device_login_mode.h"
#include "language_text.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
const QString kOperationTable = QStringLiteral("TOperationLog");
const QString kOperationColumns = QStringLiteral("ID, UserID, GroupID, GroupChannelID, HappenTime, LogType, Content, Comment, "
                                        "UserName, GroupName, ChannelName, DeviceName");
constexpr int kDevice = 1, kGroup = 2, kRemoteConfig = 4;
} // namespace

LogStatement YdOperationLogTable::insertStatement(const YdOperationLog &log)
{
    return {QStringLiteral("INSERT INTO TOperationLog(UserID, GroupID, GroupChannelID, HappenTime, LogType, Content, "
                           "Comment, UserName, GroupName, ChannelName, DeviceName) "
                           "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {log.userId, log.groupId, log.groupChannelId, log.happenTime, uint(log.logType), log.content,
             log.comment, log.userName, log.groupName, log.channelName, log.deviceName}};
}

bool YdOperationLogTable::insertLog(const YdOperationLog &log)
{
    if (DeviceLoginMode != 0)
        return false;
    const LogStatement s = insertStatement(log);
    ydlogsql::alarmConnection()->msgSql(s.sql, s.values);
    return true;
}

LogStatement YdOperationLogTable::channelFilter(const QList<LogChannel> &channels, int type)
{
    const LogStatement ch = ydlogsql::inList(QStringLiteral("GroupChannelID"), ydlogsql::channelIds(channels));
    const LogStatement dev = ydlogsql::inList(QStringLiteral("GroupID"), ydlogsql::groupIds(channels));
    if (type == kRemoteConfig)
        return dev;
    if (type == OperationLogAllTypes)
        return {QStringLiteral("((%1 AND %2) OR (%2 AND (LogType = ? OR LogType = ? OR LogType = ?)))")
                    .arg(ch.sql, dev.sql),
                ch.values + dev.values + dev.values + QVariantList{kDevice, kGroup, kRemoteConfig}};
    // A channel's entries carry its device's group: the group term finds
    // nothing less, and lets the search walk the (GroupID, HappenTime) index
    // over the checked devices' rows instead of the site's rows of the type.
    return {QStringLiteral("%1 AND %2").arg(ch.sql, dev.sql), ch.values + dev.values};
}

LogStatement YdOperationLogTable::searchStatement(const LogUser *user, const QList<LogChannel> &channels, int type,
                                                  const QDateTime &start, const QDateTime &end)
{
    // Device and group entries are never narrowed by the channel list.
    LogStatement channelCond;
    if (!channels.isEmpty() && type != kDevice && type != kGroup)
        channelCond = channelFilter(channels, type);
    LogStatement typeCond;
    if (type != OperationLogAllTypes)
        typeCond = {QStringLiteral("LogType = ?"), {type}};
    return ydlogsql::selectStatement(
        kOperationTable, kOperationColumns,
        {ydlogsql::userCondition(user), channelCond, typeCond, ydlogsql::timeCondition(start, end)});
}

void YdOperationLogTable::searchLogs(const LogUser *user, const QList<LogChannel> &channels, int type,
                                     const QDateTime &start, const QDateTime &end, QObject *receiver)
{
    ydlogsql::postSearch(searchStatement(user, channels, type, start, end), receiver, [](const DbRow &q) {
        auto *r = new YdOperationLog;
        r->userId = q.integer(1);
        r->groupId = q.integer(2);
        r->groupChannelId = q.integer(3);
        r->happenTime = q.text(4);
        r->logType = quint8(q.integer(5));
        r->content = quint32(q.integer(6));
        r->comment = q.text(7);
        r->typeText = typeText(r->logType);
        r->userName = q.text(8);
        r->groupName = q.text(9);
        r->channelName = q.text(10);
        r->deviceName = q.text(11);
        r->description =
            r->userName + QStringLiteral(": ") + operationDescription(r->logType, r->content, r->deviceName);
        return r;
    });
}

QString YdOperationLogTable::typeText(int type)
{
    static const int numbers[13] = {0, 843, 702, 703, 704, 705, 663, 706, 213, 626, 369, 707, 631};
    return type >= 1 && type <= 12 ? languageText(numbers[type]) : QString();
}

QString YdOperationLogTable::operationDescription(int type, quint32 sub, const QString &deviceName)
{
    auto pick = [sub](std::initializer_list<int> numbers, quint32 first) -> int {
        const quint32 i = sub - first;
        return sub >= first && i < numbers.size() ? numbers.begin()[i] : 0;
    };
    auto text = [](int n) { return n ? languageText(n) : QString(); };
    switch (type) {
    case 1: {
        const int n = pick({664, 665, 666}, 0);
        return n ? languageText(n) + deviceName : QString();
    }
    case 2: {
        // Written untranslated on purpose: the stored wording of group entries.
        static const char *const words[] = {"Add group", "Delete group", "Modify group"};
        return sub <= 2 ? QString::fromLatin1(words[sub]) : QString();
    }
    case 3: return text(pick({670, 671, 672}, 0));
    case 4: return languageText(678) + deviceName;
    case 5: return text(pick({667, 668}, 3));
    case 6: return text(pick({669}, 5));
    case 7: return languageText(673);
    case 8: return text(pick({674, 675}, 3));
    case 9: return text(pick({676, 677}, 3));
    case 10: return languageText(679);
    case 11: return languageText(476);
    case 12: return text(pick({680, 681, 682}, 0));
    default: return {};
    }
}

void YdOperationLogTable::deleteBefore(const QDateTime &time) { ydlogsql::postDeleteBefore(kOperationTable, time); }

void YdOperationLogTable::deleteByUser(qint64 userId) { ydlogsql::sendDeleteByUser(kOperationTable, userId); }
