// The device-management view's maintenance pages over the real device list
// and tree of an encrypted database: the health rows (with a recorder whose
// disks the simulator reports), the custom channel-group editor with its
// alarm-link job, and the first-run wizard, driven with real clicks.
#include "tree_fixture.h"

#include "customgroupwidget.h"
#include "databasewrap.h"
#include "devsim_process.h"
#include "dialog_base.h"
#include "httpobj.h"
#include "language_text.h"
#include "test_support.h"
#include "widget_device_health.h"
#include "ydchanneldata.h"
#include "yddevtreeview.h"
#include "ydevicehealthmodel.h"
#include "ydnetworkserial.h"
#include "ydtreemodelproxy.h"
#include "ydwizardwidget.h"
#include "ydequipmentmanagement.h"
#include "widget_device_group.h"
#include <QTabWidget>
#include "ydlineedit.h"
#include <QAction>
#include "ydviews.h"
#include "dbevents.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void shot(QWidget *w, const QString &name)
{
    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    EXPECT_TRUE(w->grab().save(yd::test::binDir() + "/../screenshots/" + name));
}

TEST(DeviceHealthChannels, RunsOfReportingChannelsAreWrittenFirstToLast)
{
    const struct {
        QList<int> counted;
        const char *text;
    } cases[] = {
        {{1, 2, 3, 5}, "CH1~CH3; CH5; "},
        {{4, 5, 6, 7, 8}, "CH4~CH8; "},
        {{3}, "CH3; "},
        {{2, 4, 6}, "CH2; CH4; CH6; "},
        {{}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(YdDeviceHealthModel::channelSummary(c.counted), QString(c.text));
}

// Records the alarm-link rows the editor asks for, and whether its job ran
// inside a transaction on the "Alarm" worker.
class LinkEnv : public treetest::RecordingTreeEnv {
public:
    QList<YdChannelRecord> linked;
    bool inTransaction = false;
    void addDefaultAlarmConfigs(ydDataBase *db, const QList<YdChannelRecord> &rows) override
    {
        inTransaction = db->inTransaction();
        linked << rows;
    }
    int busy = 0;
    void showBusy(const QPoint &, int) override { ++busy; }
    void hideBusy() override { --busy; }
};

class MaintenancePages : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        YdTreeEnv::install(&env);
    }
    void TearDown() override
    {
        YdTreeEnv::switches() = YdTreeSwitches();
        TreeTest::TearDown();
    }
    DeviceIteminfo *deviceNamed(const QString &name)
    {
        for (DeviceIteminfo *d : list->allDevices())
            if (d->m_name == name)
                return d;
        return nullptr;
    }
    // Gives `d` channel records with the status bytes given (0: nothing
    // reported).
    static void setChannelStates(DeviceIteminfo *d, const QList<int> &states)
    {
        qDeleteAll(d->m_channels);
        d->m_channels.clear();
        for (int i = 0; i < states.size(); ++i) {
            auto *c = new ydChannelData();
            c->row.NO = quint64(i);
            c->status = states[i];
            d->m_channels << c;
        }
    }
    LinkEnv env;
};

