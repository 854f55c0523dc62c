// The database side of a device-list import and its showing in the tree and
// the device list. The job works on plain row copies made on this thread; the
// items get their new ids back only when the job's answer arrives, so the
// worker never touches an item the GUI thread may read.
#include "ydtreemodel.h"

#include "databasewrap.h"
#include "dbevents.h"
#include "dbhooks.h"
#include "deviceiteminfo.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydgroupchtable.h"
#include "ydgrouptable.h"
#include "ydtreeenv.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {
constexpr int kImportStoredEvent = 1054;
constexpr quint64 kImportTopGroup = 1;
} // namespace

struct ydTreeModel::ImportJob {
    QMap<quint64, YdGroupRecord> groups;    // file id → row (ID filled by the job)
    QMap<quint64, YdDeviceRecord> devices;  // file id → row
    QMap<quint64, YdChannelRecord> channels; // file key → row
    // file group id → (new group id, new device id)
    QMap<quint64, QPair<quint64, qint64>> oldToNew;
    bool ok = false;

    void storeGroupsUnder(quint64 oldParent, quint64 newParent, ydDataBase *db)
    {
        for (auto it = groups.begin(); it != groups.end() && ok; ++it) {
            if (it->parentID != oldParent || oldToNew.contains(it.key()) || it.key() == kImportTopGroup)
                continue;
            it->parentID = newParent;
            it->ID = 0;
            if (!ydgroupTable::insertGroupRow(&*it, db)) {
                ok = false;
                return;
            }
            oldToNew.insert(it.key(), {it->ID, 0});
            storeGroupsUnder(it.key(), it->ID, db);
        }
    }

    void run(ydDataBase *db)
    {
        QSqlQuery q(db->database());
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            qDebug() << "import: BEGIN failed:" << q.lastError().text();
            return;
        }
        ok = true;
        storeGroupsUnder(kImportTopGroup, kImportTopGroup, db);
        for (auto it = devices.begin(); it != devices.end() && ok; ++it) {
            auto group = oldToNew.find(quint64(it->GroupID));
            if (group == oldToNew.end()) {
                it->ID = 0; // its group was not stored: neither is the device
                continue;
            }
            it->GroupID = qint64(group->first);
            it->ID = 0;
            if (!YdEquipmentTable::insertDeviceRow(&*it, db)) {
                ok = false;
                break;
            }
            group->second = it->ID;
        }
        for (auto it = channels.begin(); it != channels.end() && ok; ++it) {
            const auto group = oldToNew.constFind(it->GroupID);
            // A group that received no device keeps no channels: they would
            // belong to no device.
            if (group == oldToNew.cend() || !group->second) {
                it->ID = 0;
                continue;
            }
            it->GroupID = group->first;
            it->DeviceID = quint64(group->second);
            it->ID = 0;
            if (!ydgroupChTable::insertChannelRow(&*it, db)) {
                ok = false;
                break;
            }
            if (DbHooks::get().insertChannelRightsForAllUsers
                && !DbHooks::get().insertChannelRightsForAllUsers(db, {&*it}))
                ok = false;
        }
        if (ok && q.exec(QStringLiteral("COMMIT")))
            return;
        // Nothing of a failed import stays: no group without its device, no
        // device without its channels.
        qDebug() << "import: rolled back:" << q.lastError().text() << db->lastErrorText();
        q.exec(QStringLiteral("ROLLBACK"));
        ok = false;
    }
};

void ydTreeModel::postImportJob(GroupIndex &groups, ImportDeviceMap &devices, ChannelIndex &channels)
{
    if (m_importRunning) {
        // One import at a time: the caller keeps its maps.
        return;
    }
    clearImportMaps();
    m_importGroups.swap(groups);
    m_importDevices.swap(devices);
    m_importChannels.swap(channels);
    auto *job = new ImportJob;
    for (auto it = m_importGroups.cbegin(); it != m_importGroups.cend(); ++it)
        job->groups.insert(it.key(), YdGroupRecord{it.key(), it.value()->name(), it.value()->parentId, 1});
    for (auto it = m_importDevices.cbegin(); it != m_importDevices.cend(); ++it)
        job->devices.insert(it.key(), YdEquipmentModel::recordOf(it.value()));
    for (auto it = m_importChannels.cbegin(); it != m_importChannels.cend(); ++it)
        job->channels.insert(it.key(), it.value()->row);
    m_importJob = job;
    m_importRunning = true;
    DataBaseWrap::instance(QStringLiteral("base"))->postSql([job, receiver = this](ydDataBase *db) {
        if (db)
            job->run(db);
        postDataBaseEvent(kImportStoredEvent, 5, job->ok, receiver);
    });
}

