#include "ydalarmlogtable.h"

#include "databasewrap.h"
#include "dbrows.h"
#include "language_text.h"
#include "settingreaders.h"
#include "uilanguage.h"
#include "widgets_env.h"

#include <QDebug>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kAlarmTable = QStringLiteral("TAlarmLog");
// Marks of a channel alarm's row in its content: the alarm began or ended.
// Two rows alike but for their times could not tell the operator which was
// which.
constexpr quint32 kAlarmBeganMark = 0x10000, kAlarmEndedMark = 0x20000;
// "%1 started", "%1 ended".
constexpr int kStartedText = 3504, kEndedText = 3505;
const QString kAlarmColumns =
    QStringLiteral("ID, UserID, GroupID, GroupChannelID, HappenTime, LogType, Content, Comment");

// Disk states and device log messages: whole families behind 23 and 40,
// described by their content code, never by the comment.
bool inDiskFamily(int t) { return t >= 23 && t <= 36; }
bool inDeviceMessageFamily(int t) { return t >= 40 && t <= 43; }
// Types a search with a channel list selects by the channels' devices.
bool isDeviceLevel(int t) { return t == 23 || t == 37 || t == 38 || t == 39 || t == 40 || t == 44; }

// Text 1 after a translated text; Chinese writes it directly, other
// languages after a blank (and in lower case in descriptions).
QString suffix(bool lower)
{
    const unsigned lang = settingUIntValue(languageSettingKey());
    if (lang == UiLanguageChineseSimplified || lang == UiLanguageChineseTraditional)
        return languageText(1);
    const QString s = QLatin1Char(' ') + languageText(1);
    return lower ? s.toLower() : s;
}

struct Texts {
    int code, type, content;
    bool withSuffix;
};
// Code, type text, content text, suffix; 0 means no text.
const Texts kTexts[] = {
    {2, 0, 305, false},     {3, 660, 660, false},    {4, 661, 306, false},    {5, 662, 662, false},
    {6, 254, 254, false},   {8, 183, 183, false},    {9, 119, 119, false},    {10, 247, 247, false},
    {11, 698, 698, false},  {12, 176, 176, false},   {13, 83, 83, false},     {14, 33, 33, false},
    {15, 1808, 1808, false}, {16, 1804, 1804, false}, {17, 1805, 1805, false}, {18, 1806, 1806, false},
    {19, 1807, 1807, false}, {20, 1809, 1809, false}, {23, 1133, 407, false}, {24, 1133, 103, false},
    {25, 1133, 407, false}, {26, 1133, 98, false},   {27, 1133, 26, false},   {28, 1133, 2197, false},
    {29, 1133, 309, false}, {30, 1133, 3118, false}, {31, 1133, 3119, false}, {32, 1133, 3124, false},
    {33, 1133, 3120, false}, {34, 1133, 3121, false}, {35, 1133, 3122, false}, {36, 1133, 3123, false},
    {37, 1141, 1141, false}, {38, 1142, 1142, false}, {39, 1144, 1144, false}, {40, 1143, 371, false},
    {41, 1143, 372, false}, {42, 1143, 373, false},  {43, 1143, 374, false},  {44, 1720, 1720, true},
    {45, 2481, 2481, true}, {46, 2482, 2482, true},  {47, 2483, 2483, true},  {48, 2484, 2484, true},
    {49, 1295, 1295, true}, {50, 1294, 1294, true},  {51, 2196, 2196, true},  {52, 1296, 1296, true},
    {53, 1297, 1297, true}, {54, 2195, 2195, true},  {55, 2643, 916, true},   {56, 2643, 2199, true},
    {57, 2643, 2190, true}, {58, 2222, 2222, true},  {59, 2445, 2445, true},  {60, 2630, 2633, true},
    {61, 2630, 2634, true}, {62, 2630, 2635, true},  {63, 2631, 2636, true},  {64, 2631, 2637, true},
    {65, 2631, 2638, true}, {66, 2632, 2639, true},  {67, 2632, 2640, true},  {68, 2632, 2641, true},
    {69, 2630, 2630, false}, {70, 2631, 2631, false}, {71, 2632, 2632, false}, {72, 2675, 2675, false},
    {73, 2678, 2678, false},
};