TEST_F(MaintenancePages, HealthRowsShowRecordersAndCamerasButNoSwitch)
{
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"http_api"})) << sim.error().toStdString();
    const quint64 site = addGroupRow("Site", 1);
    addDeviceRows("Hall", site, 4, 3);
    addDeviceRows("Switch", site, 0, 7);
    addDeviceRows("Gate", site, 8, 4);
    addDeviceRows("Old", site, 2, 3);
    loadAll();
    QNetworkAccessManager nam;
    DeviceIteminfo *hall = deviceNamed("Hall"), *gate = deviceNamed("Gate"), *old = deviceNamed("Old"),
                   *sw = deviceNamed("Switch");
    ASSERT_TRUE(hall && gate && old && sw);
    // The recorder's HTTP API is the simulator's; the camera is offline; the
    // old recorder speaks only the SDK protocol; the switch is online.
    for (DeviceIteminfo *d : {hall, sw}) {
        d->m_portType = 0;
        d->m_webPort = sim.port("http_api");
        d->m_user = "admin";
        d->m_password = "Admin123!";
        d->m_httpObj = new httpObj(d, d, &nam);
        d->m_serial = new YdNetworkSerial(d, d->m_httpObj);
        QObject::connect(d->m_httpObj, &httpObj::HttpResp, d, &DeviceIteminfo::recHttpResp);
        d->m_connStatus = 1;
    }
    old->m_portType = 2;
    old->m_connStatus = 1;
    setChannelStates(hall, {1, 1, 1, 0});
    setChannelStates(gate, {0, 0, 0, 2, 2, 2, 2, 2});
    setChannelStates(old, {0, 0});

    Widget_Device_Health page(nullptr, list.get());
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    page.setRefreshDelay(50);
    page.resize(900, 300);
    page.show();
    const auto disksAsked = [&] {
        int n = 0;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            n += v.toObject().value("path").toString() == "/API/StorageConfig/Disk/Get";
        return n;
    };
    // Only the online recorder with an HTTP API is asked, once per query.
    ASSERT_TRUE(yd::test::waitUntil([&] { return !hall->m_diskSpaceText.isEmpty(); }));
    EXPECT_EQ(disksAsked(), 1);
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    EXPECT_FALSE(page.refreshButton()->isEnabled());
    ASSERT_TRUE(yd::test::waitUntil([&] { return page.refreshButton()->isEnabled(); }));
    // The button comes back after its delay, not after the answer: on a
    // loaded machine the second query may reach the recorder only later.
    EXPECT_TRUE(yd::test::waitUntil([&] { return disksAsked() >= 2; }));
    EXPECT_EQ(disksAsked(), 2);
    EXPECT_EQ(env.toasts, QStringList{languageText(209)});

    QStringList rows;
    for (int r = 0; r < page.model()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < page.model()->columnCount(); ++c)
            cells << page.model()->index(r, c).data().toString();
        rows << cells.join('|');
    }
    const QString none = languageText(155), on = languageText(1688), off = languageText(1006);
    EXPECT_EQ(rows, (QStringList{"1|Hall|" + on + "|CH1~CH3; |2G/4G; |2Hour/10Hour; ",
                                 "2|Gate|" + off + "|CH4~CH8; |" + none + "|" + none,
                                 "3|Old|" + on + "|" + none + "|" + none + "|" + none}));
    EXPECT_EQ(page.model()->headerData(4, Qt::Horizontal).toString(), languageText(2829) + " (G)");
    EXPECT_EQ(page.model()->index(0, 1).data(Qt::TextAlignmentRole).toInt(), 132);
    EXPECT_EQ(page.table()->columnWidth(0), 20);
    EXPECT_EQ(page.table()->columnWidth(2), 80);
    shot(&page, "device_health.png");

    // A connection change rebuilds the rows.
    gate->m_connStatus = 1;
    emit list->devConnectStatusChange(quint64(gate->m_id));
    EXPECT_EQ(page.model()->index(1, 2).data().toString(), on);
    for (DeviceIteminfo *d : {hall, sw})
        d->m_enabled = false;
}

TEST(DeviceStatusSections, FourFixedRows)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    ydDeviceStatusModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m.rowCount(), 4);
    const int texts[] = {1950, 1963, 2015, 2016};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(m.index(r).data(ydDeviceStatusModel::kTextRole).toString(), languageText(texts[r]));
        EXPECT_FALSE(languageText(texts[r]).isEmpty());
        EXPECT_EQ(m.index(r).data(Qt::TextAlignmentRole).toInt(), 132);
        EXPECT_FALSE(m.index(r).data(Qt::DisplayRole).isValid());
    }
}

class CustomGroups : public MaintenancePages {
protected:
    void SetUp() override
    {
        MaintenancePages::SetUp();
        const quint64 site = addGroupRow("Site", 1);
        camA = addDeviceRows("CamA", site, 3, 4, &groupA);
        loadAll();
        YdTreeEnv::switches().customGroups = true;
    }
    ydItemData *channelA(int i) { return tree->findGroup(groupA)->childAt(i); }
    qint64 camA = 0;
    quint64 groupA = 0;
};