void ydTreeModel::customEvent(QEvent *e)
{
    if (int(e->type()) != kImportStoredEvent || !m_importJob)
        return;
    ImportJob *job = m_importJob;
    // The new ids go to the items; what was not stored keeps id 0.
    for (auto it = m_importGroups.begin(); it != m_importGroups.end(); ++it) {
        const auto n = job->oldToNew.value(it.key());
        it.value()->setId(job->ok ? n.first : 0);
        it.value()->parentId = job->ok ? job->groups.value(it.key()).parentID : 0;
    }
    for (auto it = m_importDevices.begin(); it != m_importDevices.end(); ++it) {
        const YdDeviceRecord &r = job->devices[it.key()];
        it.value()->m_id = job->ok ? r.ID : 0;
        it.value()->m_groupId = r.GroupID;
    }
    QList<YdChannelRecord> stored;
    for (auto it = m_importChannels.begin(); it != m_importChannels.end(); ++it) {
        const YdChannelRecord &r = job->channels[it.key()];
        it.value()->row = r;
        if (!job->ok)
            it.value()->row.ID = 0;
        else if (r.ID)
            stored << r;
    }
    m_importStored = job->ok;
    delete job;
    m_importJob = nullptr;
    // The default alarm linkage of the new channels, then the showing.
    DataBaseWrap::instance(QStringLiteral("Alarm"))->postSql([stored, model = this](ydDataBase *db) {
        if (db && !stored.isEmpty()) {
            SqlTransaction t(db);
            YdTreeEnv::instance()->addDefaultAlarmConfigs(db, stored);
        }
        emit model->importDBEnd();
    });
}

void ydTreeModel::impModelData()
{
    if (!m_importRunning)
        return;
    // Only what the job stored is shown; the rest goes at clearImportMaps.
    GroupIndex stored;
    for (ydGroupData *g : qAsConst(m_importGroups))
        if (g->id())
            stored.insert(g->id(), g);
    GroupIndex listed;
    adoptGroups(stored, listed);
    YdEquipmentModel *devices = YdEquipmentModel::instance();
    const int count = int(std::count_if(m_importDevices.cbegin(), m_importDevices.cend(),
                                        [](DeviceIteminfo *d) { return d->m_id != 0; }));
    int added = 0;
    QList<quint64> adopted;
    for (auto it = m_importDevices.begin(); devices && it != m_importDevices.end();) {
        if (!it.value()->m_id) {
            ++it;
            continue;
        }
        devices->adoptDevice(it.value(), count <= YdEquipmentModel::kLoginAtOnce);
        adopted << quint64(it.value()->m_id);
        ++added;
        it = m_importDevices.erase(it);
    }
    if (devices && added)
        devices->refreshSorted();
    buildBranches(listed, true);
    // The imported devices only, not those the operator logged out.
    if (devices && added > YdEquipmentModel::kLoginAtOnce)
        devices->startBatchLogin(adopted);
    const bool ok = m_importStored;
    clearImportMaps();
    m_importRunning = false;
    emit importShown(added, ok);
}

void ydTreeModel::clearImportMaps()
{
    // Stored items belong to the tree or the device list by now; the others
    // are in no tree, index or list and go here.
    for (ydGroupData *g : qAsConst(m_importGroups))
        if (!g->parentItem())
            delete g;
    for (ydChannelData *c : qAsConst(m_importChannels))
        if (!c->parentItem())
            delete c;
    for (DeviceIteminfo *d : qAsConst(m_importDevices))
        delete d;
    m_importGroups.clear();
    m_importChannels.clear();
    m_importDevices.clear();
}

void ydTreeModel::releaseImport()
{
    if (m_importJob) {
        // The job may still run on the worker: its rows go after it.
        ImportJob *job = m_importJob;
        DataBaseWrap::instance(QStringLiteral("base"))->postSql([job](ydDataBase *) { delete job; });
        m_importJob = nullptr;
    }
    clearImportMaps();
}
