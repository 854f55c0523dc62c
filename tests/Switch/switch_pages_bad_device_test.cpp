// The switch settings pages against a switch that misbehaves: a read or a
// change that is refused, never answered or cut off; one of two reads of a
// page that fails while the other arrives; and answers that come after the
// operator moved on to another page, or closed the dialog (they must not
// land in the dialog opened next).
#include "switch_pages_fixture.h"

#include "widget_popup.h"
#include "yd_clock.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"
#include "ydremoteswitchsettingadvancedconfig.h"
#include "ydremoteswitchsettinginfo.h"
#include "ydremoteswitchsettinglog.h"
#include "ydremoteswitchsettingnetwork.h"
#include "ydremoteswitchsettingportflags.h"
#include "ydremoteswitchsettingsysmain.h"
#include "ydremoteswitchsettinguser.h"
#include "ydpoeorlongdistanceconfigmodel.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

#include <functional>
#include <vector>

using namespace switch_pages;

namespace {

// The ways the simulated switch fails a request (its fault mode and what
// goes with it); every page is tried with each.
struct SwitchFault {
    const char *name;
    const char *mode;
    QJsonObject extra;
};

const std::vector<SwitchFault> &switchFaults()
{
    static const std::vector<SwitchFault> faults{
        {"refused without a reason", "error", {{"status", 500}}},
        {"never answered", "silence", {}},
        {"connection dropped", "drop", {}},
    };
    return faults;
}

} // namespace

class SwitchPagesBadDevice : public SwitchPages {
protected:
    const QString kPortGet = "/API/switch/portConfig/info/Get", kPortSet = "/API/switch/portConfig/info/Set",
                  kNetGet = "/API/switch/NetworkConfig/NetBase/Get", kNetSet = "/API/switch/NetworkConfig/NetBase/Set",
                  kUserGet = "/API/switch/SystemConfig/User/Get", kRules = "/API/AccountRules/Get",
                  kGeneralGet = "/API/switch/SystemConfig/General/Get", kAdvGet = "/API/switch/advancedConfig/Get",
                  kAdvSet = "/API/switch/advancedConfig/Set", kLogSearch = "/API/switch/Maintenance/Log/Search";

    void pressItem(int type)
    {
        QListWidget *list = dialog->pageList();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->type() == type) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                return;
            }
        FAIL() << "no page item of type " << type;
    }
    // The toast shows a failure (its red look), not a success.
    bool failureShown() const
    {
        Model_MsgHelper *m = Model_MsgHelper::instance();
        return m && m->popup() && !toast().isEmpty() &&
               m->popup()->messageLabel()->styleSheet() == Widget_Popup::failureTextStyle();
    }
    // Waits until the switch has written its answer to every request of
    // `path` it received (or found the client gone).
    bool waitAnswered(const QString &path)
    {
        return yd::test::waitUntil(
            [&] {
                for (const QJsonObject &r : records(path))
                    if (!r.value("done").toBool() && !r.value("write_failed").toBool())
                        return false;
                return true;
            },
            30000);
    }
    // The switch's client waits for no answer any more: every reply has
    // been handled, with whatever it made the dialog send.
    bool clientIdle()
    {
        return yd::test::waitUntil([&] { return device("big")->httpClient()->pendingCount() == 0; }, 30000);
    }
    void openGate(const QString &gate) { sim.command("http_api_switch", "open_gate", {{"gate", gate}}); }
    // The switch has logged one login, on a day the log page is then set
    // to search.
    void logOneRow()
    {
        sim.command("http_api_switch", "switch_log",
                    {{"switch", "big"},
                     {"set", QJsonArray{QJsonObject{{"main_type", "Account"}, {"sub_type", "Login"},
                                                    {"start_date", "2026:12:10"}, {"start_time", "10:00:00"},
                                                    {"ip", "192.168.1.9"}}}}});
    }
    // A request the switch never answers ends on the client's time-out of
    // a second, counted in whole seconds of the clock and looked for once a
    // second, which gave it up one to three seconds after it went: once the
    // request is in and the others of the moment are answered, the clock
    // is put past its time-out and the client looks at once, as its timer
    // would.
    void passTimeOutOfSilence(const SwitchFault &f)
    {
        if (QLatin1String(f.mode) != QLatin1String("silence"))
            return;
        ASSERT_TRUE(yd::test::waitUntil([&] { return device("big")->httpClient()->pendingCount() == 1; }, 30000))
            << device("big")->httpClient()->pendingCount() << " requests wait";
        clock.advance(2000);
        device("big")->httpClient()->httpTimeout();
    }
    yd::ShiftedClock clock{QDateTime::currentDateTime()};
    static void searchTheLoggedDay(ydRemoteSwitchSettingLog *log)
    {
        log->m_pDateTimeEditStart->setDateTime(QDateTime(QDate(2026, 12, 10), QTime(0, 0)));
        log->m_pDateTimeEditEnd->setDateTime(QDateTime(QDate(2026, 12, 10), QTime(23, 59, 59)));
    }
};