TEST_F(CustomGroups, CopiedChannelsEnterTheGroupAndGetTheirAlarmLinks)
{
    auto *lobby = new ydGroupData();
    lobby->setName("Lobby");
    lobby->parentId = 2;
    lobby->groupType = 2;
    lobby->offline = 0;
    ASSERT_TRUE(tree->addGroup(lobby, true));
    CustomGroupWidget page(nullptr, tree.get());
    page.resize(900, 600);
    page.show();
    page.groupProxy()->update();
    page.sourceProxy()->update();
    page.groupTree()->expandAll();
    page.sourceTree()->expandAll();

    // No group chosen: the tree view refuses and nothing changes.
    ASSERT_TRUE(tree->setData(tree->modelIndexOf(channelA(0)), 2, YdCheckRole::CustomGroup));
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    EXPECT_EQ(env.toasts, QStringList{languageText(1723)});
    EXPECT_EQ(lobby->childCount(), 0);

    env.toasts.clear();
    const QModelIndex at = page.groupProxy()->mapFromSource(tree->modelIndexOf(lobby));
    ASSERT_TRUE(at.isValid());
    QTest::mouseClick(page.groupTree()->viewport(), Qt::LeftButton, {}, page.groupTree()->visualRect(at).center());
    ASSERT_EQ(ydTreeModel::itemOf(page.groupProxy()->mapToSource(page.groupTree()->currentIndex())), lobby);
    ASSERT_TRUE(tree->setData(tree->modelIndexOf(channelA(2)), 2, YdCheckRole::CustomGroup));
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    EXPECT_EQ(env.busy, 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !env.toasts.isEmpty(); }));
    EXPECT_EQ(env.toasts, QStringList{languageText(1798)});
    EXPECT_EQ(env.busy, 0);
    ASSERT_EQ(lobby->childCount(), 2);
    DataBaseWrap::instance("Alarm")->sendSql([](ydDataBase *) {});
    ASSERT_EQ(env.linked.size(), 2);
    EXPECT_TRUE(env.inTransaction);
    QList<quint64> numbers;
    for (const YdChannelRecord &r : env.linked) {
        EXPECT_EQ(r.GroupID, lobby->id());
        EXPECT_EQ(qint64(r.DeviceID), camA);
        EXPECT_NE(r.ID, 0u);
        numbers << r.NO;
    }
    EXPECT_EQ(numbers, (QList<quint64>{0, 2}));
    flushDatabase();
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroupChannel WHERE GroupID = ?", {lobby->id()}).toInt(), 2);
    shot(&page, "custom_groups.png");
}

// Both tree filters start hidden with their search action drawn, and each
// filters its own side only.
TEST_F(CustomGroups, TheFiltersStartHiddenWithADrawnSearchAction)
{
    CustomGroupWidget page(nullptr, tree.get());
    page.show();
    EXPECT_FALSE(page.asGroupsBox()->isChecked());
    for (ydBaseLineEdit *f : {page.deviceFilter(), page.groupFilter()}) {
        SCOPED_TRACE(f->objectName().toStdString());
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->placeholderText(), languageText(475));
        EXPECT_FALSE(languageText(475).isEmpty());
        QAction *search = nullptr;
        for (QAction *a : f->actions())
            if (!a->icon().isNull() && a->objectName() != QLatin1String("_q_qlineeditclearaction"))
                search = a;
        ASSERT_TRUE(search);
        EXPECT_FALSE(search->icon().pixmap(20, 20).isNull());
    }
}

// The device-management page makes the editor with every page; only the
// builds with custom groups show it, as the tab after the group page.
TEST_F(CustomGroups, TheDeviceManagementPageHoldsTheEditorAsATabOfTheCustomGroupBuilds)
{
    YdEquipmentmanagement::setCustomGroupPageMaker(
        [this](QWidget *parent) -> QWidget * { return new CustomGroupWidget(parent, tree.get()); });
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        YdTreeEnv::switches().customGroups = shown;
        YdEquipmentmanagement page;
        page.show();
        auto *editor = qobject_cast<CustomGroupWidget *>(page.customGroupPage());
        ASSERT_TRUE(editor);
        const int tab = page.tabWidget()->indexOf(editor);
        if (shown) {
            EXPECT_EQ(tab, page.tabWidget()->indexOf(page.groupPage()) + 1);
            EXPECT_EQ(page.tabWidget()->tabText(tab), languageText(1721));
            EXPECT_FALSE(languageText(1721).isEmpty());
        } else {
            EXPECT_EQ(tab, -1);
            EXPECT_FALSE(editor->isVisible());
        }
    }
    YdEquipmentmanagement::setCustomGroupPageMaker({});
}

