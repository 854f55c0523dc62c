// The live page's share of the group map: asking the recorder for the
// current group's map, reading its answer into the map record, and saving
// the record when the map window asks for it.
#include "ydscenegroupchannel.h"

#include "crowdmapexchange.h"
#include "crowdsetuphooks.h"
#include "httpobj.h"
#include "language_text.h"
#include "ydaiscene.h"
#include "ydcombobox.h"
#include "ydscenegroupemap.h"
#include "ydscenesingleemap.h"

#include <QDebug>
#include <QStackedWidget>

namespace {
constexpr int kMapGetIndex = 93;
constexpr int kMapSetIndex = 94;
constexpr int kMapTimeout = 20;
constexpr int kGroupChannelMapBusySeconds = 35;
constexpr int kChannelWordText = 1051;
constexpr int kMapNotSavedText = 3522;
const char kMapGetPath[] = "/API/AI/Scenario/CC/MapConfig/Get";
const char kMapSetPath[] = "/API/AI/Scenario/CC/MapConfig/Set";

void showBusy(QWidget *anchor)
{
    if (ydAIScene::BusyIndicator *busy = ydAIScene::busyIndicatorOf())
        busy->showWaiting(anchor, kGroupChannelMapBusySeconds);
}
} // namespace

void ydSceneGroupChannel::getCCGroupEmap()
{
    Form &f = *m_form;
    m_Emap->clear();
    m_mapExtras.clear();
    m_mapConfig = QJsonObject();
    m_mapArrived = false;
    f.m_GroupEMap->setGroupMap(m_Emap, false);
    if (f.m_pComGroup->count() == 0)
        return;
    m_mapGroupId = currentGroupId();
    m_mapDevice = m_device;
    if (!m_device || !m_device->m_httpObj)
        return;
    // An answer still out belongs to the group shown before: it must not
    // fill (and a later save overwrite) this group's map.
    m_device->m_httpObj->abortRequests(kMapGetIndex);
    if (m_device->m_httpObj->postJson(QLatin1String(kMapGetPath), crowdmap::requestBody(m_mapGroupId), kMapGetIndex,
                                      kMapTimeout, -1))
        showBusy(this);
}

void ydSceneGroupChannel::applyMapConfig(const QJsonObject &reply)
{
    // The map window stays disabled with the cleared record unless the reply
    // is used: a save could otherwise write an empty map over the recorder's.
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    // A map asked for before the last group went (or before another group
    // was chosen) belongs to no group on show.
    if (m_form->m_pComGroup->count() == 0 || m_mapGroupId != currentGroupId()) {
        qWarning() << "ydSceneGroupChannel::applyMapConfig" << "-------------"
                   << "map of group" << m_mapGroupId << "dropped: group shown" << currentGroupId();
        return;
    }
    if (data.value(QStringLiteral("GroupId")).isDouble() && data.value(QStringLiteral("GroupId")).toInt(-1) != m_mapGroupId) {
        qWarning() << "ydSceneGroupChannel::applyMapConfig" << "-------------"
                   << "map of another group dropped:" << data.value(QStringLiteral("GroupId")).toInt(-1);
        return;
    }
    switch (crowdmap::readReply(reply, m_groupChannelCounts, languageText(kChannelWordText), *m_Emap, this,
                                m_mapExtras)) {
    case crowdmap::Reading::Failed: {
        const QString reason = reply.value(QStringLiteral("reason")).toString();
        qWarning() << "ydSceneGroupChannel::applyMapConfig" << "-------------" << "map refused:" << reason;
        if (!reason.isEmpty())
            crowdsetup::toastText(reason, false);
        return;
    }
    case crowdmap::Reading::NoReferenceSize:
        qWarning() << "ydSceneGroupChannel::applyMapConfig" << "-------------"
                   << "map without a reference size, camera places kept aside:" << data.value(QStringLiteral("RefWidth"))
                   << data.value(QStringLiteral("RefHeight"));
        break;
    case crowdmap::Reading::Used:
        break;
    }
    m_mapArrived = true;
    m_mapConfig = data;
    // The picture is in the record; the log and this copy never hold it.
    m_mapConfig.remove(QStringLiteral("MapImage"));
    m_form->m_GroupEMap->setGroupMap(m_Emap, true);
}

void ydSceneGroupChannel::SetCCGroupEmap()
{
    Form &f = *m_form;
    if (f.m_pComGroup->count() == 0)
        return;
    if (!crowdsetup::requireAiConfig())
        return;
    // Only a map that arrived for the group still chosen, from the recorder
    // still picked, is written back: the next recorder's groups carry the
    // same ids.
    if (!m_mapArrived || m_mapGroupId != currentGroupId() ||
        m_mapDevice.data() != m_device.data()) {
        qWarning() << "ydSceneGroupChannel::SetCCGroupEmap" << "-------------"
                   << "no map of group" << currentGroupId() << "to save";
        // The operator's moves or new picture are not kept: he must know.
        crowdsetup::toastText(languageText(kMapNotSavedText), false);
        return;
    }
    if (!m_device || !m_device->m_httpObj)
        return;
    if (m_device->m_httpObj->postJson(QLatin1String(kMapSetPath), crowdmap::saveBody(*m_Emap, m_mapGroupId, m_mapExtras),
                                      kMapSetIndex, kMapTimeout, -1))
        showBusy(this);
}