// Every read of the pages: the switch refuses it without saying why, never
// answers, or drops the connection. The page keeps what it showed, says it
// failed, and shows no refresh success.
TEST_F(SwitchPagesBadDevice, ReadsThatFailShowAnErrorAndKeepWhatThePageShows)
{
    yd::ScopedClock scoped(clock);
    openPagesDialog("big");
    dialog->setRequestTimeout(1);
    ydRemoteSwitchSettingInfo *info = dialog->infoPage();
    ydRemoteSwitchSettingNetWork *net = dialog->networkPage();
    ydRemoteSwitchSettingPOEportConfig *poe = dialog->poePage();
    ydRemoteSwitchSettingUser *user = dialog->userPage();
    ydRemoteSwitchSettingAdvancedConfig *advanced = dialog->advancedPage();
    ydRemoteSwitchSettingLog *log = dialog->logPage();
    logOneRow();
    searchTheLoggedDay(log);

    struct Read {
        const char *name;
        const QString &path;
        int item;                     // the page list entry that opens the page
        std::function<void()> ask;    // the operator asks again
        std::function<QString()> shown;
        // It follows another read of the page that arrived (and may say
        // so): only its own part fails.
        bool second = false;
    };
    const auto portsShown = [&] {
        QString s;
        for (const PortFlagInfo &r : poe->model()->rows())
            s += r.portName + (r.switchOn ? "+" : "-");
        return s;
    };
    const Read reads[] = {
        {"general", kGeneralGet, ydRemoteSwitchSetting::DeviceItem,
         [&] { QTest::mouseClick(info->refreshButton(), Qt::LeftButton); },
         [&] { return info->label("m_pLabModel")->text() + "|" + info->label("m_pLabMac")->text(); }},
        {"ports", kPortGet, ydRemoteSwitchSetting::PortItem,
         [&] { QTest::mouseClick(poe->refreshButton(), Qt::LeftButton); }, portsShown},
        {"network", kNetGet, ydRemoteSwitchSetting::NetworkItem,
         [&] { QTest::mouseClick(net->refreshButton(), Qt::LeftButton); },
         [&] { return net->field("m_pLineIPv4Address")->text() + "|" + net->field("m_pLinePort")->text(); }},
        {"user", kUserGet, ydRemoteSwitchSetting::UserItem,
         [&] { QTest::mouseClick(dialog->tab("tabUser"), Qt::LeftButton); }, [&] { return user->userEdit()->text(); }},
        // The user read arrives, the rules read after it fails.
        {"password rules", kRules, ydRemoteSwitchSetting::UserItem,
         [&] { QTest::mouseClick(dialog->tab("tabUser"), Qt::LeftButton); },
         [&] { return user->userEdit()->text() + "|" + user->passwordEdit()->toolTip(); }, true},
        {"advanced", kAdvGet, ydRemoteSwitchSetting::AdvancedItem,
         [&] { QTest::mouseClick(advanced->refreshButton(), Qt::LeftButton); },
         [&] { return QString("%1|%2").arg(advanced->vlanEntries().size()).arg(advanced->portPvids().size()); }},
        {"log search", kLogSearch, ydRemoteSwitchSetting::LogItem,
         [&] { QTest::mouseClick(log->m_pBtnSearch, Qt::LeftButton); },
         [&] { return QString::number(log->model()->rowCount()); }},
    };
    for (const Read &r : reads) {
        // The page shows what the switch answered first.
        pressItem(r.item);
        if (r.path == kLogSearch)
            r.ask();
        ASSERT_TRUE(yd::test::waitUntil([&] { return !r.shown().isEmpty() && r.shown() != "0" && r.shown() != "0|0"; },
                                        30000))
            << r.name;
        ASSERT_TRUE(clientIdle());
        for (const SwitchFault &f : switchFaults()) {
            SCOPED_TRACE(std::string(r.name) + ": " + f.name);
            const QString before = r.shown();
            const int asked = count(r.path);
            mode(r.path, f.mode, f.extra);
            clearToast();
            r.ask();
            ASSERT_TRUE(waitCount(r.path, asked + 1));
            passTimeOutOfSilence(f);
            ASSERT_FALSE(HasFatalFailure());
            // The read has ended once the client waits for nothing more.
            ASSERT_TRUE(clientIdle());
            EXPECT_TRUE(failureShown()) << toast().toStdString();
            if (!r.second) {
                EXPECT_NE(toast(), languageText(209));
            }
            EXPECT_EQ(r.shown(), before);
            mode(r.path, "auto");
        }
    }
}