const Texts *textsOf(qint64 code)
{
    for (const Texts &t : kTexts)
        if (t.code == code)
            return &t;
    return nullptr;
}

} // namespace

namespace {

// The insert text of a column set, made once: an alarm storm writes
// thousands of rows a second, all with the same few texts.
QString alarmInsertSql(const QStringList &middle)
{
    QStringList cols{QStringLiteral("UserID")};
    cols << middle << QStringLiteral("HappenTime") << QStringLiteral("LogType") << QStringLiteral("Content")
         << QStringLiteral("Comment");
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO TAlarmLog(%1) VALUES(%2)")
        .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

} // namespace

LogStatement YdAlarmLogTable::insertStatement(const YdAlarmLog &log)
{
    QVariantList values{log.userId};
    const QString *sql = nullptr;
    switch (log.columnSet) {
    case 1: {
        static const QString text = alarmInsertSql({});
        sql = &text;
        break;
    }
    case 5: {
        static const QString text = alarmInsertSql(
            {QStringLiteral("GroupID"), QStringLiteral("GroupDeviceID"), QStringLiteral("GroupChannelID")});
        sql = &text;
        values << log.groupId << log.groupDeviceId << log.groupChannelId;
        break;
    }
    case 4: {
        static const QString text = alarmInsertSql({QStringLiteral("GroupID"), QStringLiteral("GroupDeviceID")});
        sql = &text;
        values << log.groupId << log.groupDeviceId;
        break;
    }
    case 2: {
        static const QString text = alarmInsertSql({QStringLiteral("GroupID")});
        sql = &text;
        values << log.groupId;
        break;
    }
    default:
        return {};
    }
    values << log.happenTime << uint(log.logType) << log.content << log.comment;
    return {*sql, values};
}

void YdAlarmLogTable::insertLog(const YdAlarmLog &log)
{
    const LogStatement s = insertStatement(log);
    if (!s.isEmpty())
        ydlogsql::alarmConnection()->msgSql(s.sql, s.values);
}

void YdAlarmLogTable::postAlarmDbJob(const QList<LogStatement> &statements)
{
    // Runs of the same statement text go over as one list; the order of the
    // entries is kept.
    int i = 0;
    while (i < statements.size()) {
        if (statements[i].isEmpty()) {
            ++i;
            continue;
        }
        const QString &sql = statements[i].sql;
        QVector<QVariantList> rows;
        while (i < statements.size() && statements[i].sql == sql)
            rows << statements[i++].values;
        ydlogsql::alarmConnection()->msgSqlBoundList(sql, rows);
    }
}

LogStatement YdAlarmLogTable::channelFilter(const QList<LogChannel> &channels, int type)
{
    const LogStatement ch = ydlogsql::inList(QStringLiteral("GroupChannelID"), ydlogsql::channelIds(channels));
    const LogStatement dev = ydlogsql::inList(QStringLiteral("GroupID"), ydlogsql::groupIds(channels));
    if (isDeviceLevel(type))
        return dev;
    if (type == AlarmLogAllTypes)
        return {QStringLiteral("((%1 AND %2) OR (%2 AND LogType >= ? AND LogType <= ?))").arg(ch.sql, dev.sql),
                ch.values + dev.values + dev.values + QVariantList{23, 44}};
    // A channel's entries carry its device's group: the group term finds
    // nothing less, and lets the search walk the (GroupID, HappenTime) index
    // over the checked devices' rows instead of the site's rows of the type.
    return {QStringLiteral("%1 AND %2").arg(ch.sql, dev.sql), ch.values + dev.values};
}

LogStatement YdAlarmLogTable::searchStatement(const LogUser *user, const QList<LogChannel> &channels, int type,
                                              const QDateTime &start, const QDateTime &end)
{
    const LogStatement userCond = ydlogsql::userCondition(user);
    LogStatement channelCond;
    if (!channels.isEmpty())
        channelCond = channelFilter(channels, type);
    LogStatement typeCond;
    if (type != AlarmLogAllTypes) {
        // "Disk exception" (23) and "Device message" (40) are the names of
        // families: no disk, disk error, disk full... and connection lost,
        // restored, network error... Whoever searches gets them all.
        if (type == 23)
            typeCond = {QStringLiteral("LogType >= ? AND LogType <= ?"), {23, 36}};
        else if (type == 40)
            typeCond = {QStringLiteral("LogType >= ? AND LogType <= ?"), {40, 43}};
        else
            typeCond = {QStringLiteral("LogType = ?"), {type}};
    }
    return ydlogsql::selectStatement(kAlarmTable, kAlarmColumns,
                                     {userCond, channelCond, typeCond, ydlogsql::timeCondition(start, end)},
                                     kMaxSearchRows);
}

void YdAlarmLogTable::searchLogs(const LogUser *user, const QList<LogChannel> &channels, int type,
                                 const QDateTime &start, const QDateTime &end, QObject *receiver)
{
    const LogStatement s = searchStatement(user, channels, type, start, end);
    qDebug() << "sql:" << s.sql;
    // Names come from copies taken here, on the GUI thread.
    const QHash<qint64, QString> users = ydlogsql::accountNames();
    QHash<qint64, QString> groups;
    for (const LogChannel &c : channels) {
        LogGroup g;
        if (!groups.contains(c.groupId) && LogEnv::instance()->findGroup(c.groupId, &g))
            groups.insert(c.groupId, g.name);
    }
    // Looked up per row by id: a site's tens of thousands of channels times
    // the rows would otherwise be walked on the database thread.
    QHash<qint64, QString> channelNames;
    for (const LogChannel &c : channels)
        channelNames.insert(c.id, c.name);
    QSet<qint64> checkedGroups;
    for (const LogChannel &c : channels)
        checkedGroups.insert(c.groupId);
    const bool anyChannel = !channels.isEmpty();
    ydlogsql::postSearch(s, receiver, [channelNames, checkedGroups, anyChannel, users, groups](const DbRow &q) {
        auto *r = new YdAlarmLog;
        r->userId = qint32(q.integer(1));
        r->groupId = qint32(q.integer(2));
        r->groupChannelId = qint32(q.integer(3));
        r->happenTime = q.text(4);
        r->logType = quint8(q.integer(5));
        r->content = quint32(q.integer(6));
        r->typeText = logTypeText(r->logType);
        r->comment = q.text(7);
        const int t = r->logType;
        r->description = (!r->comment.isEmpty() && !inDiskFamily(t) && !inDeviceMessageFamily(t))
                             ? r->comment
                             : contentText(r->content);
        if (checkedGroups.contains(r->groupId))
            r->groupName = groups.value(r->groupId);
        const auto named = channelNames.constFind(r->groupChannelId);
        if (named != channelNames.constEnd())
            r->channelName = named.value();
        if (anyChannel)
            r->userName = users.value(r->userId);
        return r;
    });
}

QString YdAlarmLogTable::logTypeText(int code)
{
    const Texts *t = textsOf(code);
    if (!t || !t->type)
        return {};
    return languageText(t->type) + (t->withSuffix ? suffix(false) : QString());
}

quint32 YdAlarmLogTable::contentWithState(quint32 code, int state)
{
    if (state == 1)
        return code | kAlarmBeganMark;
    if (state == 0)
        return code | kAlarmEndedMark;
    return code;
}

QString YdAlarmLogTable::contentText(quint32 content)
{
    const Texts *t = textsOf(content & ~(kAlarmBeganMark | kAlarmEndedMark));
    if (!t || !t->content)
        return {};
    const QString text = languageText(t->content) + (t->withSuffix ? suffix(true) : QString());
    if (content & kAlarmBeganMark)
        return languageText(kStartedText).arg(text);
    if (content & kAlarmEndedMark)
        return languageText(kEndedText).arg(text);
    return text;
}

void YdAlarmLogTable::deleteBefore(const QDateTime &time) { ydlogsql::postDeleteBefore(kAlarmTable, time); }

void YdAlarmLogTable::deleteByUser(qint64 userId) { ydlogsql::sendDeleteByUser(kAlarmTable, userId); }
