// The device list over a real encrypted database: loading, the table,
// duplicate checks, edits, paced logins and deletion (read back).
#include "test_cert.h"
#include "tree_fixture.h"

#include "devicecertpins.h"

#include "language_text.h"
#include "model_settings.h"
#include "ydequipmentheadview.h"
#include "yd_clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>

#include <functional>
#include <vector>
#include <QSettings>
#include <QTableView>
#include <QTest>

namespace {

using treetest::TreeTest;

class DeviceListTest : public TreeTest {
protected:
    // `n` devices under a folder, one channel each, in one transaction.
    void addDevices(int n, const QString &prefix = "Dev")
    {
        exec("BEGIN");
        const quint64 folder = addGroupRow("Site", 1);
        for (int i = 0; i < n; ++i)
            addDeviceRows(QStringLiteral("%1%2").arg(prefix).arg(i, 4, 10, QChar('0')), folder, 1);
        exec("COMMIT");
    }
    // Logins run as queued events of their own: let them run, then count.
    int loginsStarted() const
    {
        QCoreApplication::processEvents();
        int n = 0;
        for (DeviceIteminfo *d : list->allDevices())
            n += d->connection() != nullptr;
        return n;
    }
    void logoutEverything()
    {
        for (DeviceIteminfo *d : list->allDevices())
            if (d->connection())
                d->logout(false, false, true, true);
    }
};

TEST_F(DeviceListTest, ThousandDevicesLoadIntoListIndexesAndTree)
{
    addDevices(1000);
    loadAll();
    ASSERT_EQ(list->rowCount(), 1000);
    EXPECT_EQ(list->columnCount(), 13);
    DeviceIteminfo *d = list->deviceAt(500);
    ASSERT_TRUE(d);
    EXPECT_EQ(list->findDevice(quint64(d->m_id)), d);
    EXPECT_EQ(list->findDeviceByKey(quint64(d->m_groupId)), d);
    EXPECT_EQ(tree->findGroup(quint64(d->m_groupId))->name(), d->m_name);
    EXPECT_EQ(tree->allChannels(2).size(), 1000);
    EXPECT_EQ(list->index(500, 2).data().toString(), d->m_name);
    EXPECT_EQ(list->index(500, 1).data().toInt(), 501);
    EXPECT_EQ(list->index(500, 10).data().toUInt(), 1u);
    EXPECT_EQ(list->index(500, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(list->flags(list->index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    EXPECT_EQ(list->flags(list->index(0, 2)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // No P2P id: an empty text in column 11.
    EXPECT_TRUE(list->index(0, 11).data().isValid());
}

TEST_F(DeviceListTest, DuplicateChecksSeeEveryDeviceEvenWhenAFilterHidesIt)
{
    addDevices(3);
    loadAll();
    DeviceIteminfo *hidden = list->deviceAt(2);
    list->filterByName(QRegExp("Dev0000"));
    ASSERT_EQ(list->rowCount(), 1);
    QString owner;
    EXPECT_TRUE(list->nameInUse(0, hidden->m_name));
    EXPECT_FALSE(list->nameInUse(quint64(hidden->m_id), hidden->m_name));
    EXPECT_TRUE(list->addressInUse(0, hidden->m_address, hidden->m_port, owner));
    EXPECT_EQ(owner, hidden->m_name);
    hidden->m_p2pType = 2;
    hidden->m_p2pId = "ABCDEFGH1234";
    EXPECT_TRUE(list->p2pIdInUse(0, "ABCDEFGH1234", owner));
    EXPECT_FALSE(list->p2pIdInUse(quint64(hidden->m_id), "ABCDEFGH1234", owner));
    // A filter that matches nothing: empty table, both header boxes unchecked.
    QList<QPair<int, int>> header;
    QObject::connect(list.get(), &YdEquipmentModel::checkStateToCustomHeaderView,
                     [&](Qt::CheckState s, int c) { header.append({int(s), c}); });
    list->filterByName(QRegExp("nothing"));
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(header, (QList<QPair<int, int>>{{0, 0}, {0, 8}}));
    list->filterByName(QRegExp(""));
    EXPECT_EQ(list->rowCount(), 3);
}

TEST_F(DeviceListTest, UniqueNameReservesAndCounts)
{
    addDevices(1, "Cam");
    loadAll();
    EXPECT_EQ(list->uniqueName("Free", "Free"), "Free");
    EXPECT_EQ(list->uniqueName("Free", "Free"), "Free(1)");
    EXPECT_EQ(list->uniqueName("Free", "Free"), "Free(2)");
    EXPECT_EQ(list->uniqueName("Cam0000", "Cam0000"), "Cam0000(1)");
}

TEST_F(DeviceListTest, CheckBoxesDriveHeaderStatesAndUpgradeSelection)
{
    addDevices(12);
    loadAll();
    QList<QPair<int, int>> header;
    QObject::connect(list.get(), &YdEquipmentModel::checkStateToCustomHeaderView,
                     [&](Qt::CheckState s, int c) { header.append({int(s), c}); });
    EXPECT_TRUE(list->setData(list->index(0, 0), 2, Qt::CheckStateRole));
    EXPECT_EQ(header.last(), (QPair<int, int>{1, 0}));
    list->onCheckStateCustomChange(true, 0);
    EXPECT_EQ(list->checkedDevices().size(), 12);
    EXPECT_EQ(list->index(3, 0).data(Qt::CheckStateRole).toInt(), 2);
    // Twelve logged-in devices of the maker's SDK: ten stay checked.
    for (DeviceIteminfo *d : list->allDevices())
        d->m_loggedIn = true;
    EXPECT_FALSE(list->checkUpgradeSelection());
    EXPECT_EQ(list->checkedDevices().size(), 10);
    EXPECT_EQ(tenv.toasts.last(), languageText(2371));
    EXPECT_EQ(header.mid(header.size() - 2), (QList<QPair<int, int>>{{1, 0}, {2, 8}}));
    // Nothing checked: refused with its own text.
    list->onCheckStateCustomChange(false, 0);
    EXPECT_FALSE(list->checkUpgradeSelection());
    EXPECT_EQ(tenv.toasts.last(), languageText(2372));
}

TEST_F(DeviceListTest, EditIsStoredBeforeTheDeviceLogsInAgain)
{
    addDevices(2);
    loadAll();
    DeviceIteminfo *d = list->deviceAt(1);
    d->m_name = "Renamed";
    ASSERT_TRUE(list->replaceDevice(1, d));
    EXPECT_EQ(exec("SELECT Name FROM TDevice WHERE ID = ?", {d->m_id}).toString(), "Renamed");
    EXPECT_TRUE(list->nameInUse(0, "Renamed"));
    EXPECT_EQ(tenv.deviceLogs.last(), (QPair<qint64, int>{d->m_id, 1})); // logged as a modification
    EXPECT_NE(d->connection(), nullptr);                                  // logging in again
    logoutEverything();

    // A refused write: list, login and database stay as they were.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON TDevice BEGIN SELECT RAISE(ABORT, 'refused'); END");
    d->m_name = "Second";
    const int logsBefore = tenv.deviceLogs.size();
    EXPECT_FALSE(list->replaceDevice(1, d));
    EXPECT_EQ(exec("SELECT Name FROM TDevice WHERE ID = ?", {d->m_id}).toString(), "Renamed");
    EXPECT_EQ(d->connection(), nullptr);
    EXPECT_EQ(tenv.deviceLogs.size(), logsBefore);
    EXPECT_FALSE(tenv.toasts.isEmpty());
}

QSslCertificate deviceCertificate(const yd::test::TempDir &dir, const QString &name)
{
    if (!yd::test::writeSelfSignedCert(dir.file(name + ".pem"), dir.file(name + ".key"), -1, 30, name))
        return QSslCertificate();
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(dir.file(name + ".pem"));
    return certs.value(0);
}

// A device whose certificate changed is named to the operator once; the
// operator's own login or edit of that device accepts the new certificate.
TEST_F(DeviceListTest, AChangedCertificateIsToldByNameAndAcceptedByALoginOrAnEdit)
{
    yd::test::TempDir dir;
    const QSslCertificate pinnedCert = deviceCertificate(dir, "pinned"), newCert = deviceCertificate(dir, "new");
    ASSERT_FALSE(pinnedCert.isNull());
    ASSERT_FALSE(newCert.isNull());
    addDevices(3);
    loadAll();
    DeviceCertPins &pins = DeviceCertPins::shared();
    struct Case {
        const char *action;
        std::function<void(int row, DeviceIteminfo *d)> run;
    } cases[] = {
        {"edit", [&](int row, DeviceIteminfo *d) { ASSERT_TRUE(list->replaceDevice(row, d)); }},
        {"login of the checked devices",
         [&](int, DeviceIteminfo *d) {
             d->m_checked = true;
             list->LoginOrOutDev(true);
             d->m_checked = false;
         }},
    };
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        DeviceIteminfo *d = list->deviceAt(row);
        const QString host = d->m_address;
        const int port = d->m_port;
        pins.forget(host, port);
        ASSERT_EQ(pins.check(host, port, pinnedCert), DeviceCertPins::Verdict::FirstUse);
        tenv.toasts.clear();
        EXPECT_EQ(pins.check(host, port, newCert), DeviceCertPins::Verdict::Changed);
        EXPECT_EQ(pins.check(host, port, newCert), DeviceCertPins::Verdict::Changed);
        QCoreApplication::processEvents();
        ASSERT_EQ(tenv.toasts.size(), 1) << "told once";
        EXPECT_TRUE(tenv.toasts[0].contains(d->m_name)) << tenv.toasts[0].toStdString();
        EXPECT_TRUE(tenv.toasts[0].contains(QString("%1:%2").arg(host).arg(port))) << tenv.toasts[0].toStdString();
        // An automatic login (the start-up's, the retry's) accepts nothing.
        d->login(false, true, QString());
        EXPECT_EQ(pins.pinned(host, port), DeviceCertPins::fingerprint(pinnedCert));
        logoutEverything();

        c.run(row, d);
        EXPECT_EQ(pins.pinned(host, port), DeviceCertPins::fingerprint(newCert));
        EXPECT_FALSE(pins.hasRefused(host));
        EXPECT_EQ(pins.check(host, port, newCert), DeviceCertPins::Verdict::Match);
        logoutEverything();
        pins.forget(host, port);
        ++row;
    }
}

struct PacingCase {
    int devices;
    int alreadyIn;         // devices logged in before the start-up logins
    QList<int> afterTicks; // logins started at start-up, then after each 500 ms tick
};

class LoginPacingTest : public DeviceListTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(LoginPacingTest, StartupLoginsArePacedOnTheProgramClock)
{
    const PacingCase c = GetParam();
    yd::ManualClock clock;
    yd::ScopedClock scoped(clock);
    addDevices(c.devices);
    loadAll();
    for (int i = 0; i < c.alreadyIn; ++i)
        list->deviceAt(i * 4)->login(false, true, QString());
    list->autoLoginAtStartup();
    EXPECT_EQ(loginsStarted(), c.afterTicks[0]);
    for (int t = 1; t < c.afterTicks.size(); ++t) {
        EXPECT_TRUE(list->batchLoginActive());
        list->loginDevice(); // woken early: nothing
        EXPECT_EQ(loginsStarted(), c.afterTicks[t - 1]);
        clock.advance(YdEquipmentModel::kLoginTickMs);
        // The timer wakes the run every 25 ms: 20 times per 500 ms, and a
        // 21st wake-up in the same 500 ms starts nothing more.
        for (int k = 0; k <= YdEquipmentModel::kLoginsPerTick; ++k)
            list->loginDevice();
        EXPECT_EQ(loginsStarted(), c.afterTicks[t]);
    }
    // The run ends on the tick that finds the cursor at the end.
    EXPECT_FALSE(list->batchLoginActive());
    EXPECT_EQ(list->batchCursor(), 0);
    logoutEverything();
}

INSTANTIATE_TEST_SUITE_P(Sizes, LoginPacingTest,
                         ::testing::Values(PacingCase{30, 0, {30}},          // all at once, no timer
                                           PacingCase{31, 0, {0, 20, 31}},
                                           // 10 already in: each tick still looks at 20 positions
                                           PacingCase{45, 10, {10, 25, 40, 45}}));

TEST_F(DeviceListTest, NoStartupLoginsWhenTheSettingIsOff)
{
    addDevices(5);
    loadAll();
    QSettings *s = Model_Settings::qsettings();
    ASSERT_TRUE(s);
    s->setValue("Login/FirstAutoLoginDev", false);
    list->autoLoginAtStartup();
    s->remove("Login/FirstAutoLoginDev");
    EXPECT_EQ(loginsStarted(), 0);
}

TEST_F(DeviceListTest, BatchButtonsAndExitLogOutOnlyWhatIsLoggedIn)
{
    addDevices(4);
    loadAll();
    list->deviceAt(0)->m_checked = true;
    list->deviceAt(2)->m_checked = true;
    list->LoginOrOutDev(true);
    EXPECT_NE(list->deviceAt(0)->connection(), nullptr);
    EXPECT_EQ(list->deviceAt(1)->connection(), nullptr);
    list->LoginOrOutDev(false);
    EXPECT_EQ(list->deviceAt(0)->connection(), nullptr);
    EXPECT_EQ(list->deviceAt(0)->m_connStatus, -1);
    // At exit every record with a device object is logged out.
    list->deviceAt(1)->login(false, true, QString());
    list->deviceAt(3)->login(false, true, QString());
    list->logoutAll();
    EXPECT_EQ(loginsStarted(), 0);
}

TEST_F(DeviceListTest, QuittingStopsAPacedStartUpRun)
{
    yd::ManualClock clock;
    yd::ScopedClock scoped(clock);
    addDevices(31);
    loadAll();
    list->autoLoginAtStartup();
    ASSERT_TRUE(list->batchLoginActive());
    list->stopLoginTimers();
    EXPECT_FALSE(list->batchLoginActive());
    list->logoutAll();
    clock.advance(YdEquipmentModel::kLoginTickMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(loginsStarted(), 0);
}

TEST_F(DeviceListTest, DeletionRemovesDeviceFromListTreeAndDatabase)
{
    addDevices(3);
    loadAll();
    DeviceIteminfo *d = list->deviceAt(1);
    const qint64 id = d->m_id;
    const quint64 group = quint64(d->m_groupId);
    QList<qulonglong> announced;
    QObject::connect(list.get(), &YdEquipmentModel::delDevForZEZOpReq, [&](qulonglong i) { announced << i; });
    ASSERT_TRUE(list->deleteDevice(1, &receiver, nullptr));
    EXPECT_EQ(announced, QList<qulonglong>{qulonglong(id)});
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->findDevice(quint64(id)), nullptr);
    EXPECT_FALSE(list->nameInUse(0, d->m_name));
    EXPECT_EQ(tree->findGroup(group), nullptr);
    EXPECT_TRUE(tree->channelsOfDeviceAll(quint64(id)).isEmpty());
    EXPECT_EQ(tenv.deviceLogs.last(), (QPair<qint64, int>{id, 2})); // logged as a deletion
    EXPECT_EQ(tenv.toasts.last(), languageText(1703));
    ASSERT_TRUE(yd::test::waitUntil([&] { return receiver.answers.contains({1030, 2}); }));
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TDevice WHERE ID = ?", {id}).toInt(), 0);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroup WHERE ID = ?", {group}).toInt(), 0);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroupChannel WHERE DeviceID = ?", {id}).toInt(), 0);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TDevice", {}).toInt(), 2);
}

// The list's records go with the list, a logged-in one too (as at exit):
// those it loaded, one deleted from it meanwhile (kept until then, as a page
// may still hold it) and one handed to it; a record its caller keeps stays.
TEST_F(DeviceListTest, TheRecordsTheListOwnsGoWithItAndACallersRecordStays)
{
    addDevices(3);
    loadAll();
    auto *handed = new DeviceIteminfo(true);
    handed->m_id = 9001;
    handed->m_name = QStringLiteral("Handed");
    list->adoptDevice(handed, false);
    DeviceIteminfo kept(true);
    kept.m_id = 9002;
    kept.m_name = QStringLiteral("Kept");
    list->addDevice(&kept, false);
    ASSERT_EQ(list->rowCount(), 5);
    DeviceIteminfo *deleted = list->deviceAt(1);
    list->deviceAt(2)->login(false, true, QString());
    ASSERT_NE(list->deviceAt(2)->connection(), nullptr);
    struct Case {
        const char *what;
        QPointer<DeviceIteminfo> record;
        bool goesWithTheList;
    };
    const std::vector<Case> cases{
        {"loaded", list->deviceAt(0), true},
        {"deleted from the list", deleted, true},
        {"loaded, logged in", list->deviceAt(2), true},
        {"handed to the list", handed, true},
        {"its caller's", &kept, false},
    };
    ASSERT_TRUE(list->deleteDevice(1, &receiver, nullptr));
    ASSERT_TRUE(yd::test::waitUntil([&] { return receiver.answers.contains({1030, 2}); }));
    EXPECT_FALSE(cases[1].record.isNull()) << "a deleted record is kept until the list goes";
    testers.clear();
    list.reset();
    for (const Case &c : cases)
        EXPECT_EQ(c.record.isNull(), c.goesWithTheList) << c.what;
    EXPECT_EQ(kept.m_name, "Kept");
}

TEST_F(DeviceListTest, BusyDeviceIsHeldBackWhole)
{
    addDevices(3);
    loadAll();
    DeviceIteminfo *busy = list->deviceAt(1);
    tenv.busyDevices << busy->m_id;
    // Alone: deferred, nothing changes.
    EXPECT_FALSE(list->deleteDevice(1, &receiver, nullptr));
    EXPECT_EQ(list->pendingDeletion(), busy);
    EXPECT_EQ(list->rowCount(), 3);
    // In a batch: the other two go, the busy one stays checked and listed.
    for (int r = 0; r < 3; ++r)
        list->deviceAt(r)->m_checked = true;
    const int toastsBefore = tenv.toasts.size();
    EXPECT_TRUE(list->deleteCheckedDevices(&receiver));
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->deviceAt(0), busy);
    EXPECT_TRUE(busy->m_checked);
    EXPECT_EQ(list->heldBackIds(), QList<quint64>{quint64(busy->m_id)});
    EXPECT_EQ(tenv.toasts.size(), toastsBefore + 1);
    EXPECT_NE(tree->findGroup(quint64(busy->m_groupId)), nullptr);
    ASSERT_TRUE(yd::test::waitUntil([&] { return receiver.answers.contains({1030, 2}); }));
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TDevice", {}).toInt(), 1);
    // When the query ends the retry deletes it.
    tenv.busyDevices.clear();
    EXPECT_TRUE(list->deleteDevice(0, &receiver, list->pendingDeletion()));
    EXPECT_EQ(list->rowCount(), 0);
    // Nothing checked: nothing deleted, no toast.
    EXPECT_FALSE(list->deleteCheckedDevices(&receiver));
}

// The retry of a batch deletion, once the held-back device's query ends,
// takes that device only: one checked since (to log it in, say) was never
// confirmed for deletion, and went with it, asked nothing.
TEST_F(DeviceListTest, TheRetryOfAHeldBackDeletionTakesOnlyTheHeldBackDevice)
{
    addDevices(4);
    loadAll();
    DeviceIteminfo *busy = list->deviceAt(1);
    DeviceIteminfo *later = list->deviceAt(3);
    tenv.busyDevices << busy->m_id;
    for (int r = 0; r < 3; ++r)
        list->deviceAt(r)->m_checked = true;
    EXPECT_TRUE(list->deleteCheckedDevices(&receiver));
    ASSERT_EQ(list->rowCount(), 2);
    ASSERT_TRUE(yd::test::waitUntil([&] { return receiver.answers.contains({1030, 2}); }));
    later->m_checked = true;
    tenv.busyDevices.clear();
    EXPECT_TRUE(list->deleteHeldBackDevices(&receiver));
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->deviceAt(0), later);
    EXPECT_TRUE(later->m_checked);
}