// Answers that come after the operator moved on to another page of the
// dialog: each lands on the page that asked, and the operator stays where
// he went.
TEST_F(SwitchPagesBadDevice, AnswersAfterTheOperatorMovedOnLandOnThePageThatAsked)
{
    openPagesDialog("big");
    logOneRow();
    ydRemoteSwitchSettingNetWork *net = dialog->networkPage();
    ydRemoteSwitchSettingLog *log = dialog->logPage();
    struct Late {
        const char *name;
        const QString &path;
        QJsonObject answer;
        std::function<void()> ask;
        int movedTo;                      // the page list entry the operator opens meanwhile
        std::function<bool()> landed;     // the answer is on the page that asked
    };
    const QJsonObject refused{{"mode", "error"}, {"status", 400},
                              {"body", QJsonObject{{"result", "error"}, {"error_code", "busy_now"}}}};
    int portReads = 0;
    const Late cases[] = {
        {"PoE save refused", kPortSet, refused,
         [&] {
             const int reads = count(kPortGet);
             pressItem(ydRemoteSwitchSetting::PortItem);
             // The page's own read is over before the save goes.
             ASSERT_TRUE(waitCount(kPortGet, reads + 1));
             ASSERT_TRUE(waitAnswered(kPortGet));
             portReads = count(kPortGet);
             QTest::mouseClick(dialog->poePage()->saveButton(), Qt::LeftButton);
         },
         ydRemoteSwitchSetting::UserItem,
         [&] { return toast() == "busy_now" && count(kPortGet) > portReads; }},
        {"network read", kNetGet, QJsonObject{{"mode", "auto"}},
         [&] {
             system({{"wan", QJsonObject{{"dns1", "127.0.0.99"}}}});
             pressItem(ydRemoteSwitchSetting::NetworkItem);
         },
         ydRemoteSwitchSetting::LogItem, [&] { return net->field("m_pLineDns1")->text() == "127.0.0.99"; }},
        {"log search", kLogSearch, QJsonObject{{"mode", "auto"}},
         [&] {
             pressItem(ydRemoteSwitchSetting::LogItem);
             searchTheLoggedDay(log);
             QTest::mouseClick(log->m_pBtnSearch, Qt::LeftButton);
         },
         ydRemoteSwitchSetting::PortItem, [&] { return log->model()->rowCount() == 1; }},
    };
    int n = 0;
    for (const Late &c : cases) {
        SCOPED_TRACE(c.name);
        const QString gate = QString("moved-%1").arg(++n);
        QJsonObject held = c.answer;
        held.insert("gate", gate);
        const int asked = count(c.path);
        mode(c.path, held.value("mode").toString(), held);
        clearToast();
        c.ask();
        ASSERT_TRUE(waitCount(c.path, asked + 1));
        pressItem(c.movedTo);
        const int stack = dialog->mainStack()->currentIndex();
        const QString dns = net->field("m_pLineDns1")->text();
        const int rows = log->model()->rowCount();
        openGate(gate);
        EXPECT_TRUE(yd::test::waitUntil(c.landed, 30000));
        EXPECT_EQ(dialog->mainStack()->currentIndex(), stack);
        // Nothing else changed on the way.
        if (c.path != kNetGet) {
            EXPECT_EQ(net->field("m_pLineDns1")->text(), dns);
        }
        if (c.path != kLogSearch) {
            EXPECT_EQ(log->model()->rowCount(), rows);
        }
        mode(c.path, "auto");
    }
}

