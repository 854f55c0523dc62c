// Opening a device's configuration: who may open the web page, which window
// a device gets, one window at a time, and the operation log entry.

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "logincontext.h"
#include "model_msghelper.h"
#include "remote_config_opener.h"
#include "remote_config_web.h"
#include "webpages.h"
#include "webpagesmodule.h"
#include "ydwebpage.h"
#include "shell_fixture.h"
#include "widget_popup.h"
#include "databasewrap.h"
#include "ydusertable.h"
#include "ydverifypassword.h"
#include "ydremoteswitchsetting.h"
#include "ydcorrectionsportwidget.h"
#include "yddevparamwrap.h"
#include "widget_dialogbase.h"
#include "ydlineedit.h"
#include "dbrecords.h"
#include "model_settings.h"
#include "model_servicelocator.h"
#include "ydequipmenttable.h"
#include "ydwindbase.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class RemoteConfig : public ShellDatabaseTest {
protected:
    void SetUp() override
    {
        ShellDatabaseTest::SetUp();
        const QString alarm = dir.file("Alarm.db");
        ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/Alarm.db", alarm));
        QFile::setPermissions(alarm, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        DataBaseWrap::instance("Alarm")->open(alarm);
        Model_MsgHelper::setInstance(&toasts);
        setRemoteConfigMakers({[this](DeviceIteminfo *d) { return made("web", d); },
                               [this](DeviceIteminfo *d) { return made("onvif", d); }, {}});
        // This program links the web windows: they stand in for the module.
        yd::webpages::setBuiltIn(yd::webpages::builtInPages());
    }
    void TearDown() override
    {
        closeRemoteConfigWindows();
        setRemoteConfigMakers({});
        yd::webpages::setBuiltIn(nullptr);
        yd::webpages::setModulePath(QString());
        Model_MsgHelper::setInstance(nullptr);
        DataBaseWrap::release("Alarm");
        ShellDatabaseTest::TearDown();
    }
    QWidget *made(const QString &kind, DeviceIteminfo *d)
    {
        auto *w = new QWidget;
        w->setObjectName(kind + " " + d->m_name);
        return w;
    }
    QString shown() const
    {
        QWidget *w = openRemoteConfigWindow();
        return w ? w->objectName() : QString();
    }
    QString lastToast() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageLabel()->text() : QString();
    }
    // Answers the password entry, when one shows, with `typed` (an empty
    // text closes it); `asked` tells whether one showed.
    void answerPassword(const QString &typed, bool *asked)
    {
        QTimer::singleShot(0, [typed, asked] {
            auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            auto *entry = dlg ? qobject_cast<ydVerifyPassWord *>(dlg->content()) : nullptr;
            *asked = entry != nullptr;
            if (!entry) {
                if (dlg)
                    dlg->closeDialog();
                return;
            }
            if (!typed.isEmpty()) {
                QTest::keyClicks(entry->entry(), typed);
                QTest::mouseClick(entry->okButton(), Qt::LeftButton);
            }
            if (dlg->isVisible())
                dlg->closeDialog();
        });
    }
    void logIn(const QString &name) { LoginContext::instance().setCurrentUser(addAccount(name, name == "admin" ? 0 : 1)); }

    Model_MsgHelper toasts;
};

