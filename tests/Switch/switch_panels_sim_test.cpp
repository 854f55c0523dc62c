// The advanced settings page, the switch status dialog and the switch details
// panel against the simulated switch: what the switch receives, what its
// replies show, and refusals, silences and replies of the wrong form.
#include "switch_settings_fixture.h"

#include "switch_panels_fixture.h"
#include "switchstatusopeners.h"
#include "ydalarmconfigbtn.h"
#include "ydcombobox.h"
#include "ydevicedetails.h"
#include "ydevicestatuspage.h"
#include "ydgraphicsview.h"
#include "ydlineedit.h"
#include "ydportdelegates.h"
#include "ydremoteswitchsettingportflags.h"
#include "ydremoteswitchsettingadvancedconfig.h"
#include "ydremoteswitchsettingvlanitem.h"
#include "ydswitchdevsimulation.h"

#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

using namespace switch_settings;

namespace {

const QString kAdvGet = "/API/switch/advancedConfig/Get", kAdvSet = "/API/switch/advancedConfig/Set";
const QString kStatusGet = "/API/switch/portConfig/status/Get", kStatusClear = "/API/switch/portConfig/status/Clear";
const QString kInfoGet = "/API/switch/portConfig/info/Get";

// Runs `act` on the next modal frame, once; closes it when `act` left it open.
void whenModal(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w && ++*tries < 400)
            return;
        timer->stop();
        timer->deleteLater();
        if (!w) {
            ADD_FAILURE() << "no modal frame";
            return;
        }
        act(w);
        if (auto *frame = qobject_cast<QDialog *>(w); frame && frame->isVisible())
            frame->done(-1);
    });
    timer->start(25);
}

void clickListItem(QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
}

// Presses and releases the modify (0) or delete (1) button of a VLAN row.
void clickRowButton(QTableView *table, int row, int button)
{
    const QRect cell = table->visualRect(table->model()->index(row, ydRemoteVlanDelegate::ButtonColumn));
    const QPoint at = ydRemoteVlanDelegate::buttonRect(cell, button).center();
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QString cellText(QAbstractItemModel *m, int row, int column) { return m->index(row, column).data().toString(); }

} // namespace

class SwitchPanels : public SwitchSettings {
protected:
    void SetUp() override
    {
        SwitchSettings::SetUp();
        if (HasFatalFailure())
            return;
        // The main window is there, the topology page is not open.
        yd::sw::installSwitchStatusDialogs([] { return nullptr; });
    }
    QJsonObject advancedState(const QJsonObject &set = {}, const QString &sw = "big")
    {
        return sim.command("http_api_switch", "advanced", {{"switch", sw}, {"set", set}});
    }
    QJsonObject switchStatus(const QJsonObject &set = {}, const QString &sw = "big")
    {
        return sim.command("http_api_switch", "status", {{"switch", sw}, {"set", set}});
    }
    // The messages the small switch's first port has sent.
    void setSentMessages(int sent)
    {
        switchStatus({{"ports", QJsonArray{QJsonObject{{"index", 1}, {"send_messages", sent}}}}}, "small");
    }
    // The small switch's status page with a 1 s request time-out, once its
    // first poll shows 500 messages sent.
    std::unique_ptr<YdDeviceStatusPage> statusPageAt500()
    {
        setSentMessages(500);
        auto page = std::make_unique<YdDeviceStatusPage>(device("small"));
        page->setRequestTimeout(1);
        if (!yd::test::waitUntil([&] { return cellText(page->statisticsModel(), 0, 1) == "500"; }, 30000))
            return nullptr;
        return page;
    }
    // Opens the dialog of the 16-port switch on its advanced page and waits
    // for its first record.
    ydRemoteSwitchSettingAdvancedConfig *openAdvanced()
    {
        state({{"vlan", true}});
        openDialog("big");
        if (HasFatalFailure())
            return nullptr;
        clickListItem(dialog->pageList(), 5);
        ydRemoteSwitchSettingAdvancedConfig *page = dialog->advancedPage();
        EXPECT_EQ(dialog->mainStack()->currentIndex(), 5);
        EXPECT_TRUE(yd::test::waitUntil([&] { return page->vlanEntries().size() == 1; }, 30000));
        return page;
    }
    QJsonArray faceMembers() { return advancedState().value("members").toArray(); }
    // Whether `sw` has written (or failed to write) the answer to its n-th
    // request of `path`.
    bool answered(const QString &path, int n, const QString &sw = "small")
    {
        int seen = 0;
        for (const QJsonValue &v : sim.command("http_api_switch", "requests", {{"switch", sw}}).value("requests").toArray()) {
            const QJsonObject r = v.toObject();
            if (r.value("path").toString() == path && seen++ == n)
                return r.value("done").toBool() || r.value("write_failed").toBool();
        }
        return false;
    }
    // From now on counts, by request index, the numbered replies `sw`'s record
    // hands its windows. The windows take a reply while it is handed out, so
    // a count that has grown says each of them has done with it what it does.
    void countHandedReplies(const QString &sw = "small")
    {
        QObject::connect(device(sw), &DeviceIteminfo::sendSwitchPollReply,
                         [this](int index, const QJsonObject &, int, qlonglong) { ++handed[index]; });
    }
    bool waitHanded(int index, int n)
    {
        return yd::test::waitUntil([&] { return handed.value(index) >= n; }, 30000);
    }
    QHash<int, int> handed;
};

TEST_F(SwitchPanels, AdvancedPageReadsAddsChangesAndDeletesVlansAtTheSwitch)
{
    ydRemoteSwitchSettingAdvancedConfig *page = openAdvanced();
    ASSERT_TRUE(page);
    EXPECT_TRUE(waitToast(209));
    EXPECT_TRUE(page->tabs()->isEnabled());
    EXPECT_EQ(page->vlanEntries()[0].alias, "default");

    // Add VLAN 20 with port 3 untagged.
    clearToast();
    whenModal([](QWidget *frame) {
        auto *item = frame->findChild<ydRemoteSwitchSettingVlanItem *>();
        ASSERT_TRUE(item);
        QTest::keyClicks(item->idField(), "20");
        QTest::keyClicks(item->nameField(), "cams");
        item->frontPanel()->grab();
        QTest::mouseClick(item->frontPanel(), Qt::LeftButton, Qt::NoModifier,
                          ydSwitchDevSimulation::vlanCellRect(2).center());
        QDir().mkpath(yd::test::binDir() + "/../screenshots");
        frame->grab().save(yd::test::binDir() + "/../screenshots/switch_settings_vlan_entry.png");
        QTest::mouseClick(item->saveButton(), Qt::LeftButton);
    });
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCount(kAdvSet, 1));
    EXPECT_TRUE(waitToast(222));
    QJsonArray members = faceMembers();
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[1].toObject().value("vlan_id").toInt(), 20);
    EXPECT_EQ(members[1].toObject().value("custom_alias").toString(), "cams");
    EXPECT_EQ(members[1].toObject().value("group_id").toInt(), 1);
    EXPECT_EQ(members[1].toObject().value("flags").toArray().at(2).toInt(), 1);
    EXPECT_EQ(advancedState().value("pvids").toArray().at(2).toInt(), 20);
    ASSERT_EQ(page->vlanModel()->rowCount(), 2);
    EXPECT_EQ(cellText(page->vlanModel(), 1, 2), " 3");
    screenshot("advanced");

    // Rename it through the row's modify button.
    whenModal([](QWidget *frame) {
        auto *item = frame->findChild<ydRemoteSwitchSettingVlanItem *>();
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->idField()->isEnabled());
        item->nameField()->clear();
        QTest::keyClicks(item->nameField(), "cameras");
        QTest::mouseClick(item->saveButton(), Qt::LeftButton);
    });
    clickRowButton(page->vlanTable(), 1, 0);
    ASSERT_TRUE(waitCount(kAdvSet, 2));
    EXPECT_TRUE(yd::test::waitUntil([&] {
        return faceMembers().size() == 2 && faceMembers()[1].toObject().value("custom_alias").toString() == "cameras";
    }));
    EXPECT_EQ(requests(kAdvSet).last().value("data").toObject().value("advance_config").toObject().value("msgType"), 1);

    // Delete asks first: "no" sends nothing, "yes" deletes at the switch.
    whenModal([](QWidget *frame) {
        auto *box = frame->findChild<Widget_ConfirmBox *>();
        ASSERT_TRUE(box);
        QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
    });
    clickRowButton(page->vlanTable(), 1, 1);
    QTest::qWait(100);
    EXPECT_EQ(count(kAdvSet), 2);
    whenModal([](QWidget *frame) {
        auto *box = frame->findChild<Widget_ConfirmBox *>();
        ASSERT_TRUE(box);
        QTest::mouseClick(box->yesButton(), Qt::LeftButton);
    });
    clickRowButton(page->vlanTable(), 1, 1);
    ASSERT_TRUE(waitCount(kAdvSet, 3));
    EXPECT_TRUE(yd::test::waitUntil([&] { return faceMembers().size() == 1; }));
    EXPECT_EQ(advancedState().value("pvids").toArray().at(2).toInt(), 1);
    EXPECT_EQ(page->vlanModel()->rowCount(), 1);
}