TEST_F(DeviceListTest, CheckAllHeaderChecksEveryRowAndFollowsTheRows)
{
    addDevices(3);
    loadAll();
    QTableView table;
    auto *header = new YdEquipmentHeadView(0, Qt::Horizontal, &table);
    table.setHorizontalHeader(header);
    table.setModel(list.get());
    QObject::connect(header, &YdEquipmentHeadView::checkStateChange, list.get(),
                     [&](int state) { list->onCheckStateCustomChange(state == 2, 0); });
    QObject::connect(list.get(), &YdEquipmentModel::checkStateToCustomHeaderView, header,
                     [&](Qt::CheckState state, int column) {
                         if (column == 0)
                             header->onCheckStateChangeToTable(int(state));
                     });
    table.resize(900, 300);
    table.show();
    QList<int> emitted;
    QObject::connect(header, &YdEquipmentHeadView::checkStateChange, [&](int s) { emitted << s; });
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center());
    EXPECT_EQ(list->checkedDevices().size(), 3);
    // One row unticked in the table: the header shows "some".
    EXPECT_TRUE(list->setData(list->index(1, 0), 0, Qt::CheckStateRole));
    EXPECT_EQ(header->checkState(), 1);
    // From "some" a click checks all, the next one none.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center());
    EXPECT_EQ(list->checkedDevices().size(), 3);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center());
    EXPECT_TRUE(list->checkedDevices().isEmpty());
    EXPECT_EQ(emitted, (QList<int>{2, 2, 0}));
    // A click beside the box sorts instead of checking.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center() + QPoint(0, 20));
    EXPECT_EQ(emitted.size(), 3);
}

TEST_F(DeviceListTest, CheckAllBoxOfALaterColumnSitsAfterTheColumnsBeforeIt)
{
    addDevices(1);
    loadAll();
    QTableView table;
    auto *header = new YdEquipmentHeadView(12, Qt::Horizontal, &table);
    table.setHorizontalHeader(header);
    table.setModel(list.get());
    table.resize(1600, 200);
    table.show();
    int before = 0;
    for (int c = 0; c < 12; ++c)
        before += header->sectionSize(c);
    EXPECT_EQ(header->checkBoxRect(), QRect(3 + before, 9, 13, 13));
    QList<int> emitted;
    QObject::connect(header, &YdEquipmentHeadView::checkStateChange, [&](int s) { emitted << s; });
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center());
    EXPECT_EQ(emitted, (QList<int>{2, 0}));
}

} // namespace