TEST_F(RemoteConfig, OnlyAdminSkipsThePasswordOfTheDevice)
{
    const struct {
        const char *user;
        const char *stored;   // the device's stored password
        const char *typed;    // "" closes the entry
        const char *opens;    // the window shown, "" for none
        bool wrongToast;
    } cases[] = {
        {"admin", "Dev12345", nullptr, "web Gate", false},
        {"guard", "Dev12345", "Dev12345", "web Gate", false},
        {"guard", "Dev12345", "dev12345", "", true},
        {"guard", "Dev12345", "", "", false},
        {"guard", "", nullptr, "", false},   // nothing to compare with: nothing opens, nothing asked, but told
        {"Admin", "Dev12345", "Dev12345", "web Gate", false},   // only "admin" itself is exempt
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " stored " + c.stored + " typed " + (c.typed ? c.typed : "-"));
        logIn(c.user);
        DeviceIteminfo device(false);
        device.m_name = "Gate";
        device.m_password = c.stored;
        bool asked = false;
        answerPassword(c.typed ? c.typed : "", &asked);
        openRemoteConfig(&device);
        QCoreApplication::processEvents();   // the answer runs now when no entry showed
        EXPECT_EQ(asked, c.typed != nullptr);
        EXPECT_EQ(shown(), QString(c.opens));
        EXPECT_EQ(lastToast() == languageText(853), c.wrongToast);
        if (QString(c.stored).isEmpty() && QString(c.user) != "admin") {
            EXPECT_EQ(lastToast(), languageText(3478).arg("Gate"));
        }
        closeRemoteConfigWindows();
        if (toasts.popup())
            toasts.popup()->hide();
    }
}

// The password entry before a device's web page is titled "Login" whatever
// the language's text of that word.
TEST_F(RemoteConfig, ThePasswordEntryBeforeTheWebPageIsTitledLogin)
{
    const QString table = dir.file("other_language.xml");
    QFile f(table);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources language=\"DEU\">\n";
    for (int n = 0; n <= 853; ++n)
        xml += n == 683 ? "  <string>Anmelden</string>\n" : "  <string/>\n";
    f.write(xml + "</resources>\n");
    f.close();
    loadLanguageTable(table);
    logIn("guard");
    DeviceIteminfo device(false);
    device.m_name = "Gate";
    device.m_password = "Dev12345";
    QString title;
    QTimer::singleShot(0, [&title] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        title = dlg->titleBar()->titleLabel()->text();
        dlg->closeDialog();
    });
    openRemoteConfig(&device);
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    EXPECT_EQ(title, "Login");
    EXPECT_EQ(shown(), QString());
}

// The password entry runs its own event loop: a device removed from the list
// meanwhile (its deletion arrives as a posted event) gets no window.
TEST_F(RemoteConfig, ADeviceRemovedWhileThePasswordIsAskedGetsNoWindow)
{
    logIn("guard");
    auto *device = new DeviceIteminfo(false);
    device->m_name = "Gate";
    device->m_password = "Dev12345";
    int made = 0;
    setRemoteConfigMakers({[&made](DeviceIteminfo *) {
                               ++made;   // the device is not read: it may be gone
                               return new QWidget;
                           },
                           {}, {}});
    QTimer::singleShot(0, [device] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        auto *entry = dlg ? qobject_cast<ydVerifyPassWord *>(dlg->content()) : nullptr;
        ASSERT_TRUE(entry);
        device->deleteLater();
        QCoreApplication::sendPostedEvents(device, QEvent::DeferredDelete);
        QTest::keyClicks(entry->entry(), "Dev12345");
        QTest::mouseClick(entry->okButton(), Qt::LeftButton);
    });
    QPointer<DeviceIteminfo> watch(device);
    openRemoteConfig(device);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(made, 0);
    EXPECT_EQ(shown(), "");
}

