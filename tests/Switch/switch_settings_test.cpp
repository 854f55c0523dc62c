// The switch settings dialog and its port pages against the simulated
// switch: reads, Sets with their bodies as the switch receives them,
// refusals and time-outs that read the switch's state back, replies of the
// wrong form that change nothing, and the password-protected operations.
#include "switch_settings_fixture.h"

#include "dialog_base.h"
#include "ydalarmconfigbtn.h"
#include "ydcombobox.h"
#include "ydportdelegates.h"
#include "ydremoteswitchsettingattriconfig.h"
#include "ydremoteswitchsettingportflags.h"
#include "ydverifypassword.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

using namespace switch_settings;

namespace {

const QString kGet = "/API/switch/portConfig/info/Get", kSet = "/API/switch/portConfig/info/Set";
const QString kKeys = "/API/Maintenance/TransKey/Get", kReset = "/API/switch/Maintenance/Reset/Set",
              kReboot = "/API/switch/Maintenance/DeviceReboot/Set";
constexpr int kOn = 1; // position of "On" in the on/off drop-downs

using PageOf = ydSwitchPortFlagPage *(*)(ydRemoteSwitchSetting *);

struct FlagPageCase {
    const char *name;   // screenshot and trace
    const char *tab;
    int stackPage;
    PageOf page;
    const char *key;
    int rows;           // rows shown for the 16-port switch (18 ports)
};

const FlagPageCase kFlagPages[] = {
    {"longdistance", "tabLongDistance", 1, [](ydRemoteSwitchSetting *d) -> ydSwitchPortFlagPage * { return d->longDistancePage(); },
     "far_switch", 16},
    {"poe", "tabPoe", 2, [](ydRemoteSwitchSetting *d) -> ydSwitchPortFlagPage * { return d->poePage(); }, "poe_switch", 16},
    {"mirroring", "tabMirroring", 3, [](ydRemoteSwitchSetting *d) -> ydSwitchPortFlagPage * { return d->mirroringPage(); },
     "mirror_port_switch", 18},
    {"isolation", "tabIsolation", 4, [](ydRemoteSwitchSetting *d) -> ydSwitchPortFlagPage * { return d->isolationPage(); },
     "port_isolate_switch", 16},
};

QSet<QString> keysOf(const QJsonArray &ports)
{
    QSet<QString> keys;
    for (const QJsonValue &v : ports)
        for (const QString &k : v.toObject().keys())
            keys << k;
    return keys;
}

// Answers the password re-entry that the next protected operation opens:
// types each of `entries` and presses OK. Counts the entries it saw.
struct PasswordTyper {
    explicit PasswordTyper(QStringList entries) : entries(std::move(entries))
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *entry = modal ? modal->findChild<ydVerifyPassWord *>() : nullptr;
            if (!entry || this->entries.isEmpty())
                return;
            seen = true;
            if (auto *frame = qobject_cast<Dialog_Base *>(modal))
                title = frame->titleBar()->titleLabel()->text();
            entry->entry()->clear();
            QTest::keyClicks(entry->entry(), this->entries.takeFirst());
            QTest::mouseClick(entry->okButton(), Qt::LeftButton);
        });
        timer.start();
    }
    QStringList entries;
    QTimer timer;
    bool seen = false;
    QString title; // of the re-entry frame
};

// The operator picks entry `position` in the drop-down of a cell.
void pick(QTableView *table, int row, int column, int position)
{
    auto *combo = qobject_cast<QComboBox *>(table->indexWidget(table->model()->index(row, column)));
    ASSERT_TRUE(combo) << "no editor at " << row << "," << column;
    combo->setCurrentIndex(position);
}

} // namespace

TEST_F(SwitchSettings, OpeningReadsThePortRecordIntoEveryPortPage)
{
    openDialog("big");
    EXPECT_EQ(count(kGet), 1);
    EXPECT_EQ(dialog->pageList()->count(), 6);
    for (const FlagPageCase &c : kFlagPages)
        EXPECT_EQ(c.page(dialog.get())->model()->rowCount(), c.rows) << c.name;
    // The uplinks are on the attribute and mirroring pages only.
    EXPECT_EQ(dialog->attributePage()->rows().last().portName, "G2");
    EXPECT_EQ(dialog->mirroringPage()->model()->rows().last().portName, "G2");
    EXPECT_EQ(dialog->poePage()->model()->rows().last().portName, "Eth16");
    QListWidgetItem *ports = dialog->pageList()->item(2);
    QTest::mouseClick(dialog->pageList()->viewport(), Qt::LeftButton, {},
                      dialog->pageList()->visualItemRect(ports).center());
    ASSERT_TRUE(waitCount(kGet, 2));
    EXPECT_EQ(dialog->mainStack()->currentIndex(), 2);
    EXPECT_TRUE(dialog->tab("tabAttribute")->isSelected());
    ASSERT_TRUE(yd::test::waitUntil([&] { return dialog->attributePage()->rows().size() == 18; }));
    screenshot("attribute");
}