TEST_F(SwitchPanels, RefusedAndUnansweredSetsShowAFailureAndReloadTheSwitchState)
{
    ydRemoteSwitchSettingAdvancedConfig *page = openAdvanced();
    ASSERT_TRUE(page);
    using Toggle = YdAlarmConfigBtn *(ydRemoteSwitchSettingAdvancedConfig::*)() const;
    const struct {
        const char *what;
        QJsonObject mode; // of the Set
        int timeout;
        Toggle toggle;    // what the operator turns on before Save
        const char *key;  // its state at the switch
        QString toast;
    } cases[] = {
        {"refused", {{"mode", "error"}, {"status", 400}, {"body", QJsonObject{{"error_code", "param_error"}}}}, 20,
         &ydRemoteSwitchSettingAdvancedConfig::stormSwitch, "storm", "param_error"},
        // The switch keeps no link aggregation beside VLANs.
        {"refused for VLANs", {{"mode", "auto"}}, 20, &ydRemoteSwitchSettingAdvancedConfig::aggregationSwitch,
         "link_aggregation", languageText(2567)},
        {"unanswered", {{"mode", "silence"}}, 1, &ydRemoteSwitchSettingAdvancedConfig::stormSwitch, "storm",
         languageText(2405)},
    };
    for (const auto &c : cases) {
        mode(kAdvSet, c.mode.value("mode").toString(), c.mode);
        dialog->setRequestTimeout(c.timeout);
        const int gets = count(kAdvGet), sets = count(kAdvSet);
        YdAlarmConfigBtn *toggle = (page->*c.toggle)();
        QTest::mouseClick(toggle, Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return toggle->getStatus(); }, 2000));
        clearToast();
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCount(kAdvSet, sets + 1)) << c.what;
        EXPECT_TRUE(yd::test::waitUntil([&] { return toast() == c.toast; }, 30000)) << c.what;
        // The page reads the switch again and shows what it kept, with no
        // success toast over the failure, and reads it once.
        EXPECT_TRUE(waitCount(kAdvGet, gets + 1)) << c.what;
        EXPECT_TRUE(yd::test::waitUntil([&] { return !toggle->getStatus(); }, 30000)) << c.what;
        EXPECT_FALSE(advancedState().value(QLatin1String(c.key)).toBool()) << c.what;
        QTest::qWait(200);
        EXPECT_EQ(toast(), c.toast) << c.what;
        EXPECT_EQ(count(kAdvGet), gets + 1) << c.what;
    }
}

TEST_F(SwitchPanels, AdvancedRepliesOfTheWrongFormChangeNothing)
{
    ydRemoteSwitchSettingAdvancedConfig *page = openAdvanced();
    ASSERT_TRUE(page);
    QJsonArray shortPvids;
    for (int i = 0; i < 10; ++i)
        shortPvids.append(1);
    const QJsonObject goodMember{{"vlan_id", 1}, {"group_id", 0}, {"custom_alias", "x"}, {"flags", QJsonArray()}};
    const struct {
        const char *what;
        QString mode;
        QJsonObject body;
    } cases[] = {
        {"not JSON", "nonjson", {}},
        {"no record", "reply", QJsonObject{{"result", "success"}}},
        {"switch as text", "reply",
         QJsonObject{{"data", QJsonObject{{"advance_config", QJsonObject{{"vlan_switch", "off"}}}}}}},
        {"short PVID array", "reply",
         QJsonObject{{"data", QJsonObject{{"advance_config", QJsonObject{{"vlan_switch", false}, {"portAttrs", shortPvids}}}}}}},
        {"short flags", "reply",
         QJsonObject{{"data", QJsonObject{{"advance_config", QJsonObject{{"vlan_switch", false},
                                                                           {"vlan_member", QJsonArray{goodMember}}}}}}}},
    };
    for (const auto &c : cases) {
        mode(kAdvGet, c.mode, {{"body", c.body}});
        const int gets = count(kAdvGet);
        clearToast();
        QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCount(kAdvGet, gets + 1)) << c.what;
        EXPECT_TRUE(waitToast(2384)) << c.what;
        EXPECT_EQ(page->vlanEntries().size(), 1) << c.what;
        EXPECT_EQ(page->portPvids().size(), 18) << c.what;
        EXPECT_TRUE(page->vlanSwitch()->getStatus()) << c.what;
        EXPECT_TRUE(page->tabs()->isEnabled()) << c.what;
    }
}

TEST_F(SwitchPanels, SavingIsolatedPortsTurnsTheVlanSwitchOff)
{
    // Port 1 of the switch is isolated; the dialog has read it.
    state({{"ports", QJsonArray{QJsonObject{{"index", 1}, {"port_isolate_switch", true}}}}});
    ydRemoteSwitchSettingAdvancedConfig *page = openAdvanced();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->vlanSwitch()->getStatus());
    emit dialog->isolationPage()->SavePortIsolationInfo();
    EXPECT_FALSE(page->vlanSwitch()->getStatus());
    EXPECT_FALSE(page->tabs()->isEnabled());
    ASSERT_TRUE(waitCount("/API/switch/portConfig/info/Set", 1));
}

