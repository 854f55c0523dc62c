// A new device's first password from the device list against the simulated
// device: rules, dialog, transfer key, the sealed password and activation
// password, and the recovery set-up that follows; and the refusals on the
// way (no key, broken rules, the device saying no, the customer switch).
#include "device_security_fixture.h"

#include "recoverpswinitpage.h"
#include "widget_changepwd.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

using sectest::SecurityPageTest;

class FirstPassword : public SecurityPageTest {
protected:
    // A device of the list waiting for its first password.
    DeviceIteminfo *newDevice(bool passwordEnc)
    {
        openWithDevices({"Gate"});
        DeviceIteminfo *d = device(0);
        d->m_firstLoginPending = true;
        d->m_passwordEnc = passwordEnc ? 1 : 0;
        d->m_passwordMaxLen = 15;
        d->m_passwordMinLen = 8;
        view()->viewport()->update();
        QCoreApplication::processEvents();
        return d;
    }
    void typePassword(const QString &password, const QString &activation = QString())
    {
        onDialog([=](Dialog_Base *dlg) {
            auto *w = contentOf<widget_ChangePwd>(dlg);
            ASSERT_TRUE(w);
            type(w->m_pEdtNewPwd, password);
            type(w->m_pEdtConPwd, password);
            if (w->m_pLineActivationPwd->isVisibleTo(w))
                type(w->m_pLineActivationPwd, activation);
            click(w->m_pBtnOK);
        });
    }
    void start(DeviceIteminfo *d) { clickAt(view()->visualRect(cellOf(d, 7)).center()); }
};