TEST_F(SwitchSettings, SmallSwitchHasNoAdvancedItemNorMirroringAndIsolationTabs)
{
    openDialog("small");
    EXPECT_EQ(dialog->pageList()->count(), 5);
    dialog->mainStack()->setCurrentIndex(2);
    EXPECT_FALSE(dialog->tab("tabMirroring")->isVisible());
    EXPECT_FALSE(dialog->tab("tabIsolation")->isVisible());
    EXPECT_TRUE(dialog->tab("tabPoe")->isVisible());
    // Pressing the port item with no port tab chosen selects the attribute
    // tab and reads the ports once more.
    QListWidgetItem *ports = dialog->pageList()->item(2);
    QTest::mouseClick(dialog->pageList()->viewport(), Qt::LeftButton, {},
                      dialog->pageList()->visualItemRect(ports).center());
    ASSERT_TRUE(waitCount(kGet, 2, "small"));
    EXPECT_TRUE(dialog->tab("tabAttribute")->isSelected());
}

TEST_F(SwitchSettings, EachFlagPageReadsSetsAndReloads)
{
    openDialog("big");
    dialog->pageList()->setCurrentRow(2);
    dialog->mainStack()->setCurrentIndex(2);
    int gets = count(kGet), sets = 0;
    for (const FlagPageCase &c : kFlagPages) {
        SCOPED_TRACE(c.name);
        clickTab(c.tab);
        ASSERT_TRUE(waitCount(kGet, ++gets));
        EXPECT_EQ(dialog->portStack()->currentIndex(), c.stackPage);
        EXPECT_TRUE(dialog->tab(c.tab)->isSelected());
        ydSwitchPortFlagPage *page = c.page(dialog.get());
        const bool before = page->model()->rows().at(1).switchOn;
        pick(page->table(), 1, 1, before ? 0 : kOn);
        clearToast();
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCount(kSet, ++sets));
        const QJsonObject body = requests(kSet).last();
        const QJsonArray sent = body.value("data").toObject().value("port").toArray();
        EXPECT_EQ(sent.size(), c.rows);
        QSet<QString> expected{"index", c.key};
        EXPECT_EQ(keysOf(sent), expected);
        EXPECT_TRUE(waitToast(222));
        EXPECT_EQ(facePort(2).value(c.key).toBool(), !before);
        // Refresh shows the switch's state and says so.
        state({{"ports", QJsonArray{QJsonObject{{"index", 3}, {c.key, true}}}}});
        clearToast();
        QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(waitToast(209));
        ASSERT_TRUE(yd::test::waitUntil([&] { return page->model()->rows().at(2).switchOn; }));
        ++gets;
        screenshot(c.name);
    }
}

TEST_F(SwitchSettings, AttributePageSendsRatesInTheSwitchsCodes)
{
    state({{"ports", QJsonArray{QJsonObject{{"index", 17}, {"port_rate", 3}}, QJsonObject{{"index", 18}, {"port_rate", 1}}}}});
    openDialog("big");
    ydRemoteSwitchSettingAttriConfig *page = dialog->attributePage();
    // Uplinks have no 10M entry: 1000M is their third entry, and an uplink
    // at 10M shows no entry rather than auto.
    EXPECT_EQ(page->rows().at(16).rateIndex, 2);
    EXPECT_EQ(page->rows().at(17).rateIndex, -1);
    pick(page->table(), 0, ydPropertyConfigModel::RateColumn, 2);
    pick(page->table(), 0, ydPropertyConfigModel::FlowColumn, kOn);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCount(kSet, 1));
    const QJsonArray sent = requests(kSet).last().value("data").toObject().value("port").toArray();
    ASSERT_EQ(sent.size(), 18);
    EXPECT_EQ(keysOf(sent), (QSet<QString>{"index", "port_rate", "port_duplex", "flow_ctrl", "port_switch"}));
    EXPECT_EQ(sent.at(16).toObject().value("port_rate").toInt(), 3);
    // The uplink's own 10M goes back untouched.
    EXPECT_EQ(sent.at(17).toObject().value("port_rate").toInt(), 1);
    ASSERT_TRUE(waitToast(222));
    EXPECT_EQ(facePort(1).value("port_rate").toInt(), 2);
    EXPECT_TRUE(facePort(1).value("flow_ctrl").toBool());
    EXPECT_EQ(facePort(18).value("port_rate").toInt(), 1);

    // Only the operator's choice of auto sends it as auto.
    pick(page->table(), 17, ydPropertyConfigModel::RateColumn, 0);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCount(kSet, 2));
    EXPECT_EQ(requests(kSet).last().value("data").toObject().value("port").toArray().at(17).toObject().value("port_rate").toInt(), 0);
}