TEST_F(SwitchPanels, StatusDialogPollsBothRecordsAndShowsEachPort)
{
    switchStatus({{"ports", QJsonArray{QJsonObject{{"index", 1}, {"send_messages", 1234567}, {"receive_messages", 999},
                                                   {"output_power", "4.2W"}},
                                       QJsonObject{{"index", 3}, {"send_messages", 7}}}}});
    // The electric ports are PoE ports; port 2 is down.
    QJsonArray facePorts;
    for (int p = 1; p <= 16; ++p)
        facePorts.append(QJsonObject{{"index", p}, {"port_category", "poe"}, {"link_state", "online"}});
    facePorts.append(QJsonObject{{"index", 2}, {"link_state", "offline"}});
    facePorts.append(QJsonObject{{"index", 1}, {"port_rate", 2}, {"flow_ctrl", true}, {"poe_switch", false}});
    state({{"ports", facePorts}});
    YdDeviceStatusPage page(device("big"));
    page.resize(1300, 600);
    page.show();
    ASSERT_TRUE(yd::test::waitUntil([&] { return page.portModel()->rowCount() == 18; }, 30000));
    EXPECT_EQ(count(kStatusGet), 1);
    EXPECT_EQ(count(kInfoGet), 1);
    EXPECT_EQ(requests(kStatusGet).first(), QJsonObject());
    // The 16-port model has the reduced statistics.
    EXPECT_EQ(page.statisticsModel()->kind(), ydDevStatusModel::ReducedStatistics);
    QAbstractItemModel *ports = page.portModel();
    EXPECT_EQ(cellText(ports, 0, 0), "Eth1");
    EXPECT_EQ(cellText(ports, 0, 1), "100M");
    EXPECT_EQ(cellText(ports, 0, 3), languageText(75));
    EXPECT_EQ(cellText(ports, 1, 1), "--");
    EXPECT_EQ(cellText(ports, 17, 0), "G2");
    QAbstractItemModel *stats = page.statisticsModel();
    EXPECT_EQ(cellText(stats, 0, 1), "1,234,567");
    EXPECT_EQ(cellText(stats, 0, 2), "999");
    EXPECT_EQ(cellText(stats, 2, 1), "7");
    // PoE rows are the 16 electric ports.
    QAbstractItemModel *poe = page.poeModel();
    ASSERT_EQ(poe->rowCount(), 16);
    EXPECT_EQ(cellText(poe, 0, 1), languageText(70));
    EXPECT_EQ(cellText(poe, 0, 2), "4.2W");
    EXPECT_EQ(cellText(poe, 15, 0), "Eth16");
    EXPECT_EQ(cellText(poe, 15, 1), languageText(75));
    EXPECT_TRUE(page.refreshTimer()->isActive());
    EXPECT_EQ(page.refreshTimer()->interval(), 10000);
    // The details panel got the status reply, without a timer of its own.
    EXPECT_EQ(page.detailsPanel()->powerLabel()->text(), "12.5W/120W");
    EXPECT_FALSE(page.detailsPanel()->pollTimer()->isActive());
    EXPECT_TRUE(page.detailsPanel()->baseGroup()->isHidden());

    // The interval box restarts the timer; Refresh polls at once.
    page.intervalBox()->setCurrentIndex(0);
    EXPECT_EQ(page.refreshTimer()->interval(), 5000);
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(waitCount(kStatusGet, 2));
    EXPECT_TRUE(waitCount(kInfoGet, 2));

    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    const QString shots = yd::test::binDir() + "/../screenshots/switch_status_";
    const char *names[] = {"device", "ports", "statistics", "poe"};
    for (int row = 0; row < 4; ++row) {
        const QModelIndex at = page.pageList()->model()->index(row, 0);
        QTest::mouseClick(page.pageList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          page.pageList()->visualRect(at).center());
        EXPECT_EQ(page.stack()->currentIndex(), row);
        page.grab().save(shots + names[row] + ".png");
    }
}

TEST_F(SwitchPanels, ClearZeroesTheCountersOnlyOnceTheSwitchHasReset)
{
    switchStatus({{"ports", QJsonArray{QJsonObject{{"index", 1}, {"send_messages", 500}}}}}, "small");
    YdDeviceStatusPage page(device("small"));
    page.show();
    ASSERT_TRUE(yd::test::waitUntil([&] { return page.statisticsModel()->rowCount() == 5; }, 30000));
    EXPECT_EQ(cellText(page.statisticsModel(), 0, 1), "500");

    // Refused: the counters stay, the operator is told, the switch is read again.
    mode(kStatusClear, "error", {{"status", 500}}, "small");
    const int polls = count(kStatusGet, "small");
    QTest::mouseClick(page.clearButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCount(kStatusClear, 1, "small"));
    // The refusal is told as a clear that failed, never as a failed save.
    EXPECT_TRUE(yd::test::waitUntil([&] { return toast() == "The port counters could not be cleared."; }, 30000))
        << toast().toStdString();
    EXPECT_TRUE(waitCount(kStatusGet, polls + 1, "small"));
    EXPECT_EQ(cellText(page.statisticsModel(), 0, 1), "500");
    EXPECT_EQ(switchStatus({}, "small").value("clears").toInt(), 0);

    // Confirmed: zero at once, and the switch's own counters from then on.
    mode(kStatusClear, "auto", {}, "small");
    QTest::mouseClick(page.clearButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return cellText(page.statisticsModel(), 0, 1) == "0"; }, 30000));
    EXPECT_EQ(switchStatus({}, "small").value("clears").toInt(), 1);
    EXPECT_FALSE(page.clearPending());

    // A device without its HTTP client sends nothing and zeroes nothing.
    DeviceIteminfo offline(true);
    offline.m_devTypeCode = kType4;
    YdDeviceStatusPage none(&offline);
    QTest::mouseClick(none.clearButton(), Qt::LeftButton);
    EXPECT_FALSE(none.clearPending());
}

// A status page closes with its counter reset on its way; the next page of
// the switch resets the counters too. The closed page's refusal, coming
// first, is not the open page's: it tells nothing of it, and zeroes the
// counters once its own reset is confirmed.
TEST_F(SwitchPanels, AClosedPagesResetReplyIsNotTheNextPages)
{
    httpObj *http = device("small")->httpClient();
    {
        const std::unique_ptr<YdDeviceStatusPage> closed = statusPageAt500();
        ASSERT_TRUE(closed);
        closed->setRequestTimeout(60);
        closed->refreshTimer()->stop();
        mode(kStatusClear, "error", {{"status", 500}, {"gate", "closed page"}}, "small");
        QTest::mouseClick(closed->clearButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCount(kStatusClear, 1, "small"));
    }
    const std::unique_ptr<YdDeviceStatusPage> statusPage = statusPageAt500();
    ASSERT_TRUE(statusPage);
    YdDeviceStatusPage &page = *statusPage;
    page.setRequestTimeout(60);
    page.refreshTimer()->stop();
    ASSERT_TRUE(yd::test::waitUntil([&] { return http->pendingCount() == 1; }, 30000)) << "the closed page's reset";
    mode(kStatusClear, "auto", {{"gate", "own"}}, "small");
    clearToast();
    QTest::mouseClick(page.clearButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCount(kStatusClear, 2, "small"));

    countHandedReplies();
    sim.command("http_api_switch", "open_gate", {{"gate", "closed page"}});
    ASSERT_TRUE(yd::test::waitUntil([&] { return http->pendingCount() <= 1; }, 30000));
    ASSERT_TRUE(waitHanded(yd::sw::kStatusClearIndex, 1)) << "the closed page's reset reply";
    EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();
    EXPECT_TRUE(page.clearPending());
    EXPECT_EQ(cellText(page.statisticsModel(), 0, 1), "500");

    sim.command("http_api_switch", "open_gate", {{"gate", "own"}});
    EXPECT_TRUE(yd::test::waitUntil([&] { return cellText(page.statisticsModel(), 0, 1) == "0"; }, 30000));
    EXPECT_EQ(switchStatus({}, "small").value("clears").toInt(), 1);
    EXPECT_FALSE(page.clearPending());
    EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();
    mode(kStatusClear, "auto", {}, "small");
}