TEST_F(RemoteConfig, EachDeviceKindGetsItsWindowOneAtATimeAndIsLogged)
{
    logIn("admin");
    DeviceIteminfo gate(false), camera(false), sw(false);
    gate.m_name = "Gate";
    camera.m_name = "Cam";
    camera.m_loginType = 3;
    sw.m_name = "Switch";
    sw.m_devType = 7;
    openRemoteConfig(&gate);
    EXPECT_EQ(shown(), "web Gate");
    // While a window is open, another device only brings it forward, and
    // the operator is told whose it is; the same device, silently.
    openRemoteConfig(&camera);
    EXPECT_EQ(shown(), "web Gate");
    EXPECT_EQ(lastToast(), languageText(3479).arg("Gate"));
    if (toasts.popup())
        toasts.popup()->hide();
    openRemoteConfig(&gate);
    EXPECT_EQ(lastToast(), QString());
    closeRemoteConfigWindows();
    openRemoteConfig(&camera);
    EXPECT_EQ(shown(), "onvif Cam");
    closeRemoteConfigWindows();
    // A switch has its own settings dialog, modal, instead of the web page.
    bool switchDialog = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        switchDialog = dlg && qobject_cast<ydRemoteSwitchSetting *>(dlg->content());
        if (dlg)
            dlg->done(0);
    });
    openRemoteConfig(&sw);
    EXPECT_TRUE(switchDialog);
    EXPECT_EQ(shown(), "");
    openRemoteConfig(nullptr);

    QStringList rows;
    DataBaseWrap::instance("Alarm")->sendSql({});
    DataBaseWrap::instance("Alarm")->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.exec("SELECT LogType, Content, DeviceName FROM TOperationLog ORDER BY ID");
        while (q.next())
            rows << QString("%1/%2 %3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toString());
    });
    // Main type 4 (remote configuration), sub type 5, one per request.
    EXPECT_EQ(rows, (QStringList{"4/5 Gate", "4/5 Cam", "4/5 Gate", "4/5 Cam", "4/5 Switch"}));
}

TEST_F(RemoteConfig, InstallingTheOnvifMakerKeepsTheWebPageMaker)
{
    logIn("admin");
    setOnvifParametersMaker([this](DeviceIteminfo *d) { return made("parameters", d); });
    DeviceIteminfo gate(false), camera(false);
    gate.m_name = "Gate";
    camera.m_name = "Cam";
    camera.m_loginType = 3;
    openRemoteConfig(&camera);
    EXPECT_EQ(shown(), "parameters Cam");
    closeRemoteConfigWindows();
    openRemoteConfig(&gate);
    EXPECT_EQ(shown(), "web Gate");
}

// The program installs the ONVIF window's maker with its services, and the
// main window the web pages' when it is built: an ONVIF camera's settings
// button still opens its parameter window afterwards, and says nothing.
TEST_F(RemoteConfig, InstallingTheWebPagesKeepsTheOnvifMaker)
{
    logIn("admin");
    installWebRemoteConfig();
    DeviceIteminfo camera(false);
    camera.m_name = "Cam";
    camera.m_loginType = 3;
    openRemoteConfig(&camera);
    EXPECT_EQ(shown(), "onvif Cam");
    EXPECT_EQ(lastToast(), "");
}

TEST_F(RemoteConfig, TheProgramsWebWindowOpensForTheDevice)
{
    logIn("admin");
    installWebRemoteConfig();
    DeviceIteminfo gate(false);
    gate.m_name = "Gate";
    gate.m_address = "10.1.2.3";
    // A device page without a session: the window opens and loads nothing.
    gate.m_portType = 0;
    YdWindBase main(nullptr, 0);
    firstMainWindow = &main;
    openRemoteConfig(&gate);
    // A dialog of the program's frame over the main window, holding the page.
    auto *frame = qobject_cast<Dialog_Base *>(openRemoteConfigWindow());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), &main);
    EXPECT_TRUE(frame->isVisible());
    auto *page = qobject_cast<ydWebPage *>(frame->content());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->device(), &gate);
    for (const QString &title : {frame->windowTitle(), frame->titleBar()->titleLabel()->text()}) {
        EXPECT_TRUE(title.contains("Gate")) << title.toStdString();
        EXPECT_TRUE(title.contains("10.1.2.3")) << title.toStdString();
    }
    EXPECT_TRUE(frame->testAttribute(Qt::WA_DeleteOnClose));
    // Its close button ends it, and the next request opens a new one.
    QPointer<QWidget> watch(frame);
    QTest::mouseClick(frame->titleBar()->closeButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    firstMainWindow = nullptr;
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(openRemoteConfigWindow(), nullptr);
    // The device tab of device-login mode is the same window, by its page name.
    QWidget tabWindow;
    QWidget *tab = makeDeviceWebTab(&tabWindow);
    EXPECT_EQ(tab->objectName(), "Remote_Setting");
    EXPECT_EQ(tab->parentWidget(), &tabWindow);
}