TEST_F(SwitchSettings, HeaderMenuSetsEveryShownPort)
{
    openDialog("big");
    ydSwitchPortFlagPage *poe = dialog->poePage();
    QMenu *menu = poe->header()->menuOf(1);
    ASSERT_TRUE(menu);
    QAction *off = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == languageText(70))
            off = a;
    ASSERT_TRUE(off);
    off->trigger();
    QTest::mouseClick(poe->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCount(kSet, 1));
    ASSERT_TRUE(waitToast(222));
    for (int i = 1; i <= 16; ++i)
        EXPECT_FALSE(facePort(i).value("poe_switch").toBool()) << i;
    // The uplinks are not PoE ports and were not sent.
    for (const QJsonValue &v : requests(kSet).last().value("data").toObject().value("port").toArray())
        EXPECT_LE(v.toObject().value("index").toInt(), 16);
}

TEST_F(SwitchSettings, MirroringShowsTheMonitorApartAndNeverMirrorsIt)
{
    state({{"mirror", QJsonObject{{"mirror_mode", 2}, {"mirror_port_monitor", 3}}}});
    openDialog("big");
    ydRemoteSwitchSettingPortMirroring *page = dialog->mirroringPage();
    EXPECT_TRUE(page->mirroringToggle()->getStatus());
    EXPECT_EQ(page->directionList()->currentText(), languageText(2443));
    EXPECT_EQ(page->monitorList()->currentText(), "Eth4");
    EXPECT_TRUE(page->table()->isRowHidden(3));
    page->monitorList()->setCurrentIndex(1);
    EXPECT_FALSE(page->table()->isRowHidden(3));
    EXPECT_TRUE(page->table()->isRowHidden(1));
    // The batch "on" reaches the hidden monitor row too; it is sent off.
    for (QAction *a : page->header()->menuOf(1)->actions())
        if (a->text() == languageText(75))
            a->trigger();
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCount(kSet, 1));
    const QJsonObject data = requests(kSet).last().value("data").toObject();
    EXPECT_EQ(data.value("port_mirror").toObject(), (QJsonObject{{"mirror_mode", 2}, {"mirror_port_monitor", 1}}));
    EXPECT_FALSE(data.value("port").toArray().at(1).toObject().value("mirror_port_switch").toBool());
    EXPECT_TRUE(data.value("port").toArray().at(0).toObject().value("mirror_port_switch").toBool());
    ASSERT_TRUE(waitToast(222));
    // Mirroring off: mode 0 and the first monitor entry.
    QTest::mouseClick(page->mirroringToggle(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->table()->isEnabled(); }));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCount(kSet, 2));
    EXPECT_EQ(requests(kSet).last().value("data").toObject().value("port_mirror").toObject(),
              (QJsonObject{{"mirror_mode", 0}, {"mirror_port_monitor", 0}}));
}