TEST_F(SwitchPanels, FailedFirstPollIsRetriedAtTheInterval)
{
    mode(kStatusGet, "error", {{"status", 500}});
    YdDeviceStatusPage page(device("big"));
    ASSERT_TRUE(waitCount(kStatusGet, 1));
    ASSERT_TRUE(waitCount(kInfoGet, 1));
    QTest::qWait(100);
    EXPECT_EQ(page.portModel()->rowCount(), 0);
    EXPECT_TRUE(page.refreshTimer()->isActive());
    // The switch answers again; the next tick (the clock moved on) fills the tables.
    mode(kStatusGet, "auto");
    page.refreshTimer()->start(20);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page.portModel()->rowCount() == 18; }, 30000));
    EXPECT_EQ(page.statisticsModel()->rowCount(), 18);
}

TEST_F(SwitchPanels, StatusRepliesOfTheWrongFormChangeNothing)
{
    YdDeviceStatusPage page(device("small"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return page.portModel()->rowCount() == 5; }, 30000));
    const QString before = page.detailsPanel()->powerLabel()->text();
    const struct {
        const char *what;
        QString path, mode;
        QJsonObject body;
    } cases[] = {
        {"status not JSON", kStatusGet, "nonjson", {}},
        {"counter of the wrong type", kStatusGet, "reply",
         {{"data", QJsonObject{{"poe_power", "99W"},
                               {"port_info", QJsonArray{QJsonObject{{"index", 1}, {"send_bytes", QJsonArray()}},
                                                        QJsonObject{{"index", 2}}, QJsonObject{{"index", 3}},
                                                        QJsonObject{{"index", 4}}, QJsonObject{{"index", 5}}}}}}}},
        {"port record of the wrong form", kInfoGet, "reply", {{"data", QJsonObject{{"port", "all"}}}}},
    };
    for (const auto &c : cases) {
        mode(c.path, c.mode, {{"body", c.body}}, "small");
        const int polls = count(c.path, "small");
        clearToast();
        QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCount(c.path, polls + 1, "small")) << c.what;
        if (c.mode != "nonjson")
            EXPECT_TRUE(waitToast(2384)) << c.what;
        else
            QTest::qWait(200);
        EXPECT_EQ(page.portModel()->rowCount(), 5) << c.what;
        EXPECT_EQ(page.portStatus().size(), 5) << c.what;
        EXPECT_EQ(page.detailsPanel()->powerLabel()->text(), before) << c.what;
        mode(c.path, "auto", {}, "small");
    }
}

TEST_F(SwitchPanels, AShortPortListShowsThePortsThatCame)
{
    // The 4-port switch (five ports) lists three of them in both records.
    QJsonArray status, records;
    for (int p : {1, 2, 5}) {
        const QString name = p == 5 ? QStringLiteral("G1") : QStringLiteral("Eth%1").arg(p);
        status.append(QJsonObject{{"index", p}, {"send_messages", 100 + p}, {"multi_channel", 1},
                                  {"alias", "cam" + QString::number(p)}, {"ip", "10.0.0." + QString::number(p)},
                                  {"device_type", double(qint64(4) << 40)}});
        records.append(QJsonObject{{"index", p}, {"port_name", name}, {"port_category", p == 5 ? "uplink" : "poe"},
                                   {"link_state", "online"}, {"port_rate", 3}, {"poe_switch", true}});
    }
    mode(kStatusGet, "reply",
         {{"body", QJsonObject{{"data", QJsonObject{{"poe_max", "60W"}, {"poe_power", "7W"}, {"port_info", status}}}}}},
         "small");
    mode(kInfoGet, "reply", {{"body", QJsonObject{{"data", QJsonObject{{"port", records}}}}}}, "small");
    clearToast();
    YdDeviceStatusPage page(device("small"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return page.portModel()->rowCount() == 3; }, 30000));
    EXPECT_EQ(cellText(page.portModel(), 0, 0), "Eth1");
    EXPECT_EQ(cellText(page.portModel(), 1, 0), "Eth2");
    EXPECT_EQ(cellText(page.portModel(), 2, 0), "G1");
    EXPECT_EQ(cellText(page.portModel(), 2, 1), "1000M");
    EXPECT_EQ(cellText(page.statisticsModel(), 2, 1), "105");
    EXPECT_EQ(page.poeModel()->rowCount(), 2);
    EXPECT_EQ(page.detailsPanel()->powerLabel()->text(), "7W/60W");
    // The next polls are taken the same way, with no failure shown.
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCount(kStatusGet, 2, "small"));
    ASSERT_TRUE(waitCount(kInfoGet, 2, "small"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return page.refreshTimer()->isActive(); }, 30000));
    QTest::qWait(200);
    EXPECT_NE(toast(), languageText(2384));
    EXPECT_EQ(page.portStatus().size(), 3);

    // The stand-alone details panel lists the same three ports.
    ydDevicedetails::setTopologyFinder([] { return nullptr; });
    ydDevicedetails panel(true);
    panel.InitDevice(device("small"));
    // Before the switch answers: what the device list knows, and the
    // figures marked as still to come, no field empty.
    EXPECT_EQ(panel.typeValue()->text(), device("small")->kindText());
    EXPECT_EQ(panel.addressValue()->text(), device("small")->m_address);
    EXPECT_EQ(panel.powerLabel()->text(), ydDevicedetails::pendingText());
    EXPECT_EQ(panel.peakLabel()->text(), ydDevicedetails::pendingText());
    panel.getDevicedetails();
    ASSERT_TRUE(yd::test::waitUntil([&] { return panel.portTable()->rowCount() == 3; }, 30000));
    EXPECT_EQ(panel.portTable()->item(2, 0)->text(), "G1");
    EXPECT_EQ(panel.portTable()->item(2, 3)->text(), "cam5");
    EXPECT_EQ(panel.powerLabel()->text(), "7W/60W");
    EXPECT_NE(toast(), languageText(2384));
    ydDevicedetails::setTopologyFinder(nullptr);
}

// Two polls on their way at once (the page's timer and a refresh): two port
// status replies without a port record are still half a poll.
TEST_F(SwitchPanels, TwoPollsOnTheirWayWithoutAPortRecordChangeNoTable)
{
    const std::unique_ptr<YdDeviceStatusPage> statusPage = statusPageAt500();
    ASSERT_TRUE(statusPage);
    YdDeviceStatusPage &page = *statusPage;
    mode(kInfoGet, "silence", {{"mode", "silence"}}, "small");
    setSentMessages(600);
    const int polls = count(kStatusGet, "small");
    clearToast();
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCount(kStatusGet, polls + 2, "small"));
    EXPECT_TRUE(waitToast(2405));
    EXPECT_EQ(cellText(page.statisticsModel(), 0, 1), "500");
    mode(kInfoGet, "auto", {}, "small");
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(yd::test::waitUntil([&] { return cellText(page.statisticsModel(), 0, 1) == "600"; }, 30000));
}