// Without the web windows' module the window and the device tab say why in
// words, and nothing else changes: the next request tries the module again.
TEST_F(RemoteConfig, WithoutTheWebModuleTheWindowAndTabSayWhy)
{
    logIn("admin");
    installWebRemoteConfig();
    yd::webpages::setBuiltIn(nullptr);
    const QString missing = dir.file("no-such-module.so");
    yd::webpages::setModulePath(missing);
    Model_ServiceLocator locator;
    locator.createCoreServices();
    DeviceIteminfo gate(false);
    gate.m_name = "Gate";
    // Without a session: a page opened for it loads nothing.
    gate.m_portType = 0;
    YdWindBase main(nullptr, 0);
    firstMainWindow = &main;
    openRemoteConfig(&gate);
    auto *frame = qobject_cast<Dialog_Base *>(openRemoteConfigWindow());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->parentWidget(), &main);
    auto *notice = frame->findChild<QLabel *>("webPagesMissing");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), languageText(3467).arg(missing + " not found"));
    closeRemoteConfigWindows();
    firstMainWindow = nullptr;
    // The device tab of device-login mode, shown.
    QWidget tabWindow;
    QWidget *tab = makeDeviceWebTab(&tabWindow);
    QShowEvent shown;
    QCoreApplication::sendEvent(tab, &shown);
    notice = tab->findChild<QLabel *>("webPagesMissing");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().contains(missing)) << notice->text().toStdString();
    EXPECT_EQ(tab->findChild<ydWebPage *>(), nullptr);
    // The module put in place (here: the built-in windows) is found next time.
    yd::webpages::setBuiltIn(yd::webpages::builtInPages());
    openRemoteConfig(&gate);
    frame = qobject_cast<Dialog_Base *>(openRemoteConfigWindow());
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(qobject_cast<ydWebPage *>(frame->content()), nullptr);
    // The page holds the record, which ends with this case.
    closeRemoteConfigWindows();
}

// The device tab of device-login mode starts the embedded UI with the client
// type the device record holds (the device's own customer number), not with
// the number of the program's brand; a record that holds none falls back to
// the brand's.
TEST_F(RemoteConfig, TheDeviceTabStartsWithTheRecordsClientType)
{
    Model_ServiceLocator locator;
    locator.createCoreServices();
    DeviceIteminfo *device = Model_ServiceLocator::deviceLoginItem();
    ASSERT_NE(device, nullptr);
    device->m_portType = 2; // reached through the maker's SDK: the embedded UI
    ASSERT_NE(Model_Settings::instance(), nullptr);
    const QString brandBefore = Model_Settings::instance()->customerId;
    Model_Settings::instance()->customerId = "ZEZ";
    const int brandType = YdWebClientDef::getClientType("ZEZ");
    const struct {
        int stored;
        int started;
    } cases[] = {{7, 7}, {brandType + 1, brandType + 1}, {-1, brandType}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        device->m_customerId = c.stored;
        QWidget tabWindow;
        QWidget *shownTab = makeDeviceWebTab(&tabWindow);
        // The tab is being shown (its show event, without drawing it: these
        // tests have no display for the web engine); the page is made in it.
        QShowEvent shown;
        QCoreApplication::sendEvent(shownTab, &shown);
        auto *tab = shownTab->findChild<ydWebPage *>();
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(tab->started()) << tab->notice()->text().toStdString();
        EXPECT_EQ(tab->device(), device);
        EXPECT_EQ(tab->clientType(), c.started);
    }
    Model_Settings::instance()->customerId = brandBefore;
}