TEST_F(SwitchSettings, RefusedSetShowsTheSwitchsTextAndReadsItsStateBack)
{
    struct Case {
        const char *name;
        QJsonObject faceState;   // what makes the switch refuse
        QJsonObject faceMode;    // or a forced answer of the Set
        int toastText;           // -1: the error code itself
        const char *code;
    };
    const Case cases[] = {
        {"vlan", {{"vlan", true}}, {}, 2467, ""},
        {"aggregation", {{"link_aggregation", true}}, {}, 2468, ""},
        {"unknown code", {}, {{"mode", "error"}, {"status", 500}, {"body", QJsonObject{{"error_code", "busy_now"}}}}, -1,
         "busy_now"},
        {"no code", {}, {{"mode", "error"}, {"status", 500}}, 691, ""},
    };
    openDialog("big");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state(c.faceState);
        if (!c.faceMode.isEmpty())
            mode(kSet, c.faceMode.value("mode").toString(), c.faceMode);
        const int gets = count(kGet), sets = count(kSet);
        // The operator isolates port 1 and turns mirroring on.
        ydRemoteSwitchSettingPortIsolation *iso = dialog->isolationPage();
        pick(iso->table(), 0, 1, kOn);
        ydSwitchPortFlagPage *sender = iso;
        if (QByteArray(c.name) == "aggregation") {
            QTest::mouseClick(dialog->mirroringPage()->mirroringToggle(), Qt::LeftButton);
            ASSERT_TRUE(yd::test::waitUntil([&] { return dialog->mirroringPage()->table()->isEnabled(); }));
            sender = dialog->mirroringPage();
        }
        clearToast();
        QTest::mouseClick(sender->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCount(kSet, sets + 1));
        const QString want = c.toastText < 0 ? QString::fromLatin1(c.code) : languageText(c.toastText);
        ASSERT_TRUE(yd::test::waitUntil([&] { return toast() == want; }, 30000)) << toast().toStdString();
        ASSERT_TRUE(waitCount(kGet, gets + 1));
        // The pages show the switch's state again, not the refused values.
        ydRemoteSwitchSettingPortMirroring *mirror = dialog->mirroringPage();
        ASSERT_TRUE(yd::test::waitUntil([&] {
            auto *combo = qobject_cast<QComboBox *>(iso->table()->indexWidget(iso->model()->index(0, 1)));
            return combo && combo->currentIndex() == 0 && !mirror->mirroringToggle()->getStatus() &&
                   !mirror->table()->isEnabled();
        }));
        EXPECT_FALSE(facePort(1).value("port_isolate_switch").toBool());
        EXPECT_EQ(state().value("mirror").toObject().value("mirror_mode").toInt(), 0);
        state({{"vlan", false}, {"link_aggregation", false}});
        mode(kSet, "auto");
    }
}

TEST_F(SwitchSettings, FarPortRateChangeIsRefusedAndTheRateReadBack)
{
    state({{"ports", QJsonArray{QJsonObject{{"index", 1}, {"far_switch", true}}}}});
    openDialog("big");
    ydRemoteSwitchSettingAttriConfig *page = dialog->attributePage();
    pick(page->table(), 0, ydPropertyConfigModel::RateColumn, 2);
    ASSERT_EQ(page->model()->rows().at(0).rateIndex, 2);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitToast(1973));
    ASSERT_TRUE(waitCount(kGet, 2));
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->model()->rows().at(0).rateIndex == 0; }));
    EXPECT_EQ(facePort(1).value("port_rate").toInt(), 0);
}

TEST_F(SwitchSettings, UnansweredSetShowsAFailureAndReadsTheStateBack)
{
    openDialog("big");
    dialog->setRequestTimeout(1);
    mode(kSet, "silence");
    ydSwitchPortFlagPage *poe = dialog->poePage();
    pick(poe->table(), 0, 1, 0);
    QTest::mouseClick(poe->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitToast(2405));
    ASSERT_TRUE(waitCount(kGet, 2));
    ASSERT_TRUE(yd::test::waitUntil([&] { return poe->model()->rows().at(0).switchOn; }));
}