TEST_F(SwitchPanels, OneOfThePollsRepliesFailingShowsAnErrorAndKeepsTheTables)
{
    const std::unique_ptr<YdDeviceStatusPage> statusPage = statusPageAt500();
    ASSERT_TRUE(statusPage);
    YdDeviceStatusPage &page = *statusPage;
    const QString power = page.detailsPanel()->powerLabel()->text();
    const struct {
        const char *what;
        QString path;
        QJsonObject mode;
        int sent;  // the counter the switch holds meanwhile
        int toast; // what the operator is told
    } cases[] = {
        {"port record refused", kInfoGet, {{"mode", "error"}, {"status", 500}}, 600, 1397},
        {"port status refused", kStatusGet, {{"mode", "error"}, {"status", 403}}, 700, 1397},
        {"port record not answered", kInfoGet, {{"mode", "silence"}}, 800, 2405},
        {"port status not answered", kStatusGet, {{"mode", "silence"}}, 900, 2405},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The reply fails before the switch's counters move, so that a poll
        // of the page's own timer in between is a half poll too.
        mode(c.path, c.mode.value("mode").toString(), c.mode, "small");
        setSentMessages(c.sent);
        const int polls = count(c.path, "small");
        clearToast();
        QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCount(c.path, polls + 1, "small"));
        EXPECT_TRUE(waitToast(c.toast));
        // Half a poll changes no table.
        EXPECT_NE(cellText(page.statisticsModel(), 0, 1), QString::number(c.sent));
        EXPECT_EQ(page.portModel()->rowCount(), 5);
        // The next whole poll shows what the switch holds.
        mode(c.path, "auto", {}, "small");
        clearToast();
        QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil(
            [&] { return cellText(page.statisticsModel(), 0, 1) == QString::number(c.sent); }, 30000));
        EXPECT_TRUE(toast().isEmpty());
    }
    EXPECT_EQ(page.detailsPanel()->powerLabel()->text(), power);

    // The stand-alone details panel says so too, and keeps its figures.
    ydDevicedetails::setTopologyFinder([] { return nullptr; });
    ydDevicedetails panel(true);
    panel.setRequestTimeout(1);
    panel.InitDevice(device("small"));
    panel.getDevicedetails();
    ASSERT_TRUE(yd::test::waitUntil([&] { return panel.powerLabel()->text() != ydDevicedetails::pendingText(); }, 30000));
    const QString shown = panel.powerLabel()->text();
    switchStatus({{"poe_power", "77W"}}, "small");
    const struct {
        const char *what;
        QJsonObject mode;
        int toast;
    } panelCases[] = {
        {"refused", {{"mode", "error"}, {"status", 500}}, 1397},
        {"not answered", {{"mode", "silence"}}, 2405},
    };
    for (const auto &c : panelCases) {
        SCOPED_TRACE(c.what);
        mode(kStatusGet, c.mode.value("mode").toString(), c.mode, "small");
        clearToast();
        panel.getDevicedetails();
        EXPECT_TRUE(waitToast(c.toast));
        EXPECT_EQ(panel.powerLabel()->text(), shown);
    }
    // A switch that stays silent is not told of at every poll: the polls
    // after the first failure of a kind show nothing, until it answered.
    for (int round = 0; round < 2; ++round) {
        clearToast();
        const int failed = panel.failedPolls();
        panel.getDevicedetails();
        // The panel's own poll timer may fail a poll meanwhile too.
        ASSERT_TRUE(yd::test::waitUntil([&] { return panel.failedPolls() >= failed + 1; }, 30000));
        EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();
    }
    mode(kStatusGet, "auto", {}, "small");
    panel.getDevicedetails();
    ASSERT_TRUE(yd::test::waitUntil([&] { return panel.powerLabel()->text() != shown; }, 30000));
    mode(kStatusGet, "silence", {{"mode", "silence"}}, "small");
    clearToast();
    panel.getDevicedetails();
    EXPECT_TRUE(waitToast(2405)) << "silent again after an answer";
    ydDevicedetails::setTopologyFinder(nullptr);
}

// Two polls on their way, each one's port record held by a gate of its own:
// the earlier poll's record makes that poll whole (with its own port status,
// while no later poll has been shown) and never the later one.
TEST_F(SwitchPanels, ALateRecordOfAnEarlierPollCompletesThatPollAlone)
{
    const std::unique_ptr<YdDeviceStatusPage> statusPage = statusPageAt500();
    ASSERT_TRUE(statusPage);
    YdDeviceStatusPage &page = *statusPage;
    // The held records wait longer than the fixture's second; the test makes
    // the polls, not the page's timer.
    page.setRequestTimeout(60);
    page.refreshTimer()->stop();
    httpObj *http = device("small")->httpClient();
    const auto sent = [&] { return cellText(page.statisticsModel(), 0, 1); };
    const auto portName = [&] { return cellText(page.portModel(), 0, 0); };
    const auto openGate = [&](const QString &gate) { sim.command("http_api_switch", "open_gate", {{"gate", gate}}); };
    const struct {
        const char *what;
        bool earlierStatusRefused;
        bool laterFirst; // the later poll's record comes before the earlier one's
    } cases[] = {
        {"earlier poll whole late", false, false},
        {"earlier poll's port status refused", true, false},
        {"later poll shown first", false, true},
    };
    int counter = 500;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString shownSent = sent(), shownName = portName();
        const QString earlierGate = QString("earlier ") + c.what, laterGate = QString("later ") + c.what;
        const int statuses = count(kStatusGet, "small"), records = count(kInfoGet, "small");

        // The earlier poll: its port status answered (or refused) at once,
        // its record held.
        const int earlierSent = counter += 10;
        setSentMessages(earlierSent);
        if (c.earlierStatusRefused)
            mode(kStatusGet, "error", {{"status", 500}}, "small");
        mode(kInfoGet, "auto", {{"gate", earlierGate}}, "small");
        clearToast();
        QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCount(kInfoGet, records + 1, "small"));
        if (c.earlierStatusRefused)
            ASSERT_TRUE(waitToast(1397));
        else
            ASSERT_TRUE(yd::test::waitUntil([&] { return page.replyCount() == 1; }, 30000));

        // The later poll: the switch's counter has moved; its record is held
        // by the other gate.
        const int laterSent = counter += 10;
        setSentMessages(laterSent);
        mode(kStatusGet, "auto", {}, "small");
        mode(kInfoGet, "auto", {{"gate", laterGate}}, "small");
        QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCount(kStatusGet, statuses + 2, "small"));
        ASSERT_TRUE(waitCount(kInfoGet, records + 2, "small"));
        ASSERT_TRUE(yd::test::waitUntil([&] { return page.replyCount() == 1; }, 30000));
        EXPECT_EQ(sent(), shownSent);
        if (c.laterFirst) {
            openGate(laterGate);
            ASSERT_TRUE(yd::test::waitUntil([&] { return sent() == QString::number(laterSent); }, 30000));
            page.refreshTimer()->stop();
        }

        // The switch renames the port, then answers the earlier poll's record.
        const QString lateName = QString("late-%1").arg(earlierSent);
        state({{"ports", QJsonArray{QJsonObject{{"index", 1}, {"port_name", lateName}}}}}, "small");
        openGate(earlierGate);
        const bool earlierWhole = !c.earlierStatusRefused && !c.laterFirst;
        if (earlierWhole)
            ASSERT_TRUE(yd::test::waitUntil([&] { return sent() != shownSent; }, 30000));
        else // taken (or dropped) once the client no longer waits for it
            ASSERT_TRUE(yd::test::waitUntil([&] { return http->pendingCount() == (c.laterFirst ? 0 : 1); }, 30000));
        const QString expectedSent =
            earlierWhole ? QString::number(earlierSent) : c.laterFirst ? QString::number(laterSent) : shownSent;
        EXPECT_EQ(sent(), expectedSent);
        EXPECT_EQ(portName(), earlierWhole ? lateName : shownName);
        page.refreshTimer()->stop();

        // The later poll is shown with its own record.
        if (!c.laterFirst) {
            openGate(laterGate);
            ASSERT_TRUE(yd::test::waitUntil([&] { return sent() == QString::number(laterSent); }, 30000));
            EXPECT_EQ(portName(), lateName);
            page.refreshTimer()->stop();
        }
        mode(kInfoGet, "auto", {}, "small");
    }
}