TEST_F(FirstPassword, SealedPasswordAndActivationPasswordThenTheRecoverySetUp)
{
    DeviceIteminfo *d = newDevice(true);
    d->m_activationPwd = true;
    d->m_supportRecoverPassword = 1;
    typePassword("Newpass#2026", "Act#2026x");
    const QStringList answers{"Oslo", "Rex", "Blue"};
    onDialog([&](Dialog_Base *dlg) {
        auto *page = contentOf<recoverPswInitPage>(dlg);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->offeredQuestions(), (QList<int>{1, 2, 3, 4}));
        click(page->answerBox());
        // Question 4 in the first box, 2 and 3 kept in the others: they go
        // out ascending with their answers.
        page->questionBox(0)->setCurrentText(recoverPswInitPage::questionTexts().at(3));
        EXPECT_EQ(page->questionBox(1)->currentText(), recoverPswInitPage::questionTexts().at(1));
        EXPECT_EQ(page->questionBox(2)->currentText(), recoverPswInitPage::questionTexts().at(2));
        for (int i = 0; i < 3; ++i)
            type(page->answerEdit(i), answers[i]);
        click(page->okButton());
    });
    start(d);
    ASSERT_TRUE(waitFor("/API/RecoverPassword/Set"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(paths(), (QStringList{"/API/AccountRules/Get", "/API/Login/TransKey/Get", "/API/FirstLogin/Password/Set",
                                    "/API/RecoverPassword/Range", "/API/Login/TransKey/Get",
                                    "/API/RecoverPassword/Set"}));
    EXPECT_EQ(dialogsSeen, (QStringList{QString(), languageText(1759)}));

    // The device opened both secrets with its key; neither went in clear.
    const QJsonObject set = lastPasswordSet();
    EXPECT_EQ(set.value("password").toString(), "Newpass#2026");
    EXPECT_EQ(set.value("activation_pwd").toString(), "Act#2026x");
    EXPECT_TRUE(set.value("activation_sealed").toBool());
    const QJsonObject data = bodies("/API/FirstLogin/Password/Set").first().value("data").toObject();
    EXPECT_FALSE(data.contains("password"));
    EXPECT_FALSE(data.contains("confirm_password"));
    EXPECT_NE(data.value("base_enc_password").toObject().value("peer_key"),
              data.value("activation_pwd").toObject().value("peer_key"));
    EXPECT_EQ(data.value("syn_activation_pwd"), QJsonValue(false));
    EXPECT_EQ(storedPassword(d), "Newpass#2026");

    const QJsonObject recovery = security().value("recover_settings").toArray().last().toObject();
    EXPECT_TRUE(recovery.value("answer_flag").toBool());
    EXPECT_TRUE(recovery.value("encrypted").toBool());
    EXPECT_EQ(recovery.value("questions").toArray(), (QJsonArray{2, 3, 4}));
    EXPECT_EQ(recovery.value("answers").toArray(), (QJsonArray{"Rex", "Blue", "Oslo"}));
    EXPECT_TRUE(toasted(273));
    EXPECT_TRUE(d->m_setRecoverPwdFlag);
    // Not online: after the settings it logs in again.
    ASSERT_TRUE(d->m_reloginTimer);
    EXPECT_TRUE(d->m_reloginTimer->isActive());
}

TEST_F(FirstPassword, RefusalsSendNothingAndStoreNothing)
{
    DeviceIteminfo *d = newDevice(true);
    struct Case {
        const char *what;
        std::function<void()> arrange;
        QString password;
        QString toast; // the start of the one toast shown
        bool passwordSent;
    };
    const Case cases[] = {
        {"device lists no key",
         [&] { reply("/API/Login/TransKey/Get", {{"result", "success"}, {"data", QJsonObject{{"Key_lists", QJsonArray()}}}}); },
         "Newpass#2026", languageText(3417), false},
        {"password breaks the rules", [] {}, "password", languageText(1735), false},
        {"device refuses the password",
         [&] { reply("/API/FirstLogin/Password/Set", {{"result", "failed"}, {"reason", "Device busy"}}); },
         "Newpass#2026", "Device busy", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sim.command("http_api", "clear");
        for (const char *p : {"/API/Login/TransKey/Get", "/API/FirstLogin/Password/Set"})
            sim.command("http_api", "mode", {{"path", p}, {"mode", "auto"}});
        penv.toasts.clear();
        c.arrange();
        typePassword(c.password);
        start(d);
        ASSERT_TRUE(allDriven());
        ASSERT_TRUE(waitFor("/API/Login/TransKey/Get"));
        ASSERT_TRUE(yd::test::waitUntil([&] { return !penv.toasts.isEmpty(); }));
        ASSERT_TRUE(settle());
        ASSERT_EQ(penv.toasts.size(), 1);
        EXPECT_TRUE(penv.toasts.first().startsWith(c.toast)) << penv.toasts.first().toStdString();
        EXPECT_EQ(count("/API/FirstLogin/Password/Set"), c.passwordSent ? 1 : 0);
        EXPECT_EQ(count("/API/RecoverPassword/Range"), 0);
        EXPECT_TRUE(storedPassword(d).isEmpty() || c.passwordSent);
    }
    // The customer switch stops the flow before it asks the device anything.
    sim.command("http_api", "clear");
    penv.toasts.clear();
    YdTreeEnv::switches().firstPasswordBlocked = true;
    start(d);
    YdTreeEnv::switches().firstPasswordBlocked = false;
    EXPECT_EQ(penv.toasts, QStringList{languageText(2776)});
    EXPECT_TRUE(paths().isEmpty());
}

// The new password and the activation password live in the page only until
// the device answered the request that carries them: whether the device then
// accepts or refuses them, or they are never sent, the page keeps no copy.
// The device record keeps the password the device logs in with until the
// device says it took the new one: a flow that ends before the request, or
// a request the device refuses or never answers, leaves memory and database
// as they were.
TEST_F(FirstPassword, NewPasswordsAreLetGoAndStoredOnlyOnceTheDeviceTookThem)
{
    DeviceIteminfo *d = newDevice(true);
    d->m_activationPwd = true;
    // After an accepted password the device logs in again (no recovery dialog).
    d->m_supportRecoverPassword = 1;
    d->m_recoverPwdNeedAuth = true;
    const QString working = d->m_password;
    const QString keyPath = "/API/Login/TransKey/Get", setPath = "/API/FirstLogin/Password/Set";
    struct Case {
        const char *what;
        bool passwordEnc;
        std::function<void()> arrange;
        QString password;
        QString lastPath; // the last request of the flow
        bool taken;       // the device took the new password
    };
    const auto none = [] {};
    const auto refuse = [&] { reply(setPath, {{"result", "failed"}, {"reason", "Device busy"}}); };
    const Case cases[] = {
        {"device refuses", true, refuse, "Newpass#2026", setPath, false},
        {"set request fails", true, [&] { failTransport(setPath); }, "Newpass#2026", setPath, false},
        {"password breaks the rules", true, none, "password", keyPath, false},
        {"device lists no key", true,
         [&] { reply(keyPath, {{"result", "success"}, {"data", QJsonObject{{"Key_lists", QJsonArray()}}}}); },
         "Newpass#2026", keyPath, false},
        {"key request fails", true, [&] { failTransport(keyPath); }, "Newpass#2026", keyPath, false},
        {"device without encryption refuses", false, refuse, "Plainpw#99", setPath, false},
        {"device without encryption, set request fails", false, [&] { failTransport(setPath); }, "Plainpw#99",
         setPath, false},
        {"device accepts", true, none, "Newpass#2026", setPath, true},
        {"device without encryption accepts", false, none, "Plainpw#99", setPath, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sim.command("http_api", "clear");
        for (const QString &p : {QString("/API/AccountRules/Get"), keyPath, setPath})
            sim.command("http_api", "mode", {{"path", p}, {"mode", "auto"}});
        d->m_password = working;
        YdDeviceRecord r = YdEquipmentModel::recordOf(d);
        YdEquipmentTable().updateDevice(&r);
        d->m_passwordEnc = c.passwordEnc ? 1 : 0;
        c.arrange();
        typePassword(c.password, "Act#2026x");
        start(d);
        ASSERT_TRUE(allDriven());
        ASSERT_TRUE(waitFor(c.lastPath));
        ASSERT_TRUE(settle());
        QCoreApplication::processEvents();
        EXPECT_EQ(count(setPath), c.lastPath == setPath ? 1 : 0);
        EXPECT_FALSE(table()->holdsPendingPassword());
        const QString expected = c.taken ? c.password : working;
        EXPECT_EQ(d->m_password, expected);
        EXPECT_EQ(storedPassword(d), expected);
        if (d->m_reloginTimer)
            d->m_reloginTimer->stop();
    }
    // Not sent at all: the device has no web client to send it with.
    sim.command("http_api", "clear");
    d->m_passwordEnc = 0;
    d->m_httpObj = nullptr; // still a child of the device record, which frees it
    typePassword("Plainpw#99", "Act#2026x");
    start(d);
    ASSERT_TRUE(allDriven());
    QCoreApplication::processEvents();
    EXPECT_TRUE(paths().isEmpty());
    EXPECT_FALSE(table()->holdsPendingPassword());
}

TEST_F(FirstPassword, AKeyNothingCanBeSealedForSendsNoEarlierCipher)
{
    DeviceIteminfo *d = newDevice(true);
    const auto attempt = [&](const QString &password) {
        penv.toasts.clear();
        typePassword(password);
        start(d);
        ASSERT_TRUE(allDriven());
        ASSERT_TRUE(waitFor("/API/Login/TransKey/Get"));
        ASSERT_TRUE(yd::test::waitUntil([&] { return !penv.toasts.isEmpty(); }));
        ASSERT_TRUE(settle());
    };
    // Sealed under the device's good key, then refused by its rules.
    attempt("password");
    ASSERT_EQ(count("/API/FirstLogin/Password/Set"), 0);
    // The next time the device hands out a key that seals nothing: the
    // cipher of the refused password must not go out in the new one's place.
    sim.command("http_api", "clear");
    reply("/API/Login/TransKey/Get",
          {{"result", "success"},
           {"data", QJsonObject{{"Key_lists", QJsonArray{QJsonObject{{"key", "bm90IGEga2V5"}, {"seq", 7}}}}}}});
    attempt("Newpass#2026");
    EXPECT_EQ(count("/API/FirstLogin/Password/Set"), 0);
    EXPECT_EQ(penv.toasts, QStringList{languageText(3417)});
    EXPECT_TRUE(storedPassword(d).isEmpty());
}

TEST_F(FirstPassword, ARecoverySetUpStartedMeanwhileDoesNotTakeOverTheFlow)
{
    openWithDevices({"Gate", "Yard"});
    DeviceIteminfo *d = device(0);
    DeviceIteminfo *other = device(1);
    d->m_firstLoginPending = true;
    d->m_passwordEnc = 1;
    other->m_recover_password_show = true;
    view()->viewport()->update();
    QCoreApplication::processEvents();
    // The other row's recovery set-up is refused at once; the first
    // device's rules come late, after that row was pressed.
    security({{"login_range", QJsonObject{{"support_recover_password", false}}}});
    sim.command("http_api", "mode", {{"path", "/API/AccountRules/Get"}, {"mode", "auto"}, {"delay", 0.4}});
    typePassword("Newpass#2026");
    start(d);
    ASSERT_TRUE(waitFor("/API/AccountRules/Get"));
    clickAt(buttonCentre(other, YdEquipmentDelegate::Recover));
    ASSERT_TRUE(waitFor("/API/FirstLogin/Password/Set"));
    ASSERT_TRUE(allDriven());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(toasted(1822));
    EXPECT_EQ(storedPassword(d), "Newpass#2026");
    EXPECT_TRUE(storedPassword(other).isEmpty());
}

TEST_F(FirstPassword, DeviceWithoutEncryptionGetsThePlainFormAndLogsInAgain)
{
    // Such a device opens no sealed password (the simulator refuses one), so
    // it gets the plain form, inside TLS where it is reached over HTTPS. The
    // activation password goes whenever it is not synchronised, even when the
    // device reported none (then empty: the dialog asks for none).
    struct Case {
        const char *name;
        bool tls;
        bool reportsActivation;
        QString activation;
    };
    const Case cases[] = {
        {"http, activation password", false, true, "Act#2026x"},
        {"https, activation password", true, true, "Act#2026x"},
        {"http, none reported", false, false, QString()},
    };
    sim.command("http_api", "password_enc", {{"value", 0}});
    openWithDevices({"Gate", "Yard", "Dock"});
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        sim.command("http_api", "clear");
        DeviceIteminfo *d = device(int(i));
        d->m_firstLoginPending = true;
        d->m_passwordEnc = 0;
        d->m_passwordMaxLen = 15;
        d->m_passwordMinLen = 8;
        view()->viewport()->update();
        QCoreApplication::processEvents();
        if (c.tls)
            useTls(d);
        d->m_activationPwd = c.reportsActivation;
        // Recovery needs authentication here: no set-up, a new login instead.
        d->m_supportRecoverPassword = 1;
        d->m_recoverPwdNeedAuth = true;
        typePassword("Plainpw#99", c.activation);
        start(d);
        ASSERT_TRUE(waitFor("/API/FirstLogin/Password/Set"));
        ASSERT_TRUE(settle());
        EXPECT_EQ(paths(), QStringList{"/API/FirstLogin/Password/Set"});
        const QJsonObject data = bodies("/API/FirstLogin/Password/Set").first().value("data").toObject();
        EXPECT_FALSE(data.contains("base_enc_password"));
        EXPECT_EQ(data.value("password").toString(), "Plainpw#99");
        EXPECT_EQ(data.value("confirm_password").toString(), "Plainpw#99");
        EXPECT_EQ(data.value("syn_activation_pwd"), QJsonValue(false));
        ASSERT_TRUE(data.contains("activation_pwd"));
        const QJsonObject act = data.value("activation_pwd").toObject();
        EXPECT_EQ(act.value("cipher").toString(), c.activation);
        EXPECT_EQ(act.value("peer_key"), QJsonValue(QString()));
        EXPECT_EQ(act.value("seq"), QJsonValue(0));
        EXPECT_EQ(lastPasswordSet().value("password").toString(), "Plainpw#99");
        EXPECT_EQ(storedPassword(d), "Plainpw#99");
        ASSERT_TRUE(d->m_reloginTimer);
        EXPECT_TRUE(d->m_reloginTimer->isActive());
        d->m_reloginTimer->stop(); // its login would land among the next case's requests
        EXPECT_FALSE(table()->holdsPendingPassword());
    }
}

// A sealed first password waits for its key while the operator sets the
// first password of a device without encryption: that key, when it comes,
// seals nothing and sends nothing.
TEST_F(FirstPassword, AKeyThatComesAfterAnotherDevicesPlainPasswordSendsNothing)
{
    openWithDevices({"Gate", "Yard"});
    DeviceIteminfo *sealed = device(0), *plain = device(1);
    for (DeviceIteminfo *d : {sealed, plain}) {
        d->m_firstLoginPending = true;
        d->m_passwordMaxLen = 15;
        d->m_passwordMinLen = 8;
        d->m_supportRecoverPassword = 1;
        d->m_recoverPwdNeedAuth = true;
    }
    sealed->m_passwordEnc = 1;
    plain->m_passwordEnc = 0;
    view()->viewport()->update();
    QCoreApplication::processEvents();
    sim.command("http_api", "mode", {{"path", "/API/Login/TransKey/Get"}, {"mode", "auto"}, {"hold", 1.0}});
    typePassword("Sealed#2026");
    start(sealed);
    ASSERT_TRUE(allDriven());
    ASSERT_TRUE(waitFor("/API/Login/TransKey/Get"));
    typePassword("Plainpw#99");
    start(plain);
    ASSERT_TRUE(allDriven());
    ASSERT_TRUE(waitFor("/API/FirstLogin/Password/Set"));
    ASSERT_TRUE(settle()); // the held key has come
    QCoreApplication::processEvents();
    const QList<QJsonObject> sets = bodies("/API/FirstLogin/Password/Set");
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets.first().value("data").toObject().value("password").toString(), "Plainpw#99");
    EXPECT_EQ(storedPassword(plain), "Plainpw#99");
    EXPECT_TRUE(storedPassword(sealed).isEmpty());
    EXPECT_FALSE(table()->holdsPendingPassword());
    plain->m_reloginTimer->stop();
}

} // namespace
