#include "ydscenegroupchannel.h"

#include "deviceiteminfo.h"
#include "language_text.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
enum Text { TextChannel = 751, TextGroup = 940, TextEnter = 1510, TextExit = 938, TextInside = 1511,
            TextAvailable = 1514 };
const char *const kCountKeys[] = {"EnterCnt", "ExitCnt", "StayCnt", "AvailableCnt"};
} // namespace

bool crowdReplyUsable(const QJsonObject &reply)
{
    if (reply.isEmpty())
        return false;
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (data.isNull() || data.isUndefined())
        return false;
    return reply.value(QStringLiteral("result")).toString() != QLatin1String("failed");
}

ydSceneGroupChannel::ydSceneGroupChannel(QWidget *parent)
    : QWidget(parent)
    , m_table(new QTableWidget(0, 5, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setStyleSheet(QStringLiteral("QTableWidget{background-color:#182028;color:#ffffff;gridline-color:#2c3a46;}"
                                          "QHeaderView::section{background-color:#22303c;color:#ffffff;}"));
    showCounts();
}

void ydSceneGroupChannel::setCurDevice(DeviceIteminfo *device)
{
    m_device = device;
    m_channels.clear();
    m_groups.clear();
    m_todayChannels.clear();
    m_todayGroups.clear();
    m_mapConfig = {};
    m_images.clear();
    showCounts();
}

void ydSceneGroupChannel::setDisplayMode(int mode)
{
    m_displayMode = mode;
    showCounts();
}

void ydSceneGroupChannel::setChannelType(const QString &channelKey, const QString &type)
{
    QString rest = channelKey;
    rest.remove(QStringLiteral("IP_CH"));
    rest.remove(QStringLiteral("CH"));
    bool ok = false;
    const int number = rest.toInt(&ok, 10);
    if (ok && number >= 1)
        m_channelTypeMap.insert(number - 1, type);
}

void ydSceneGroupChannel::ImageConfigChangeSlot(bool advertising, bool nokeep, int time)
{
    m_advertising = advertising;
    m_noKeep = nokeep;
    m_advertisingSeconds = time;
}

void ydSceneGroupChannel::applyRealTimeData(const QJsonObject &reply, bool liveShown, bool fromPoll)
{
    if (!crowdReplyUsable(reply))
        return;
    ++m_realTimeReplies;
    const QJsonArray entries = reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("CCScenarioRTInfo")).toArray();
    // A poll's reply replaces the groups as a whole, once, before its first
    // entry: every entry lists the groups of its own scene.
    if (fromPoll) {
        for (const QJsonValue &e : entries)
            if (!e.toObject().value(QStringLiteral("Groups")).toArray().isEmpty()) {
                m_groups.clear();
                break;
            }
    }
    for (const QJsonValue &e : entries) {
        const QJsonObject entry = e.toObject();
        const QJsonArray groups = entry.value(QStringLiteral("Groups")).toArray();
        for (const QJsonValue &c : entry.value(QStringLiteral("Channels")).toArray()) {
            const QJsonObject ch = c.toObject();
            if (ch.contains(QStringLiteral("ChnId")))
                m_channels.insert(ch.value(QStringLiteral("ChnId")).toInt(), ch);
        }
        for (const QJsonValue &g : groups) {
            const QJsonObject group = g.toObject();
            if (group.contains(QStringLiteral("GroupId")))
                m_groups.insert(group.value(QStringLiteral("GroupId")).toVariant().toLongLong(), group);
        }
    }
    if (!liveShown)
        m_aiMarks = false;
    showCounts();
}

void ydSceneGroupChannel::applyMapConfig(const QJsonObject &reply)
{
    if (!crowdReplyUsable(reply))
        return;
    m_mapConfig = reply.value(QStringLiteral("data")).toObject();
}

void ydSceneGroupChannel::applyTodayStatistics(const QJsonObject &reply)
{
    if (!crowdReplyUsable(reply))
        return;
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    for (const QJsonValue &c : data.value(QStringLiteral("Channels")).toArray())
        m_todayChannels.insert(c.toObject().value(QStringLiteral("ChnId")).toInt(),
                               c.toObject().value(QStringLiteral("Num")).toArray());
    for (const QJsonValue &g : data.value(QStringLiteral("Groups")).toArray())
        m_todayGroups.insert(g.toObject().value(QStringLiteral("GroupId")).toVariant().toLongLong(),
                             g.toObject().value(QStringLiteral("Num")).toArray());
}

void ydSceneGroupChannel::showCounts()
{
    m_table->setHorizontalHeaderLabels({languageText(m_displayMode == 1 ? TextGroup : TextChannel),
                                        languageText(TextEnter), languageText(TextExit), languageText(TextInside),
                                        languageText(TextAvailable)});
    QList<QPair<QString, QJsonObject>> rows;
    if (m_displayMode == 1) {
        for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it)
            rows.append({QString::number(it.key()), it.value()});
    } else {
        for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it)
            rows.append({QStringLiteral("CH%1").arg(it.key() + 1), it.value()});
    }
    m_table->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        m_table->setItem(r, 0, new QTableWidgetItem(rows[r].first));
        for (int k = 0; k < 4; ++k)
            m_table->setItem(r, k + 1, new QTableWidgetItem(QString::number(rows[r].second.value(QLatin1String(kCountKeys[k])).toInt())));
    }
}
