#include "ydscenesearch.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydscenegroupchannel.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {
enum Text { TextChannel = 751, TextGroup = 940 };

QListWidget *titledList(QBoxLayout *into, int title, QWidget *parent)
{
    auto *column = new QVBoxLayout;
    column->addWidget(new QLabel(languageText(title), parent));
    auto *list = new QListWidget(parent);
    list->setStyleSheet(QStringLiteral("background-color:#182028;color:#ffffff;border:1px solid #9cb7c4;"));
    column->addWidget(list, 1);
    into->addLayout(column);
    return list;
}
} // namespace

ydSceneSearch::ydSceneSearch(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_channels = titledList(layout, TextChannel, this);
    m_groups = titledList(layout, TextGroup, this);
}

void ydSceneSearch::setCurDevice(DeviceIteminfo *device)
{
    m_device = device;
    m_channelIds.clear();
    m_groupIds.clear();
    m_statistics = {};
    showLists();
}

void ydSceneSearch::applyRealTimeData(const QJsonObject &reply)
{
    if (!crowdReplyUsable(reply))
        return;
    m_channelIds.clear();
    m_groupIds.clear();
    const QJsonArray entries = reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("CCScenarioRTInfo")).toArray();
    for (const QJsonValue &e : entries) {
        for (const QJsonValue &c : e.toObject().value(QStringLiteral("Channels")).toArray()) {
            const int id = c.toObject().value(QStringLiteral("ChnId")).toInt(-1);
            if (id >= 0 && !m_channelIds.contains(id))
                m_channelIds.append(id);
        }
        for (const QJsonValue &g : e.toObject().value(QStringLiteral("Groups")).toArray()) {
            const qint64 id = g.toObject().value(QStringLiteral("GroupId")).toVariant().toLongLong();
            if (!m_groupIds.contains(id))
                m_groupIds.append(id);
        }
    }
    showLists();
}

void ydSceneSearch::applyStatistics(const QJsonObject &reply) { m_statistics = reply; }

void ydSceneSearch::showLists()
{
    m_channels->clear();
    for (int id : qAsConst(m_channelIds))
        m_channels->addItem(QStringLiteral("CH%1").arg(id + 1));
    m_groups->clear();
    for (qint64 id : qAsConst(m_groupIds))
        m_groups->addItem(QString::number(id));
}