// A switch slower than the page's timer answers each poll after the next one
// began: the polls that come whole are still shown, and the timer is set
// back to the page's interval.
TEST_F(SwitchPanels, ATimerFasterThanTheSwitchStillShowsThePollsThatComeWhole)
{
    const std::unique_ptr<YdDeviceStatusPage> statusPage = statusPageAt500();
    ASSERT_TRUE(statusPage);
    YdDeviceStatusPage &page = *statusPage;
    page.setRequestTimeout(60);
    httpObj *http = device("small")->httpClient();
    constexpr int kTickMs = 100;
    clearToast();
    for (int sent : {510, 520}) {
        SCOPED_TRACE(sent);
        // The polls of the round before have all come back (each shown poll
        // sets the timer back to the page's interval).
        ASSERT_TRUE(yd::test::waitUntil([&] { return http->pendingCount() == 0; }, 30000));
        setSentMessages(sent);
        // Port records come late: the first two polls' held until both went
        // out, each later one answered after several ticks.
        const QString gate = QString("slow %1").arg(sent);
        mode(kInfoGet, "auto", {{"gate", gate}, {"delay", 3.0 * kTickMs / 1000}}, "small");
        const int records = count(kInfoGet, "small");
        page.refreshTimer()->start(kTickMs);
        ASSERT_TRUE(waitCount(kInfoGet, records + 2, "small"));
        sim.command("http_api_switch", "open_gate", {{"gate", gate}});
        ASSERT_TRUE(yd::test::waitUntil(
            [&] { return cellText(page.statisticsModel(), 0, 1) == QString::number(sent); }, 30000));
        EXPECT_EQ(page.refreshTimer()->interval(), page.intervalBox()->currentData().toInt() * 1000);
        EXPECT_TRUE(page.refreshTimer()->isActive());
    }
    EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();
    mode(kInfoGet, "auto", {}, "small");
}

TEST_F(SwitchPanels, RepliesThatComeAfterTheDialogClosedLandNowhere)
{
    ydDevicedetails::setTopologyFinder([] { return nullptr; });
    const struct {
        const char *what;
        QString path;
        std::function<QWidget *()> open; // the small switch's window, sending its request
    } cases[] = {
        {"status dialog, port status", kStatusGet, [&] { return new YdDeviceStatusPage(device("small")); }},
        {"status dialog, port record", kInfoGet, [&] { return new YdDeviceStatusPage(device("small")); }},
        {"status dialog, statistics reset", kStatusClear,
         [&] {
             auto *p = new YdDeviceStatusPage(device("small"));
             QTest::mouseClick(p->clearButton(), Qt::LeftButton);
             return p;
         }},
        {"details panel", kStatusGet,
         [&] {
             auto *p = new ydDevicedetails(true);
             p->InitDevice(device("small"));
             p->getDevicedetails();
             return p;
         }},
    };
    // The operator has moved on to the big switch's status.
    YdDeviceStatusPage other(device("big"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return other.portModel()->rowCount() == 18; }, 30000));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString gate = QString("late-") + c.what;
        mode(c.path, "auto", {{"gate", gate}}, "small");
        const int held = count(c.path, "small");
        std::unique_ptr<QWidget> window(c.open());
        ASSERT_TRUE(waitCount(c.path, held + 1, "small"));
        window.reset();
        const int before = other.portStatus().size();
        const QString power = other.detailsPanel()->powerLabel()->text();
        clearToast();
        sim.command("http_api_switch", "open_gate", {{"gate", gate}});
        ASSERT_TRUE(yd::test::waitUntil([&] { return answered(c.path, held); }, 30000));
        QTest::qWait(200);
        EXPECT_TRUE(toast().isEmpty());
        EXPECT_EQ(other.portStatus().size(), before);
        EXPECT_EQ(other.portModel()->rowCount(), 18);
        EXPECT_EQ(other.detailsPanel()->powerLabel()->text(), power);
        mode(c.path, "auto", {}, "small");
    }
    ydDevicedetails::setTopologyFinder(nullptr);
}

// The status dialog and the settings dialog open on one switch ask it for
// the same port record on the same device record, and the details panel for
// the same port status: each window shows the answers to its own requests
// and nothing of another's, whether the other's answer is taken or refused.
TEST_F(SwitchPanels, WindowsOpenOnOneSwitchEachShowOnlyTheAnswersTheyAskedFor)
{
    ydDevicedetails::setTopologyFinder([] { return nullptr; });
    openDialog("small");
    ASSERT_FALSE(HasFatalFailure());
    const auto dialogPortName = [&] { return dialog->attributePage()->rows().value(0).portName; };
    const QString dialogShown = dialogPortName();
    const auto rename = [&](const QString &name) {
        state({{"ports", QJsonArray{QJsonObject{{"index", 1}, {"port_name", name}}}}}, "small");
    };
    const auto openGate = [&](const QString &gate) { sim.command("http_api_switch", "open_gate", {{"gate", gate}}); };

    // The status dialog opens while the settings dialog is idle; its port
    // record is held until the switch has renamed a port.
    switchStatus({{"ports", QJsonArray{QJsonObject{{"index", 1}, {"send_messages", 500}}}}}, "small");
    mode(kInfoGet, "auto", {{"gate", "status dialog"}}, "small");
    const int held = count(kInfoGet, "small");
    YdDeviceStatusPage page(device("small"));
    ASSERT_TRUE(waitCount(kInfoGet, held + 1, "small"));
    rename("status-1");
    openGate("status dialog");
    ASSERT_TRUE(yd::test::waitUntil([&] { return cellText(page.portModel(), 0, 0) == "status-1"; }, 30000));
    // Its next polls would ask again; the rest of the test asks for it.
    page.refreshTimer()->stop();
    EXPECT_EQ(cellText(page.statisticsModel(), 0, 1), "500");
    // The settings dialog asked for no record meanwhile: it keeps its own.
    EXPECT_EQ(dialogPortName(), dialogShown);
    EXPECT_EQ(dialogShown, "Eth1");

    // What the status dialog holds of the switch, port by port.
    const auto pageState = [&] {
        QStringList out;
        for (const SwitchPortStatus &s : page.portStatus())
            out << QString("%1 %2 %3 %4 %5").arg(s.port).arg(s.portName, s.linkState).arg(s.sendMessages).arg(s.rateCode);
        return out.join('|') + "|" + page.detailsPanel()->powerLabel()->text();
    };
    const auto pressPortItem = [&] {
        QListWidget *list = dialog->pageList();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->type() == ydRemoteSwitchSetting::PortItem)
                clickListItem(list, i);
    };
    std::unique_ptr<ydDevicedetails> panel;
    const auto panelPolls = [&] {
        panel = std::make_unique<ydDevicedetails>(true);
        panel->InitDevice(device("small"));
        panel->getDevicedetails();
    };
    const struct {
        const char *what;
        QString path;
        QJsonObject mode;              // the switch's answer, made when the gate opens
        std::function<void()> ask;     // the other window asks
        std::function<void()> change;  // what the switch changes meanwhile
        std::function<bool()> drawn;   // the asker has its answer
        int toast;                     // what the asker says (0: nothing)
    } cases[] = {
        {"settings dialog reads the port record", kInfoGet, {{"mode", "auto"}}, pressPortItem,
         [&] { rename("settings-1"); }, [&] { return dialogPortName() == "settings-1"; }, 0},
        {"settings dialog's port read refused", kInfoGet, {{"mode", "error"}, {"status", 500}}, pressPortItem,
         [&] { rename("refused-1"); }, [&] { return !toast().isEmpty(); }, 226},
        {"details panel polls the port status", kStatusGet, {{"mode", "auto"}}, panelPolls,
         [&] {
             switchStatus({{"poe_power", "33W"},
                           {"ports", QJsonArray{QJsonObject{{"index", 1}, {"send_messages", 4321}}}}},
                          "small");
         },
         [&] { return panel && panel->powerLabel()->text().startsWith("33W/"); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = pageState();
        const QString gate = QString("other-") + c.what;
        QJsonObject answer = c.mode;
        answer.insert("gate", gate);
        mode(c.path, answer.value("mode").toString(), answer, "small");
        const int asked = count(c.path, "small");
        clearToast();
        c.ask();
        ASSERT_TRUE(waitCount(c.path, asked + 1, "small"));
        c.change();
        openGate(gate);
        ASSERT_TRUE(yd::test::waitUntil(c.drawn, 30000));
        // The status dialog took nothing of it and said nothing about it.
        EXPECT_EQ(pageState(), before);
        EXPECT_EQ(cellText(page.portModel(), 0, 0), "status-1");
        EXPECT_EQ(cellText(page.statisticsModel(), 0, 1), "500");
        EXPECT_EQ(toast(), c.toast ? languageText(c.toast) : QString());
        EXPECT_FALSE(page.refreshTimer()->isActive());
        mode(c.path, "auto", {}, "small");
    }

    // The status dialog's own next poll is still its own.
    rename("status-2");
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return cellText(page.portModel(), 0, 0) == "status-2"; }, 30000));
    EXPECT_EQ(cellText(page.statisticsModel(), 0, 1), "4,321");
    EXPECT_EQ(dialogPortName(), "settings-1");
    panel.reset();
    ydDevicedetails::setTopologyFinder(nullptr);
}