// The port record reply of another request than the one the dialog waits
// for: a dialog of the same switch closed since, or an earlier read of its
// own answered after a later one was shown. Neither is the dialog's to show
// or to report, and its own reply still is.
TEST_F(SwitchSettings, ARecordReplyOfAnotherRequestIsNotTaken)
{
    const struct {
        const char *what;
        bool closeFirst;  // the first request's dialog closes, another opens
        bool olderFirst;  // the first request's refusal comes before the second reply
        int toast;        // the last toast: the second read's own (0 none)
    } cases[] = {
        {"a closed dialog's refusal", true, true, 0},
        {"an earlier read's refusal after a later one was shown", false, false, 209},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        openDialog("big");
        httpObj *http = device("big")->httpClient();
        const QString olderGate = QString("older %1").arg(round), laterGate = QString("later %1").arg(round);
        const int asked = count(kGet);
        // The first request's answer, a refusal, waits for its gate.
        mode(kGet, "error", {{"status", 500}, {"gate", olderGate}});
        QTest::mouseClick(dialog->attributePage()->refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCount(kGet, asked + 1));
        if (c.closeFirst)
            dialog.reset();
        // The switch renames its first port; the second request reads it.
        const QString renamed = QString("renamed-%1").arg(round);
        state({{"ports", QJsonArray{QJsonObject{{"index", 1}, {"port_name", renamed}}}}});
        mode(kGet, "auto", {{"gate", laterGate}});
        clearToast();
        if (c.closeFirst) {
            dialog = std::make_unique<ydRemoteSwitchSetting>(device("big"));
            dialog->resize(1100, 800);
            dialog->show();
        } else {
            QTest::mouseClick(dialog->attributePage()->refreshButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(waitCount(kGet, asked + 2));
        // Each answer is in before the other is let out.
        int held = 2;
        for (const QString &gate : c.olderFirst ? QStringList{olderGate, laterGate} : QStringList{laterGate, olderGate}) {
            sim.command("http_api_switch", "open_gate", {{"gate", gate}});
            --held;
            ASSERT_TRUE(yd::test::waitUntil([&] { return http->pendingCount() == held; }, 30000)) << gate.toStdString();
        }
        ydRemoteSwitchSettingAttriConfig *page = dialog->attributePage();
        EXPECT_EQ(page->rows().size(), int(device("big")->m_channelNum));
        EXPECT_EQ(page->rows().value(0).portName.toStdString(), renamed.toStdString());
        EXPECT_EQ(toast().toStdString(), (c.toast ? languageText(c.toast) : QString()).toStdString());
        mode(kGet, "auto");
        dialog.reset();
    }
}

TEST_F(SwitchSettings, BadPortRecordShowsAnErrorAndChangesNothing)
{
    QJsonArray shortPorts;
    for (int i = 1; i <= 3; ++i)
        shortPorts.append(QJsonObject{{"index", i}, {"port_name", QString("Eth%1").arg(i)}});
    QJsonArray fullPorts;
    for (int i = 1; i <= 18; ++i)
        fullPorts.append(QJsonObject{{"index", i}, {"port_name", QString("X%1").arg(i)}});
    QJsonArray wrongFlag = fullPorts;
    wrongFlag[4] = QJsonObject{{"index", 5}, {"port_name", "X5"}, {"poe_switch", "yes"}};
    QJsonArray wrongIndex = fullPorts;
    wrongIndex[0] = QJsonObject{{"index", "1"}, {"port_name", "X1"}};
    QJsonArray farIndex = fullPorts;
    farIndex[0] = QJsonObject{{"index", 100000}, {"port_name", "X1"}};
    struct Case {
        const char *name;
        const char *mode;
        QJsonObject body;
    };
    const Case cases[] = {
        {"not json", "nonjson", {}},
        {"port not an array", "reply", {{"data", QJsonObject{{"port", "all"}}}}},
        {"no data", "reply", {{"result", "success"}}},
        {"flag of the wrong type", "reply", {{"data", QJsonObject{{"port", wrongFlag}}}}},
        {"index of the wrong type", "reply", {{"data", QJsonObject{{"port", wrongIndex}}}}},
        {"index past the most ports a switch has", "reply", {{"data", QJsonObject{{"port", farIndex}}}}},
        {"mirror settings of the wrong type", "reply",
         {{"data", QJsonObject{{"port", fullPorts}, {"port_mirror", QJsonObject{{"mirror_mode", "2"}}}}}}},
    };
    openDialog("big");
    const QList<PortPropertyInfo> before = dialog->attributePage()->rows();
    const QList<PortFlagInfo> poeBefore = dialog->poePage()->model()->rows();
    int gets = count(kGet);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mode(kGet, c.mode, {{"body", c.body}});
        clearToast();
        QTest::mouseClick(dialog->poePage()->refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCount(kGet, ++gets));
        ASSERT_TRUE(waitToast(2384));
        EXPECT_EQ(dialog->attributePage()->rows().size(), before.size());
        EXPECT_EQ(dialog->attributePage()->rows().first().portName, before.first().portName);
        EXPECT_EQ(dialog->poePage()->model()->rows().size(), poeBefore.size());
    }
    // A good reply afterwards still shows, with the refresh toast the
    // failed refreshes never showed.
    mode(kGet, "auto");
    clearToast();
    QTest::mouseClick(dialog->poePage()->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitToast(209));

    // A record of fewer ports than the switch has is no wrong form: the
    // pages show the ports it lists.
    mode(kGet, "reply", {{"body", QJsonObject{{"data", QJsonObject{{"port", shortPorts}}}}}});
    clearToast();
    QTest::mouseClick(dialog->poePage()->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitToast(209));
    ASSERT_EQ(dialog->attributePage()->rows().size(), shortPorts.size());
    EXPECT_EQ(dialog->attributePage()->rows().at(2).portName, "Eth3");
}

TEST_F(SwitchSettings, ProtectedOperationCarriesTheProofOfTheTypedPassword)
{
    struct Case {
        const char *name;
        int operation;
        QString stored;       // the device's stored login password
        QStringList typed;    // entries typed in the re-entry
        bool reachesSwitch;   // the protected request is sent
        int toastText;        // 0: none expected
        int resets, reboots;  // the switch's counts afterwards
    };
    const QString stale = "old-pw-1";
    const Case cases[] = {
        {"reset, right password", 154, kFacePassword, {kFacePassword}, true, 1974, 1, 0},
        {"reboot, right password", 155, kFacePassword, {kFacePassword}, true, 0, 1, 1},
        {"reset, stored password stale at the switch", 154, stale, {stale}, true, 1972, 1, 1},
        {"reset, wrong entries", 154, kFacePassword, QStringList{"guess", "guess", "guess", "guess", "guess"}, false, 0, 1, 1},
    };
    openDialog("big");
    QSignalSpy done(dialog.get(), &ydRemoteSwitchSetting::protectedOperationDone);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        device("big")->m_password = c.stored;
        const int keys = count(kKeys), resets = count(kReset), reboots = count(kReboot);
        done.clear();
        clearToast();
        PasswordTyper typer(c.typed);
        dialog->getencryption(c.operation);
        EXPECT_TRUE(typer.seen);
        // The re-entry asks for the password, whatever the operation.
        EXPECT_EQ(typer.title, languageText(1664));
        const QString path = c.operation == 154 ? kReset : kReboot;
        const int sentBefore = c.operation == 154 ? resets : reboots;
        if (c.reachesSwitch) {
            ASSERT_TRUE(waitCount(path, sentBefore + 1));
            const QJsonObject keyReq = requests(kKeys).last();
            EXPECT_EQ(keyReq.value("data").toObject().value("type").toArray(), QJsonArray{"base_salt"});
            const QJsonObject auth =
                requests(path).last().value("data").toObject().value("base_secondary_authentication").toObject();
            EXPECT_TRUE(auth.value("seq").isDouble());
            EXPECT_FALSE(auth.value("cipher").toString().isEmpty());
            // The password itself never travels.
            EXPECT_FALSE(QJsonDocument(requests(path).last()).toJson().contains(c.stored.toUtf8()));
            ASSERT_TRUE(yd::test::waitUntil([&] { return !done.isEmpty(); }, 30000));
        } else {
            EXPECT_EQ(count(kKeys), keys);
            ASSERT_EQ(done.size(), 1);
            EXPECT_FALSE(done.first().at(1).toBool());
        }
        if (c.toastText) {
            EXPECT_TRUE(waitToast(c.toastText));
        }
        const QJsonObject st = state();
        EXPECT_EQ(st.value("resets").toInt(), c.resets);
        EXPECT_EQ(st.value("reboots").toInt(), c.reboots);
    }
}