// Answers that come once the dialog was closed: the dialog opened next for
// the same switch shows nothing of them and does nothing because of them.
TEST_F(SwitchPagesBadDevice, AnswersAfterTheDialogClosedLandNowhere)
{
    struct Late {
        const char *name;
        const QString &path;
        QJsonObject answer;              // the face's mode when the gate opens
        std::function<void()> ask;       // the operator's action in the first dialog
    };
    const QJsonObject accepted{{"mode", "auto"}};
    const QJsonObject refused{{"mode", "error"}, {"status", 400},
                              {"body", QJsonObject{{"result", "error"}, {"error_code", "param_error"}}}};
    const auto saveNetwork = [&] {
        pressItem(ydRemoteSwitchSetting::NetworkItem);
        ASSERT_TRUE(yd::test::waitUntil([&] { return dialog->networkPage()->saveButton()->isEnabled(); }, 30000));
        QTest::mouseClick(dialog->networkPage()->saveButton(), Qt::LeftButton);
    };
    const auto savePoe = [&] {
        const int reads = count(kPortGet);
        pressItem(ydRemoteSwitchSetting::PortItem);
        // The page's own read is over before the save goes.
        ASSERT_TRUE(waitCount(kPortGet, reads + 1));
        ASSERT_TRUE(waitAnswered(kPortGet));
        QTest::mouseClick(dialog->poePage()->saveButton(), Qt::LeftButton);
    };
    const auto saveAdvanced = [&] {
        pressItem(ydRemoteSwitchSetting::AdvancedItem);
        ASSERT_TRUE(yd::test::waitUntil([&] { return dialog->advancedPage()->portPvids().size() == 18; }, 30000));
        QTest::mouseClick(dialog->advancedPage()->saveButton(), Qt::LeftButton);
    };
    const auto searchLog = [&] {
        pressItem(ydRemoteSwitchSetting::LogItem);
        searchTheLoggedDay(dialog->logPage());
        QTest::mouseClick(dialog->logPage()->m_pBtnSearch, Qt::LeftButton);
    };
    const auto readUser = [&] { pressItem(ydRemoteSwitchSetting::UserItem); };
    const Late cases[] = {
        {"network saved", kNetSet, accepted, saveNetwork},
        {"network refused", kNetSet, refused, saveNetwork},
        {"PoE saved", kPortSet, accepted, savePoe},
        {"PoE refused", kPortSet, refused, savePoe},
        {"advanced saved", kAdvSet, accepted, saveAdvanced},
        {"advanced refused", kAdvSet, refused, saveAdvanced},
        {"log rows", kLogSearch, accepted, searchLog},
        {"user read", kUserGet, accepted, readUser},
    };
    logOneRow();
    int n = 0;
    for (const Late &c : cases) {
        SCOPED_TRACE(c.name);
        const QString gate = QString("late-%1").arg(++n);
        openPagesDialog("big");
        ASSERT_FALSE(HasFatalFailure());
        QJsonObject held = c.answer;
        held.insert("gate", gate);
        const int asked = count(c.path);
        mode(c.path, held.value("mode").toString(), held);
        c.ask();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitCount(c.path, asked + 1));
        // The operator closes the dialog and opens it again.
        dialog.reset();
        openPagesDialog("big");
        ASSERT_FALSE(HasFatalFailure());
        ydRemoteSwitchSettingUser *user = dialog->userPage();
        const int logins = sim.command("http_api_switch", "switches").value("switches").toArray().at(0)
                               .toObject().value("logins").toInt();
        const int netGets = count(kNetGet), portGets = count(kPortGet), advGets = count(kAdvGet),
                  rules = count(kRules);
        stored.clear();
        clearToast();
        openGate(gate);
        ASSERT_TRUE(waitAnswered(c.path));
        ASSERT_TRUE(clientIdle());
        EXPECT_EQ(toast(), QString()) << toast().toStdString();
        EXPECT_TRUE(stored.isEmpty());
        EXPECT_EQ(dialog->logPage()->model()->rowCount(), 0);
        EXPECT_EQ(user->userEdit()->text(), QString());
        EXPECT_FALSE(user->saveButton()->isEnabled());
        // Nothing read back, nothing logged in again on the old answer's
        // account.
        EXPECT_EQ(count(kNetGet), netGets);
        EXPECT_EQ(count(kPortGet), portGets);
        EXPECT_EQ(count(kAdvGet), advGets);
        EXPECT_EQ(count(kRules), rules);
        EXPECT_EQ(sim.command("http_api_switch", "switches").value("switches").toArray().at(0)
                      .toObject().value("logins").toInt(),
                  logins);
        mode(c.path, "auto");
        dialog.reset();
        reachAgain();
    }
}