// Two port status reads of the stand-alone details panel on their way, the
// first refused, its refusal coming first (a panel closed since) or after the
// second's answer (the panel's own earlier read): the panel shows its newest
// answer and says nothing of the refusal.
TEST_F(SwitchPanels, TheDetailsPanelShowsOnlyTheAnswerToItsNewestRead)
{
    ydDevicedetails::setTopologyFinder([] { return nullptr; });
    switchStatus({{"poe_power", "33W"}, {"poe_max", "90W"}}, "small");
    const QString shown = "33W/90W";
    const auto newPanel = [&] {
        auto p = std::make_unique<ydDevicedetails>(true);
        p->setRequestTimeout(60);
        p->pollTimer()->stop(); // the test makes the reads
        p->InitDevice(device("small"));
        return p;
    };
    const struct {
        const char *what;
        bool firstFromAClosedPanel;
        bool refusalFirst; // the refusal comes before the newer answer
    } cases[] = {
        {"a closed panel's read", true, true},
        {"the panel's own earlier read", false, false},
    };
    countHandedReplies();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString first = QString("first-") + c.what, second = QString("second-") + c.what;
        std::unique_ptr<ydDevicedetails> panel = newPanel(), closed;
        if (c.firstFromAClosedPanel)
            closed = newPanel();
        const int held = count(kStatusGet, "small");
        mode(kStatusGet, "error", {{"status", 500}, {"gate", first}}, "small");
        (closed ? closed : panel)->getDevicedetails();
        ASSERT_TRUE(waitCount(kStatusGet, held + 1, "small"));
        closed.reset();
        mode(kStatusGet, "auto", {{"gate", second}}, "small");
        panel->getDevicedetails();
        ASSERT_TRUE(waitCount(kStatusGet, held + 2, "small"));
        clearToast();
        const int handedBefore = handed.value(yd::sw::kStatusGetIndex);
        const auto release = [&](const QString &gate, int n) {
            sim.command("http_api_switch", "open_gate", {{"gate", gate}});
            return yd::test::waitUntil([&] { return answered(kStatusGet, n); }, 30000);
        };
        if (c.refusalFirst) {
            ASSERT_TRUE(release(first, held));
            ASSERT_TRUE(waitHanded(yd::sw::kStatusGetIndex, handedBefore + 1)) << "the refusal";
            EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();
            EXPECT_EQ(panel->powerLabel()->text(), ydDevicedetails::pendingText());
        }
        ASSERT_TRUE(release(second, held + 1));
        ASSERT_TRUE(yd::test::waitUntil([&] { return panel->powerLabel()->text() == shown; }, 30000))
            << panel->powerLabel()->text().toStdString();
        if (!c.refusalFirst) {
            ASSERT_TRUE(release(first, held));
        }
        ASSERT_TRUE(waitHanded(yd::sw::kStatusGetIndex, handedBefore + 2)) << "both answers";
        EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();
        EXPECT_EQ(panel->powerLabel()->text(), shown);
        mode(kStatusGet, "auto", {}, "small");
    }
    ydDevicedetails::setTopologyFinder(nullptr);
}

// Two reads of the stand-alone details panel on their way, the later one
// refused first: the refusal is told and changes no figure, and the earlier
// read's answer, coming after it, is still newer than anything shown.
TEST_F(SwitchPanels, TheDetailsPanelShowsAnEarlierReadAnsweredAfterALaterReadWasRefused)
{
    ydDevicedetails::setTopologyFinder([] { return nullptr; });
    switchStatus({{"poe_power", "33W"}, {"poe_max", "90W"}}, "small");
    ydDevicedetails panel(true);
    panel.setRequestTimeout(60);
    panel.pollTimer()->stop(); // the test makes the reads
    panel.InitDevice(device("small"));
    const int held = count(kStatusGet, "small");
    mode(kStatusGet, "auto", {{"gate", "earlier"}}, "small");
    panel.getDevicedetails();
    ASSERT_TRUE(waitCount(kStatusGet, held + 1, "small"));
    mode(kStatusGet, "error", {{"status", 500}, {"gate", "later"}}, "small");
    panel.getDevicedetails();
    ASSERT_TRUE(waitCount(kStatusGet, held + 2, "small"));
    clearToast();

    sim.command("http_api_switch", "open_gate", {{"gate", "later"}});
    ASSERT_TRUE(waitToast(1397)) << toast().toStdString();
    EXPECT_EQ(panel.powerLabel()->text(), ydDevicedetails::pendingText());

    sim.command("http_api_switch", "open_gate", {{"gate", "earlier"}});
    EXPECT_TRUE(yd::test::waitUntil([&] { return panel.powerLabel()->text() == "33W/90W"; }, 30000))
        << panel.powerLabel()->text().toStdString();
    mode(kStatusGet, "auto", {}, "small");
    ydDevicedetails::setTopologyFinder(nullptr);
}