TEST_F(SwitchSettings, ProtectedOperationStopsWithoutStoredPasswordOrKeys)
{
    openDialog("big");
    QSignalSpy done(dialog.get(), &ydRemoteSwitchSetting::protectedOperationDone);
    QSignalSpy userKeys(dialog.get(), &ydRemoteSwitchSetting::userSetKeysReady);
    // No stored password: no re-entry opens and nothing is sent.
    device("big")->m_password.clear();
    {
        PasswordTyper typer({"anything"});
        dialog->getencryption(154);
        EXPECT_FALSE(typer.seen);
    }
    EXPECT_EQ(count(kKeys), 0);
    ASSERT_EQ(done.size(), 1);
    device("big")->m_password = kFacePassword;

    struct Case {
        const char *name;
        int operation;
        QJsonArray keyList;   // the switch's forced key reply
    };
    const QJsonObject salt{{"type", "base_salt"}, {"key", QString(QByteArray(32, 'k').toBase64())}, {"seq", 7}, {"iter", 1000}};
    const Case cases[] = {
        {"reset, empty key list", 154, QJsonArray{}},
        {"user change, salt without public key", 149, QJsonArray{salt}},
        {"user change, public key without salt", 149,
         QJsonArray{QJsonObject{{"type", "base_x_public"}, {"key", "AAAA"}, {"seq", 8}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mode(kKeys, "reply", {{"body", QJsonObject{{"result", "success"}, {"data", QJsonObject{{"Key_lists", c.keyList}}}}}});
        done.clear();
        clearToast();
        const int keys = count(kKeys);
        PasswordTyper typer({kFacePassword});
        dialog->getencryption(c.operation);
        ASSERT_TRUE(waitCount(kKeys, keys + 1));
        ASSERT_TRUE(waitToast(2384));
        ASSERT_EQ(done.size(), 1);
        EXPECT_FALSE(done.first().at(1).toBool());
        if (c.operation == 149) {
            EXPECT_EQ(requests(kKeys).last().value("data").toObject().value("type").toArray(),
                      (QJsonArray{"base_salt", "base_x_public"}));
        }
    }
    // A key request or a protected request that the switch refuses, leaves
    // unanswered or answers with something not JSON ends the operation as
    // failed.
    struct Broken {
        const QString &path;
        const char *how;
        const char *code;   // the switch's error code, shown as it is
        int toastText;      // when there is no code
    };
    const Broken broken[] = {
        {kKeys, "error", "", 691},   {kKeys, "silence", "", 2405},  {kKeys, "nonjson", "", 2384},
        {kKeys, "error", "param_changed", 0}, {kReset, "nonjson", "", 2384},
    };
    for (const Broken &b : broken) {
        SCOPED_TRACE(std::string(b.how) + " " + b.code + " " + b.path.toStdString());
        dialog->setRequestTimeout(1);
        QJsonObject answer{{"status", 500}};
        if (*b.code)
            answer.insert("body", QJsonObject{{"result", "error"}, {"error_code", b.code}});
        mode(b.path, b.how, answer);
        done.clear();
        clearToast();
        PasswordTyper typer({kFacePassword});
        dialog->getencryption(154);
        if (*b.code)
            ASSERT_TRUE(yd::test::waitUntil([&] { return toast() == QLatin1String(b.code); }, 30000));
        else
            ASSERT_TRUE(waitToast(b.toastText));
        ASSERT_TRUE(yd::test::waitUntil([&] { return !done.isEmpty(); }));
        ASSERT_EQ(done.size(), 1);
        EXPECT_FALSE(done.first().at(1).toBool());
        mode(b.path, "auto");
    }
    dialog->setRequestTimeout(20);
    mode(kKeys, "auto");
    EXPECT_EQ(count(kReset), 1);
    EXPECT_TRUE(userKeys.isEmpty());
    // With both keys the user page gets the reply and the typed password.
    mode(kKeys, "auto");
    PasswordTyper typer({kFacePassword});
    dialog->getencryption(149);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !userKeys.isEmpty(); }, 30000));
    EXPECT_EQ(userKeys.first().at(1).toString(), kFacePassword);
}