// The changes the pages send: the switch refuses one without saying why,
// never answers, or drops the connection. The page says it failed, shows
// no success, and nothing of the change is taken as done: the device
// record keeps the switch's address and password, and the switch's state
// is read back where the page has one to read.
TEST_F(SwitchPagesBadDevice, ChangesThatFailShowAnErrorAndChangeNothing)
{
    QTemporaryDir dir;
    const QString fw = dir.path() + "/switch.sw";
    {
        QFile f(fw);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'f'));
    }
    yd::ScopedClock scoped(clock);
    openPagesDialog("big");
    dialog->setRequestTimeout(1);
    ydRemoteSwitchSettingNetWork *net = dialog->networkPage();
    ydRemoteSwitchSettingUser *user = dialog->userPage();
    ydRemoteSwitchSettingSysMain *maintenance = dialog->sysMainPage();
    maintenance->setTickIntervals(60000, 60000);
    maintenance->setFileChooser([&](QWidget *) { return fw; });
    const QString upgradeToken = "/API/switch/Maintenance/SystemUpgrade/Token",
                  userSet = "/API/switch/SystemConfig/User/Set", reset = "/API/switch/Maintenance/Reset/Set",
                  generalSet = "/API/switch/SystemConfig/General/Set";

    struct Change {
        const char *name;
        const QString &path;
        int item;                  // the page list entry of its page
        std::function<void()> ready;
        std::function<void()> send;
        const QString *readBack;   // the read that shows the switch's state again
    };
    const auto networkReady = [&] {
        ASSERT_TRUE(yd::test::waitUntil([&] { return net->saveButton()->isEnabled(); }, 30000));
        net->field("m_pLineIPv4Address")->setText("127.0.0.7");
    };
    const auto userReady = [&] {
        ASSERT_TRUE(yd::test::waitUntil([&] { return user->saveButton()->isEnabled(); }, 30000));
        user->passwordEdit()->setText("Fresh-pass-42");
        user->confirmEdit()->setText("Fresh-pass-42");
    };
    const auto upgradeReady = [&] {
        QTest::mouseClick(dialog->tab("tabSystem"), Qt::LeftButton);
        QTest::mouseClick(maintenance->openFileButton(), Qt::LeftButton);
    };
    const Change changes[] = {
        // The switch's name (the page's hidden save).
        {"name", generalSet, ydRemoteSwitchSetting::DeviceItem,
         [&] { dialog->infoPage()->nameEdit()->setText("renamed"); },
         [&] { dialog->infoPage()->saveButton()->click(); }, &kGeneralGet},
        {"factory reset", reset, ydRemoteSwitchSetting::DeviceItem,
         [&] { QTest::mouseClick(dialog->tab("tabSystem"), Qt::LeftButton); },
         [&] {
             EntryTyper typer({kFacePassword});
             QTest::mouseClick(maintenance->restoreButton(), Qt::LeftButton);
         },
         nullptr},
        {"PoE", kPortSet, ydRemoteSwitchSetting::PortItem, [] {},
         [&] { QTest::mouseClick(dialog->poePage()->saveButton(), Qt::LeftButton); }, &kPortGet},
        {"advanced", kAdvSet, ydRemoteSwitchSetting::AdvancedItem,
         [&] {
             ASSERT_TRUE(yd::test::waitUntil([&] { return dialog->advancedPage()->portPvids().size() == 18; }, 30000));
         },
         [&] { QTest::mouseClick(dialog->advancedPage()->saveButton(), Qt::LeftButton); }, &kAdvGet},
        {"network", kNetSet, ydRemoteSwitchSetting::NetworkItem, networkReady,
         [&] { QTest::mouseClick(net->saveButton(), Qt::LeftButton); }, &kNetGet},
        {"password", userSet, ydRemoteSwitchSetting::UserItem, userReady,
         [&] {
             EntryTyper typer({kFacePassword});
             QTest::mouseClick(user->saveButton(), Qt::LeftButton);
         },
         &kUserGet},
        {"upgrade", upgradeToken, ydRemoteSwitchSetting::DeviceItem, upgradeReady,
         [&] {
             EntryTyper typer({kFacePassword});
             QTest::mouseClick(maintenance->upgradeButton(), Qt::LeftButton);
         },
         nullptr},
    };
    const QString address = device("big")->m_address;
    for (const Change &c : changes) {
        pressItem(c.item);
        for (const SwitchFault &f : switchFaults()) {
            SCOPED_TRACE(std::string(c.name) + ": " + f.name);
            c.ready();
            ASSERT_FALSE(HasFatalFailure());
            const int sent = count(c.path), reads = c.readBack ? count(*c.readBack) : 0;
            const QJsonObject before = system();
            mode(c.path, f.mode, f.extra);
            clearToast();
            stored.clear();
            c.send();
            ASSERT_TRUE(waitCount(c.path, sent + 1));
            passTimeOutOfSilence(f);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_TRUE(yd::test::waitUntil([&] { return failureShown(); }, 8000)) << toast().toStdString();
            if (c.readBack) {
                EXPECT_TRUE(waitCount(*c.readBack, reads + 1));
            }
            EXPECT_TRUE(yd::test::waitUntil([&] { return !maintenance->busy(); }, 30000));
            EXPECT_NE(toast(), languageText(222));
            EXPECT_EQ(device("big")->m_address, address);
            EXPECT_EQ(device("big")->m_password, kFacePassword);
            EXPECT_TRUE(stored.isEmpty());
            EXPECT_EQ(system().value("password"), before.value("password"));
            EXPECT_EQ(system().value("upgrades"), before.value("upgrades"));
            EXPECT_EQ(system().value("resets"), before.value("resets"));
            EXPECT_EQ(system().value("general").toObject().value("device_name"),
                      before.value("general").toObject().value("device_name"));
            mode(c.path, "auto");
        }
    }
}