// An IP speaker serves its settings itself: its own web page at its address,
// instead of "not part of this build"; nothing stays open once it ends.
TEST_F(RemoteConfig, AnIpSpeakerOpensItsOwnWebPageAtItsAddress)
{
    logIn("admin");
    QStringList asked;
    RemoteConfigMakers makers;
    makers.webPage = [this](DeviceIteminfo *d) { return made("web", d); };
    makers.speakerPage = [&asked](const QString &address, QWidget *parent) {
        asked << address + (parent == firstMainWindow ? " over the main window" : " elsewhere");
    };
    setRemoteConfigMakers(makers);
    DeviceIteminfo speaker(false);
    speaker.m_name = "Hall speaker";
    speaker.m_devType = 1000;
    speaker.m_address = "10.1.2.9";
    YdWindBase main(nullptr, 0);
    firstMainWindow = &main;
    openRemoteConfig(&speaker);
    firstMainWindow = nullptr;
    EXPECT_EQ(asked, QStringList{"10.1.2.9 over the main window"});
    EXPECT_EQ(lastToast(), "");
    EXPECT_EQ(openRemoteConfigWindow(), nullptr);
}

// A device logged in over its media port that offers the HTTP API is offered
// its HTTP port first; taking it changes the login and opens nothing else,
// declining leaves the device as it was.
TEST_F(RemoteConfig, AMediaPortLoginIsOfferedItsHttpPortFirst)
{
    logIn("admin");
    const struct {
        const char *what;
        bool yes;            // the confirmation box
        const char *typed;   // the port typed (nullptr: the suggestion)
        bool portOk;         // OK (else Cancel) in the port dialog
        quint16 port;
        int loginPortType;
        const char *opens;
    } cases[] = {
        {"the suggested https port", true, nullptr, true, 8443, 3, ""},
        {"a typed port", true, "8080", true, 8080, 3, ""},
        {"port dialog cancelled", true, nullptr, false, 34567, 2, ""},
        {"switch declined", false, nullptr, false, 34567, 2, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DeviceIteminfo device(false);
        device.m_name = "Gate";
        device.m_port = 34567;
        device.m_loginPortType = 2;
        device.m_paramWrap = new YdDevParamWrap(&device);
        device.m_paramWrap->loginReply = QJsonObject{{"http_api_version", "1.9"}, {"https_port", 8443}};
        QStringList titles;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            auto *box = dlg ? qobject_cast<Widget_ConfirmBox *>(dlg->content()) : nullptr;
            ASSERT_TRUE(box);
            titles << dlg->titleBar()->titleLabel()->text();
            EXPECT_EQ(box->messageLabel()->text(), languageText(2939));
            if (c.yes)
                QTimer::singleShot(0, [&] {
                    auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
                    auto *port = frame ? qobject_cast<ydCorrectionsPortWidget *>(frame->content()) : nullptr;
                    ASSERT_TRUE(port);
                    titles << frame->titleBar()->titleLabel()->text();
                    EXPECT_EQ(port->portEdit()->text(), "8443");
                    if (c.typed) {
                        port->portEdit()->clear();
                        QTest::keyClicks(port->portEdit(), c.typed);
                    }
                    QTest::mouseClick(c.portOk ? port->okButton() : port->cancelButton(), Qt::LeftButton);
                });
            QTest::mouseClick(c.yes ? box->yesButton() : box->cancelButton(), Qt::LeftButton);
        });
        openRemoteConfig(&device);
        QCoreApplication::processEvents();
        EXPECT_EQ(titles.size(), c.yes ? 2 : 1);
        for (const QString &t : titles)
            EXPECT_EQ(t, languageText(2611));
        EXPECT_EQ(device.m_port, c.port);
        EXPECT_EQ(device.m_loginPortType, c.loginPortType);
        EXPECT_EQ(device.m_checkSelPortType, c.loginPortType == 3);
        EXPECT_EQ(shown(), QString(c.opens));
        closeRemoteConfigWindows();
    }
}