TEST(SwitchSettingsLogFile, ChosenNameTakesTheTxtExtension)
{
    const struct {
        const char *chosen, *written;
    } cases[] = {
        {"/tmp/a.b/today", "/tmp/a.b/today.txt"},
        {"/tmp/x/report.csv", "/tmp/x/report.txt"},
        {"/tmp/x/log.txt", "/tmp/x/log.txt"},
        {"/tmp/x/archive.tar.gz", "/tmp/x/archive.tar.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ydRemoteSwitchSetting::logFileName(c.chosen), QString(c.written)) << c.chosen;
}

TEST_F(SwitchSettings, UpgradeSendsTheFileHeadWithTheProofThenTheFileWithItsToken)
{
    const QString token = "/API/switch/Maintenance/SystemUpgrade/Token",
                  upload = "/API/switch/Maintenance/SystemUpgrade/Upgrade";
    struct Case {
        const char *name;
        int fileSize;
        const char *uploadMode;   // how the switch answers the upload
        bool finished;
    };
    const Case cases[] = {
        {"taken", 3000, "reply", true},
        {"short file, upload refused", 100, "error", false},
    };
    openDialog("big");
    QSignalSpy finished(dialog.get(), &ydRemoteSwitchSetting::upgradeFinished);
    QSignalSpy failed(dialog.get(), &ydRemoteSwitchSetting::upgradeFailed);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        finished.clear();
        failed.clear();
        QByteArray file(c.fileSize, '\0');
        for (int i = 0; i < file.size(); ++i)
            file[i] = char((i * 7 + 3) & 0xff);
        dialog->setUpgradeFile("fw.bin", file);
        mode(token, "reply", {{"body", QJsonObject{{"result", "success"}, {"data", QJsonObject{{"upgrade_token", "tok-1"}}}}}});
        mode(upload, c.uploadMode, {{"status", 500}, {"body", QJsonObject{{"result", "success"}}}});
        const int tokens = count(token), uploads = count(upload);
        PasswordTyper typer({kFacePassword});
        dialog->getencryption(156);
        ASSERT_TRUE(waitCount(token, tokens + 1));
        const QJsonObject data = requests(token).last().value("data").toObject();
        EXPECT_EQ(data.value("file_name").toString(), "fw.bin");
        EXPECT_EQ(data.value("file_size").toInt(), c.fileSize);
        const QJsonArray head = data.value("upgrade_head").toArray();
        ASSERT_EQ(head.size(), 1024);
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ(head.at(i).toInt(), i < file.size() ? int(quint8(file.at(i))) : 0) << i;
        EXPECT_FALSE(data.value("base_secondary_authentication").toObject().value("cipher").toString().isEmpty());
        ASSERT_TRUE(waitCount(upload, uploads + 1));
        const QJsonArray all = sim.command("http_api_switch", "requests", {{"switch", "big"}}).value("requests").toArray();
        QJsonObject sent;
        for (const QJsonValue &v : all)
            if (v.toObject().value("path").toString() == upload)
                sent = v.toObject();
        EXPECT_EQ(sent.value("headers").toObject().value("X-Upgrade-Token").toString(), "tok-1");
        ASSERT_TRUE(yd::test::waitUntil([&] { return !finished.isEmpty() || !failed.isEmpty(); }, 30000));
        EXPECT_EQ(finished.size(), c.finished ? 1 : 0);
        EXPECT_EQ(failed.size(), c.finished ? 0 : 1);
    }
}

TEST_F(SwitchSettings, ResetAndOtherCodesOfTheErrorTable)
{
    struct Case {
        const char *name;
        const char *path;
        int operation;      // protected operation, or 0 for a port Save
        int status;
        const char *code;
        int toastText;
        bool accepted;
    };
    const Case cases[] = {
        {"reset answered param_changed", "/API/switch/Maintenance/Reset/Set", 154, 400, "param_changed", 1974, true},
        {"reset refused without permission", "/API/switch/Maintenance/Reset/Set", 154, 401, "no_permission", 1972, false},
        {"port save with a speed conflict", "/API/switch/portConfig/info/Set", 0, 400, "Link_mutex_Speed", 2569, false},
        {"port save with a flow conflict", "/API/switch/portConfig/info/Set", 0, 400, "Link_mutex_Fluidics", 2568, false},
        {"port save refused by aggregation", "/API/switch/portConfig/info/Set", 0, 400,
         "PortMirror_mutex_LinkAggregation", 2469, false},
    };
    openDialog("big");
    QSignalSpy done(dialog.get(), &ydRemoteSwitchSetting::protectedOperationDone);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mode(c.path, "error", {{"status", c.status}, {"body", QJsonObject{{"result", "error"}, {"error_code", c.code}}}});
        done.clear();
        clearToast();
        const int gets = count(kGet);
        if (c.operation) {
            PasswordTyper typer({kFacePassword});
            dialog->getencryption(c.operation);
            ASSERT_TRUE(waitToast(c.toastText));
            ASSERT_TRUE(yd::test::waitUntil([&] { return !done.isEmpty(); }));
            EXPECT_EQ(done.first().at(1).toBool(), c.accepted);
        } else {
            QTest::mouseClick(dialog->attributePage()->saveButton(), Qt::LeftButton);
            ASSERT_TRUE(waitToast(c.toastText));
            // The refused Save reads the ports back.
            EXPECT_TRUE(waitCount(kGet, gets + 1));
        }
        mode(c.path, "auto");
    }
}

TEST_F(SwitchSettings, VlanConflictReReadsTheAdvancedSettingsOnce)
{
    const QString advancedGet = "/API/switch/advancedConfig/Get";
    const QJsonObject conflict{{"status", 400}, {"body", QJsonObject{{"result", "error"}, {"error_code", "Link_mutex_Vlan"}}}};
    openDialog("big");
    // The switch answers the Save and the re-read alike with the conflict:
    // the dialog reads the advanced settings once, not again for the answer
    // of that read.
    mode(kSet, "error", conflict);
    mode(advancedGet, "error", conflict);
    clearToast();
    QTest::mouseClick(dialog->attributePage()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitToast(2567));
    ASSERT_TRUE(waitCount(advancedGet, 1));
    QTest::qWait(1500);
    EXPECT_EQ(count(advancedGet), 1);
}