// A second copy made before the first one's answer: each answer enters its
// own channels, once, and a channel in both copies is copied once.
TEST_F(CustomGroups, TwoCopiesBeforeTheFirstAnswerEachEnterTheirOwnChannels)
{
    auto *lobby = new ydGroupData();
    lobby->setName("Lobby");
    lobby->parentId = 2;
    lobby->groupType = 2;
    lobby->offline = 0;
    ASSERT_TRUE(tree->addGroup(lobby, true));
    CustomGroupWidget page(nullptr, tree.get());
    page.show();
    page.groupProxy()->update();
    page.groupTree()->expandAll();
    page.groupTree()->setCurrentIndex(page.groupProxy()->mapFromSource(tree->modelIndexOf(lobby)));
    for (const QList<int> &ticked : {QList<int>{0, 1}, QList<int>{1, 2}}) {
        for (int i : ticked)
            ASSERT_TRUE(tree->setData(tree->modelIndexOf(channelA(i)), 2, YdCheckRole::CustomGroup));
        QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(yd::test::waitUntil([&] { return env.toasts.size() == 2; }));
    EXPECT_EQ(env.toasts, (QStringList{languageText(1798), languageText(1798)}));
    QList<quint64> numbers;
    for (ydItemData *c : lobby->children())
        numbers << static_cast<ydChannelData *>(c)->row.NO;
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<quint64>{0, 1, 2}));
    EXPECT_TRUE(page.groupTree()->exportList().isEmpty());
    flushDatabase();
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroupChannel WHERE GroupID = ?", {lobby->id()}).toInt(), 3);
}

// An insert the database refused: the copies go, none enters the tree, and
// the next export starts from nothing of them.
TEST_F(CustomGroups, AFailedInsertFreesTheCopiesAndSaysSo)
{
    auto *lobby = new ydGroupData();
    lobby->setName("Lobby");
    lobby->parentId = 2;
    lobby->groupType = 2;
    lobby->offline = 0;
    ASSERT_TRUE(tree->addGroup(lobby, true));
    CustomGroupWidget page(nullptr, tree.get());
    page.show();
    page.groupProxy()->update();
    page.groupTree()->expandAll();
    page.groupTree()->setCurrentIndex(page.groupProxy()->mapFromSource(tree->modelIndexOf(lobby)));
    ASSERT_TRUE(tree->setData(tree->modelIndexOf(channelA(1)), 2, YdCheckRole::CustomGroup));
    // The table is gone: the insert fails in the database.
    flushDatabase();
    exec("DROP TABLE TGroupChannel");
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    ASSERT_EQ(page.groupTree()->exportList().size(), 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !env.toasts.isEmpty(); }));
    EXPECT_TRUE(page.groupTree()->exportList().isEmpty());
    EXPECT_EQ(lobby->childCount(), 0);
    EXPECT_EQ(env.toasts, QStringList{languageText(1061)});
    EXPECT_EQ(env.busy, 0);
    EXPECT_TRUE(env.linked.isEmpty());
}

TEST_F(CustomGroups, ADeleteAnswerOnlyHidesTheBusyIndicator)
{
    CustomGroupWidget page(nullptr, tree.get());
    env.busy = 1;
    QDataBaseEvent answer(1032, 2, true, nullptr);   // sent, not posted: the caller keeps it
    QCoreApplication::sendEvent(&page, &answer);
    EXPECT_EQ(env.busy, 0);
    EXPECT_TRUE(env.toasts.isEmpty());
    EXPECT_TRUE(env.linked.isEmpty());
}

TEST(FirstRunWizard, EachChoiceEndsWithItsResultAndItIsOfferedOnlyToAnEmptyList)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    for (int choice : {1, 0}) {
        auto *w = new ydWizardWidget;
        Dialog_Base frame(w, languageText(2612));
        QTimer::singleShot(0, &frame, [&] {
            if (choice == 1)
                shot(&frame, "first_run_wizard.png");
            for (QLabel *l : w->findChildren<QLabel *>())
                EXPECT_FALSE(l->text().isEmpty()) << l->objectName().toStdString();
            QTest::mouseClick(choice ? w->autoButton() : w->manualButton(), Qt::LeftButton);
        });
        EXPECT_EQ(frame.exec(), choice);
    }
    EXPECT_TRUE(ydWizardWidget::offered(true, false, 0));
    EXPECT_FALSE(ydWizardWidget::offered(true, false, 1));
    EXPECT_FALSE(ydWizardWidget::offered(true, true, 0));
    EXPECT_FALSE(ydWizardWidget::offered(false, false, 0));
}

} // namespace
