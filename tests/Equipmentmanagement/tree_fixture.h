#pragma once
// Device list and tree over a real encrypted main database: rows are put in
// with bound SQL, loaded the way the program loads them (jobs on the "base"
// worker, answers as database events) and read back after each change.

#include "record_fixture.h"

#include "databasewrap.h"
#include "dbevents.h"
#include "language_text.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace treetest {

// What the tree tells the subsystems built after it, recorded.
class RecordingTreeEnv : public YdTreeEnv {
public:
    QList<QPair<int, int>> itemLogs;      // (main type, sub type)
    QList<QPair<qint64, int>> deviceLogs; // (device id, code)
    QStringList toasts;
    QSet<qint64> busyDevices;
    QList<qint64> alarmStatesRemoved;
    QSet<qint64> noRecordRight; // channel ids
    void logDevice(DeviceIteminfo *d, int code) override { deviceLogs.append({d->m_id, code}); }
    void logItem(int mainType, int subType, const ydItemData *) override { itemLogs.append({mainType, subType}); }
    void showToast(const QString &text, bool) override { toasts << text; }
    QStringList savedToasts; // shown as a written file, also in `toasts`
    void showSavedToast(const QString &path) override
    {
        toasts << path;
        savedToasts << path;
    }
    bool parameterBusy(DeviceIteminfo *d) override { return busyDevices.contains(d->m_id); }
    void removeDeviceAlarmStates(quint64 id) override { alarmStatesRemoved << qint64(id); }
    bool canRemoteRecord(const ydChannelData *c) override
    {
        return !noRecordRight.contains(qint64(c->id())) && YdTreeEnv::canRemoteRecord(c);
    }
};

// Hands the load answers to the models, as the service locator does.
class LoadReceiver : public QObject {
public:
    YdEquipmentModel *list = nullptr;
    ydTreeModel *tree = nullptr;
    QList<int> seen;
    QList<QPair<int, int>> answers; // (type, status)

protected:
    void customEvent(QEvent *e) override
    {
        auto *d = static_cast<QDataBaseEvent *>(e);
        answers.append({int(e->type()), d->status()});
        if (d->status() != 3)
            return;
        switch (int(e->type())) {
        case 1030: if (list) list->onDevicesLoaded(); break;
        case 1031: if (tree) tree->adoptLoadedGroups(); break;
        case 1032: if (tree) { tree->adoptLoadedChannels(); tree->buildTree(); } break;
        default: break;
        }
        seen << int(e->type());
    }
};

class TreeTest : public rectest::RecordTest {
protected:
    void SetUp() override
    {
        rectest::RecordTest::SetUp();
        // The real text table, so that refusals show the texts they name
        // (again when a test before put a small table of its own in place).
        if (!languageTextTable() || languageTextTable()->count <= 2800)
            loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
        ASSERT_TRUE(languageTextTable() && languageTextTable()->count > 2800);
        YdTreeEnv::install(&tenv);
        rectest::openMainDatabases(dir);
    }
    void TearDown() override
    {
        // The list's own records go with it; records a test keeps itself
        // outlive it. None may log in again later (a late reply, a login it
        // queued) and keep retrying its device while the tests that follow
        // run.
        for (DeviceIteminfo *d : list ? list->allDevices() : QList<DeviceIteminfo *>()) {
            d->m_enabled = false;
            if (d->connection())
                d->logout(false, false, true, true);
        }
        testers.clear();
        tree.reset();
        list.reset();
        YdTreeEnv::install(nullptr);
        rectest::RecordTest::TearDown();
        DataBaseWrap::release("base");
        DataBaseWrap::release("Alarm");
    }

    // Runs SQL with bound values on the "base" worker and waits for it.
    QVariant exec(const QString &sql, const QVariantList &values = {})
    {
        QVariant last;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.prepare(sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            if (!q.exec())
                ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            last = q.lastInsertId();
            if (q.isSelect() && q.next())
                last = q.value(0);
        });
        return last;
    }
    quint64 addGroupRow(const QString &name, quint64 parent, int type = 1)
    {
        return exec("INSERT INTO TGroup(Name,parentID,GroupType) VALUES(?,?,?)", {name, parent, type}).toULongLong();
    }
    // A device with its own group under `parentGroup` and `channels` channels.
    qint64 addDeviceRows(const QString &name, quint64 parentGroup, int channels, int devType = 4,
                         quint64 *groupOut = nullptr)
    {
        const quint64 g = addGroupRow(name, parentGroup);
        // Loopback ports nobody listens on: a login attempt is refused at once.
        const int port = 20000 + int(g % 20000);
        const qint64 id = exec("INSERT INTO TDevice(Name,Address,Port,GroupID,DevType,ChannelNum,FactoryType,LoginType,"
                               "MediaPort,LoginPortType) VALUES(?,?,?,?,?,?,0,0,?,2)",
                               {name, QStringLiteral("127.0.0.1"), port, g, devType, channels, port})
                              .toLongLong();
        for (int i = 0; i < channels; ++i)
            addChannelRow(QStringLiteral("%1 ch%2").arg(name).arg(i + 1), g, id, i);
        if (groupOut)
            *groupOut = g;
        return id;
    }
    quint64 addChannelRow(const QString &name, quint64 group, qint64 device, int no)
    {
        return exec("INSERT INTO TGroupChannel(Name,GroupID,DeviceID,NO,StreamType) VALUES(?,?,?,?,1)",
                    {name, group, device, no})
            .toULongLong();
    }
    // Loads list and tree as at start-up, with item-model testers on both
    // (the tester re-walks the whole tree on every change: large fleets go
    // without it).
    void loadAll(bool withTesters = true)
    {
        list = std::make_unique<YdEquipmentModel>();
        tree = std::make_unique<ydTreeModel>();
        if (withTesters) {
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
            list.get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
            tree.get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        }
        receiver.list = list.get();
        receiver.tree = tree.get();
        list->requestLoad(&receiver);
        tree->load(&receiver);
        ASSERT_TRUE(yd::test::waitUntil([&] { return receiver.seen.contains(1032) && receiver.seen.contains(1030); }));
    }
    // Waits until every job posted so far to the "base" worker has run.
    void flushDatabase()
    {
        DataBaseWrap::instance("base")->sendSql([](ydDataBase *) {});
    }
    QStringList childNames(ydItemData *item) const
    {
        QStringList out;
        for (ydItemData *c : item->children())
            out << c->name();
        return out;
    }

    yd::test::TempDir dir;
    RecordingTreeEnv tenv;
    LoadReceiver receiver;
    std::unique_ptr<YdEquipmentModel> list;
    std::unique_ptr<ydTreeModel> tree;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

} // namespace treetest