// A switch's run time counts on: each status reply shows the one the switch
// gives then, so the panel's run time moves while it is open.
TEST_F(SwitchPanels, DetailsPanelsRunTimeFollowsTheSwitchsClock)
{
    ydDevicedetails::setTopologyFinder([] { return nullptr; });
    ydDevicedetails panel(true);
    panel.InitDevice(device("small"));
    // The run time text's five numbers: weeks, days, hours, minutes, seconds.
    QString pattern = languageText(2566);
    for (int i = 1; i <= 5; ++i)
        pattern.replace(QString("%%1").arg(i), "RUNTIMENUMBER");
    pattern = QRegularExpression::escape(pattern).replace("RUNTIMENUMBER", "(\\d+)");
    const QRegularExpression numbers("^" + pattern + "$");
    const auto seconds = [&]() -> qint64 {
        const QRegularExpressionMatch m = numbers.match(panel.runTimeValue()->text());
        if (!m.hasMatch())
            return -1;
        qint64 s = 0;
        const int unit[] = {604800, 86400, 3600, 60, 1};
        for (int i = 0; i < 5; ++i)
            s += m.captured(i + 1).toLongLong() * unit[i];
        return s;
    };
    panel.getDevicedetails();
    ASSERT_TRUE(yd::test::waitUntil([&] { return seconds() > 0; }, 30000)) << panel.runTimeValue()->text().toStdString();
    const qint64 first = seconds();
    // Two hours later (on the switch's clock) the next reply tells so.
    sim.command("http_api_switch", "status", {{"switch", "small"}, {"advance", 7200}});
    panel.getDevicedetails();
    ASSERT_TRUE(yd::test::waitUntil([&] { return seconds() != first; }, 30000))
        << panel.runTimeValue()->text().toStdString();
    EXPECT_GE(seconds() - first, 7200);
    EXPECT_LT(seconds() - first, 7200 + 60);
    ydDevicedetails::setTopologyFinder(nullptr);
}

TEST_F(SwitchPanels, DetailsPanelShowsPowerRunTimeAndTheDeviceOnEachPort)
{
    switchStatus({{"poe_max", "120W"}, {"poe_power", "130W"}, {"poe_peak", "60W"}, {"poe_min", "5.9W"},
                  {"sys_time", "86400"},
                  {"ports", QJsonArray{QJsonObject{{"index", 1}, {"multi_channel", 1}, {"alias", "cam1"},
                                                   {"ip", "10.0.0.5"}, {"device_type", double(qint64(4) << 40)}},
                                       QJsonObject{{"index", 2}, {"multi_channel", 2}, {"alias", "hidden"}}}}});
    ydDevicedetails::setTopologyFinder([] { return nullptr; });
    ydDevicedetails panel(true);
    panel.InitDevice(device("big"));
    panel.InitDevice(device("big")); // bound twice, hears each reply once
    EXPECT_TRUE(panel.pollTimer()->isActive());
    EXPECT_EQ(panel.frontPanel()->layoutKind(), ydSwitchDevSimulation::Layout16);
    EXPECT_EQ(panel.frontPanel()->minimumHeight(), 160);
    panel.show();
    panel.getDevicedetails();
    ASSERT_TRUE(yd::test::waitUntil([&] { return panel.portTable()->rowCount() == 18; }, 30000));
    EXPECT_EQ(panel.typeValue()->text(), "SWITCH");
    EXPECT_EQ(panel.addressValue()->text(), "127.0.0.1");
    EXPECT_EQ(panel.powerLabel()->text(), "130W/120W");
    EXPECT_EQ(panel.peakLabel()->text(), "60W/120W");
    EXPECT_EQ(panel.powerBar()->maximum(), 120);
    EXPECT_EQ(panel.powerBar()->value(), 120);
    EXPECT_EQ(panel.powerBar()->minimum(), 5);
    EXPECT_EQ(panel.peakBar()->value(), 60);
    EXPECT_FALSE(panel.runTimeValue()->isHidden());
    EXPECT_EQ(panel.runTimeValue()->text(), languageText(2566).arg(0).arg(1).arg(0).arg(0).arg(0));
    QTableWidget *t = panel.portTable();
    EXPECT_EQ(t->item(0, 0)->text(), "Eth1");
    EXPECT_EQ(t->item(0, 1)->text(), "IPC");
    EXPECT_EQ(t->item(0, 2)->text(), "10.0.0.5");
    EXPECT_EQ(t->item(0, 3)->text(), "cam1");
    // Taken from the topology, which has not seen it: only the port name.
    EXPECT_EQ(t->item(1, 0)->text(), "Eth2");
    EXPECT_TRUE(t->item(1, 1)->text().isEmpty() && t->item(1, 3)->text().isEmpty());
    EXPECT_EQ(t->item(15, 0)->text(), "Eth16");
    EXPECT_EQ(t->item(16, 0)->text(), "G1");
    EXPECT_EQ(t->item(17, 0)->text(), "G2");
    const int polls = count(kStatusGet);
    EXPECT_EQ(polls, 1);
    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    panel.grab().save(yd::test::binDir() + "/../screenshots/switch_details.png");

    // An empty run time keeps the last one; a bad reply keeps everything.
    switchStatus({{"sys_time", ""}, {"poe_power", "20W"}});
    panel.getDevicedetails();
    ASSERT_TRUE(yd::test::waitUntil([&] { return panel.powerLabel()->text() == "20W/120W"; }, 30000));
    EXPECT_EQ(panel.runTimeValue()->text(), languageText(2566).arg(0).arg(1).arg(0).arg(0).arg(0));
    mode(kStatusGet, "reply", {{"body", QJsonObject{{"data", QJsonObject{{"poe_power", 3}}}}}});
    clearToast();
    panel.getDevicedetails();
    EXPECT_TRUE(waitToast(2384));
    EXPECT_EQ(panel.powerLabel()->text(), "20W/120W");

    // The 4-port model names its fifth port G1.
    ydDevicedetails small(true);
    small.InitDevice(device("small"));
    small.getDevicedetails();
    ASSERT_TRUE(yd::test::waitUntil([&] { return small.portTable()->rowCount() == 5; }, 30000));
    EXPECT_EQ(small.portTable()->item(3, 0)->text(), "Eth4");
    EXPECT_EQ(small.portTable()->item(4, 0)->text(), "G1");
    EXPECT_EQ(small.frontPanel()->layoutKind(), ydSwitchDevSimulation::Layout4);

    // Without the main window's page lookup the port table stays empty.
    ydDevicedetails::setTopologyFinder(nullptr);
    ydDevicedetails alone(true);
    alone.InitDevice(device("small"));
    alone.getDevicedetails();
    ASSERT_TRUE(yd::test::waitUntil([&] { return alone.typeValue()->text() == "SWITCH"; }, 30000));
    EXPECT_EQ(alone.portTable()->rowCount(), 0);
}

TEST_F(SwitchPanels, TopologyNodeOpensTheStatusDialogAndTheDetailsPanel)
{
    const TopologyHooks &h = TopologyHooks::get();
    ASSERT_TRUE(h.statusDialog && h.detailsPanel);
    QString title;
    bool standalone = false, shown = false;
    whenModal([&](QWidget *frame) {
        title = static_cast<Dialog_Base *>(frame)->titleBar()->titleLabel()->text();
        auto *panel = frame->findChild<ydDevicedetails *>();
        standalone = panel && panel->standalone() && !panel->baseGroup()->isHidden();
        shown = panel && yd::test::waitUntil(
                            [&] { return panel->powerLabel()->text() != ydDevicedetails::pendingText(); }, 30000);
    });
    h.detailsPanel(device("small"));
    EXPECT_EQ(title, languageText(1971));
    EXPECT_TRUE(standalone);
    EXPECT_TRUE(shown);

    bool statusPage = false;
    whenModal([&](QWidget *frame) {
        title = static_cast<Dialog_Base *>(frame)->titleBar()->titleLabel()->text();
        statusPage = frame->findChild<YdDeviceStatusPage *>() != nullptr;
    });
    yd::sw::runSwitchStatusDialog(device("small"), nullptr);
    EXPECT_EQ(title, languageText(1958));
    EXPECT_TRUE(statusPage);
}