// Without a reported https port the dialog suggests nothing; the stored row
// takes the new login at once; a customer build may open the configuration
// after the operator declined.
TEST_F(RemoteConfig, TheHttpPortOfferWithoutASuggestionAndAfterADecline)
{
    logIn("admin");
    const struct {
        const char *what;
        bool httpsPort;      // the capability model reports one
        bool yes;            // the confirmation box
        const char *typed;   // typed into the port dialog (nullptr: nothing)
        bool portOk;
        bool goOn;           // the customer flag that opens after a decline
        quint16 port;
        int loginPortType;
        const char *opens;
    } cases[] = {
        {"no https port: an empty field, the typed port is stored", false, true, "8080", true, false, 8080, 3, ""},
        {"declined, the customer build opens", true, false, nullptr, false, true, 34567, 2, "web Gate"},
        {"port dialog cancelled, the customer build opens", true, true, nullptr, false, true, 34567, 2, "web Gate"},
        {"declined, the standard build opens nothing", true, false, nullptr, false, false, 34567, 2, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The customer profile that opens after a decline is the one with flag 1.
        Model_Settings::instance()->customerProfileFlag[1] = c.goOn ? 1 : 0;
        YdEquipmentTable::NewDeviceMap entries;
        auto *row = new YdDeviceRecord;
        row->Name = "Gate";
        row->Address = "127.0.0.1";
        row->Port = 34567;
        row->LoginPortType = 2;
        auto *group = new YdGroupRecord;
        group->Name = "Gate";
        group->parentID = 1;
        group->GroupType = 1;
        entries.insert(0, {row, group, {}});
        YdEquipmentTable().addDevices(&entries, nullptr);
        DataBaseWrap::instance("base")->sendSql({});
        ASSERT_GT(row->ID, 0);
        DeviceIteminfo device(false);
        device.m_id = row->ID;
        device.m_name = "Gate";
        device.m_address = "127.0.0.1";
        device.m_port = 34567;
        device.m_loginPortType = 2;
        device.m_paramWrap = new YdDevParamWrap(&device);
        device.m_paramWrap->loginReply = c.httpsPort ? QJsonObject{{"http_api_version", "1.9"}, {"https_port", 8443}}
                                                     : QJsonObject{{"http_api_version", "1.9"}};
        delete row;
        delete group;
        QString shownPort = "-";
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            auto *box = dlg ? qobject_cast<Widget_ConfirmBox *>(dlg->content()) : nullptr;
            ASSERT_TRUE(box);
            if (c.yes)
                QTimer::singleShot(0, [&] {
                    auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
                    auto *port = frame ? qobject_cast<ydCorrectionsPortWidget *>(frame->content()) : nullptr;
                    ASSERT_TRUE(port);
                    shownPort = port->portEdit()->text();
                    if (c.typed)
                        QTest::keyClicks(port->portEdit(), c.typed);
                    QTest::mouseClick(c.portOk ? port->okButton() : port->cancelButton(), Qt::LeftButton);
                });
            QTest::mouseClick(c.yes ? box->yesButton() : box->cancelButton(), Qt::LeftButton);
        });
        openRemoteConfig(&device);
        QCoreApplication::processEvents();
        if (c.yes) {
            EXPECT_EQ(shownPort, c.httpsPort ? "8443" : "");
        }
        EXPECT_EQ(device.m_port, c.port);
        EXPECT_EQ(device.m_loginPortType, c.loginPortType);
        EXPECT_EQ(shown(), QString(c.opens));
        // The stored row holds what the record holds.
        QVariantList stored;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.prepare("SELECT Port, LoginPortType, CheckSelPortType FROM TDevice WHERE ID = ?");
            q.addBindValue(device.m_id);
            if (q.exec() && q.next())
                stored = {q.value(0), q.value(1), q.value(2)};
        });
        ASSERT_EQ(stored.size(), 3);
        EXPECT_EQ(stored[0].toInt(), c.port);
        EXPECT_EQ(stored[1].toInt(), c.loginPortType);
        EXPECT_EQ(stored[2].toInt(), c.loginPortType == 3 ? 1 : 0);
        closeRemoteConfigWindows();
    }
    Model_Settings::instance()->customerProfileFlag[1] = 0;
}

} // namespace
