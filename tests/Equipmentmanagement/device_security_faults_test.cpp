// The device list's password flows against a simulated device that fails a
// reply, answers only some of several, or answers after the operator moved
// on to another device: each failure is said once, nothing succeeds, the
// stored password stays, and a late answer opens nothing and sends nothing.
#include "device_security_fixture.h"

#include "recoverpswinitpage.h"
#include "recoverpswusepage.h"
#include "widget_changepwd.h"
#include "ydmodifyrecoverpwdpge.h"

#include <QFile>

namespace {

using sectest::SecurityPageTest;

constexpr int kTextFailed = 3448;   // the device refused the request or did not answer
constexpr int kTextModified = 273;  // a flow's success
constexpr int kTextNoRecovery = 1822;
constexpr int kTextFirstPasswordLeft = 3476; // a first password another start ended before it was sent

// How the simulated device spoils one answer.
struct Fault {
    const char *what;
    QJsonObject mode; // the simulator's answer mode of the path
};

const Fault kFailures[] = {
    {"not JSON", {{"mode", "nonjson"}}},
    {"HTTP 500", {{"mode", "error"}, {"status", 500}}},
};

class SecurityFaults : public SecurityPageTest {
protected:
    void spoil(const QString &path, const QJsonObject &mode)
    {
        QJsonObject m = mode;
        m.insert("path", path);
        sim.command("http_api", "mode", m);
    }
    void heal(const QString &path) { sim.command("http_api", "mode", {{"path", path}, {"mode", "auto"}}); }
    // The path's next answers wait until `gate` opens.
    void holdAt(const QString &path, const QString &gate)
    {
        sim.command("http_api", "mode", {{"path", path}, {"mode", "auto"}, {"gate", gate}});
    }
    void open(const QString &gate) { sim.command("http_api", "open_gate", {{"gate", gate}}); }
    void reset()
    {
        sim.command("http_api", "clear");
        penv.toasts.clear();
        dialogsSeen.clear();
    }
    // Lets the page's handlers of every answer in run.
    void drain()
    {
        ASSERT_TRUE(settle());
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    // A dialog the flow should not have opened is closed (and counted in
    // dialogsSeen) instead of holding the test; forgetStrays() drops the
    // closer once the case is over.
    void closeStrays() { onDialog([](Dialog_Base *dlg) { dlg->done(-1); }); }
    // The recovery set-up dialog answered as the operator does: a password,
    // Next, the super code way, OK.
    void answerRecoverySetUp()
    {
        onDialog([&](Dialog_Base *dlg) {
            auto *page = contentOf<ydModifyRecoverPwdPge>(dlg);
            ASSERT_TRUE(page);
            type(page->passwordEdit(), "Admin123!");
            click(page->nextButton());
            ASSERT_TRUE(yd::test::waitUntil([&] { return page->currentPage() == 1; }));
            click(page->initPage()->superCodeBox());
            click(page->initPage()->okButton());
        });
    }
    void forgetStrays() { drivers.clear(); }
    DeviceIteminfo *lockedOut(int i)
    {
        DeviceIteminfo *d = device(i);
        d->m_connStatus = DevConnStatus::WrongPassword;
        d->m_supportRecoverPassword = 1;
        d->m_useRecoverPassword = 1;
        d->m_passwordEnc = 1;
        return d;
    }
    void startRecovery(DeviceIteminfo *d) { clickAt(view()->visualRect(cellOf(d, 7)).center()); }
    void pressRecoverWay(DeviceIteminfo *d) { clickAt(buttonCentre(d, YdEquipmentDelegate::Recover)); }
    void startFirstPassword(DeviceIteminfo *d) { clickAt(view()->visualRect(cellOf(d, 7)).center()); }
    void redraw()
    {
        view()->viewport()->update();
        QCoreApplication::processEvents();
    }
};

// Recovering a forgotten password asks two things at once; either failing,
// or answering with nothing, ends the attempt with one message and no
// recovery page.
TEST_F(SecurityFaults, ForgottenPasswordDataThatFailsOrComesEmptyIsSaidOnceAndOpensNoPage)
{
    openWithDevices({"Gate"});
    DeviceIteminfo *d = lockedOut(0);
    redraw();
    const QString range = "/API/RecoverPassword/Authorization/Range", get = "/API/RecoverPassword/Authorization/Get";
    struct Case {
        std::string what;
        QStringList spoiled;
        QJsonObject mode;
    };
    std::vector<Case> cases;
    for (const Fault &f : kFailures) {
        cases.push_back({std::string("range ") + f.what, {range}, f.mode});
        cases.push_back({std::string("data ") + f.what, {get}, f.mode});
        cases.push_back({std::string("both ") + f.what, {range, get}, f.mode});
    }
    const QJsonObject empty{{"mode", "reply"}, {"body", QJsonObject{{"result", "success"}, {"data", QJsonObject()}}}};
    cases.push_back({"range empty", {range}, empty});
    cases.push_back({"data empty", {get}, empty});
    const QJsonObject refused{{"mode", "reply"}, {"body", QJsonObject{{"result", "failed"}}}};
    cases.push_back({"data refused", {get}, refused});
    const QString stored = storedPassword(d);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        for (const QString &p : {range, get})
            heal(p);
        for (const QString &p : c.spoiled)
            spoil(p, c.mode);
        closeStrays();
        startRecovery(d);
        ASSERT_TRUE(waitFor(range));
        ASSERT_TRUE(waitFor(get));
        drain();
        forgetStrays();
        EXPECT_TRUE(dialogsSeen.isEmpty());
        EXPECT_EQ(penv.toasts, QStringList{languageText(kTextFailed)});
        EXPECT_EQ(count("/API/RecoverPassword/Authorization/Set"), 0);
        EXPECT_EQ(storedPassword(d), stored);
    }
}

// The operator starts recovering one device, then another before the first
// answered: the first device's answers open no page, neither its own nor
// one built of both devices' data, and the second's page opens once.
TEST_F(SecurityFaults, ForgottenPasswordDataOfADeviceTheOperatorLeftLandsNowhere)
{
    openWithDevices({"Gate", "Yard"});
    DeviceIteminfo *first = lockedOut(0);
    DeviceIteminfo *second = lockedOut(1);
    redraw();
    const QString get = "/API/RecoverPassword/Authorization/Get";
    holdAt(get, "first");
    startRecovery(first);
    ASSERT_TRUE(waitFor(get));
    holdAt(get, "second");
    startRecovery(second);
    ASSERT_TRUE(waitFor(get, 2));
    // The first device's late data comes in beside the second's range; the
    // one page the operator may see is the second device's.
    DeviceIteminfo *shownFor = nullptr;
    onDialog([&](Dialog_Base *dlg) {
        if (auto *page = contentOf<recoverPswUsePage>(dlg))
            shownFor = page->device();
        dlg->done(-1);
    });
    open("first");
    // Everything but the second device's data is in.
    ASSERT_TRUE(yd::test::waitUntil(
        [&] {
            return first->httpClient()->pendingCount() == 0 && second->httpClient()->pendingCount() == 1
                   && count("/API/RecoverPassword/Authorization/Range") == 2;
        },
        15000));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(dialogsSeen.isEmpty()) << "a page opened on the left device's data";
    open("second");
    ASSERT_TRUE(yd::test::waitUntil([&] { return drivers.empty(); }, 15000));
    drain();
    forgetStrays();
    EXPECT_EQ(shownFor, second) << (shownFor ? shownFor->m_name.toStdString() : "none");
    EXPECT_EQ(dialogsSeen.size(), 1);
    EXPECT_TRUE(penv.toasts.isEmpty());
    EXPECT_EQ(count("/API/RecoverPassword/Authorization/Set"), 0);
}

// The recovery itself fails (no answer, an HTTP error, a code of no known
// meaning): the operator is told, nothing says it worked, and the device
// does not log in again with the new password.
TEST_F(SecurityFaults, ARecoveryTheDeviceFailsIsSaidAndLogsNothingIn)
{
    openWithDevices({"Gate"});
    DeviceIteminfo *d = lockedOut(0);
    useTls(d); // the super code leaves only inside verified TLS
    redraw();
    const QString set = "/API/RecoverPassword/Authorization/Set";
    std::vector<std::pair<std::string, QJsonObject>> cases;
    for (const Fault &f : kFailures)
        cases.push_back({f.what, f.mode});
    cases.push_back({"unknown code", {{"mode", "reply"},
                                      {"body", QJsonObject{{"result", "failed"}, {"error_code", "flash_busy"}}}}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        reset();
        spoil(set, c.second);
        if (d->m_reloginTimer)
            d->m_reloginTimer->stop();
        onDialog([&](Dialog_Base *dlg) {
            auto *page = contentOf<recoverPswUsePage>(dlg);
            ASSERT_TRUE(page);
            page->modeBox()->setCurrentIndex(page->modeBox()->findData("SuperPwd"));
            type(page->codeEdit(), "Super123");
            type(page->passwordEdit(), "Fresh#2027");
            type(page->confirmEdit(), "Fresh#2027");
            click(page->okButton());
            ASSERT_TRUE(yd::test::waitUntil([&] { return !dlg->isVisible() || !page->hint().isEmpty(); }));
            if (dlg->isVisible()) {
                ADD_FAILURE() << page->hint().toStdString();
                dlg->done(-1);
            }
        });
        startRecovery(d);
        ASSERT_TRUE(waitFor(set));
        ASSERT_TRUE(allDriven());
        drain();
        EXPECT_EQ(penv.toasts, QStringList{languageText(kTextFailed)});
        EXPECT_TRUE(!d->m_reloginTimer || !d->m_reloginTimer->isActive());
    }
}

// Setting up recovery from the row: a failed permission answer says the
// device cannot, a failed settings answer says it failed, and neither marks
// recovery as set.
TEST_F(SecurityFaults, RecoverySetUpAnswersThatFailAreSaidAndSetNothing)
{
    openWithDevices({"Gate"});
    DeviceIteminfo *d = device(0);
    struct Case {
        std::string what;
        QString path;
        QJsonObject mode;
        int toast;
    };
    std::vector<Case> cases;
    for (const Fault &f : kFailures) {
        cases.push_back({std::string("permission ") + f.what, "/API/Login/Range", f.mode, kTextNoRecovery});
        cases.push_back({std::string("settings ") + f.what, "/API/RecoverPassword/Set", f.mode, kTextFailed});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        for (const char *p : {"/API/Login/Range", "/API/RecoverPassword/Set"})
            heal(p);
        security({{"login_range", QJsonObject{{"support_recover_password", true},
                                              {"recover_password_need_authentication", false}}}});
        spoil(c.path, c.mode);
        d->m_recover_password_show = true;
        d->m_setRecoverPwdFlag = false;
        redraw();
        if (c.path != "/API/Login/Range")
            answerRecoverySetUp();
        closeStrays();
        pressRecoverWay(d);
        ASSERT_TRUE(waitFor(c.path));
        ASSERT_TRUE(yd::test::waitUntil([&] { return drivers.size() <= 1; }, 15000));
        drain();
        forgetStrays();
        EXPECT_EQ(dialogsSeen.size(), c.path == "/API/Login/Range" ? 0 : 1);
        EXPECT_EQ(penv.toasts, QStringList{languageText(c.toast)});
        EXPECT_FALSE(d->m_setRecoverPwdFlag);
    }
}

// The set-up page's own requests: a recovery range it cannot use closes the
// dialog with a message and sends no settings; a certificate the device
// does not give is said and not taken as exported.
TEST_F(SecurityFaults, RecoverySetUpPageRequestsThatFailAreSaidAndSendNothing)
{
    openWithDevices({"Gate"});
    DeviceIteminfo *d = device(0);
    yd::test::TempDir saved;
    recoverPswInitPage::setSaveChooser([&](QWidget *) { return saved.file("gate.cert"); });
    const QString range = "/API/RecoverPassword/Range", cert = "/API/RecoverPassword/Certificate/Export";
    struct Case {
        std::string what;
        QString path;
        QJsonObject mode;
    };
    std::vector<Case> cases;
    const QJsonObject emptyData{{"mode", "reply"}, {"body", QJsonObject{{"result", "success"}, {"data", QJsonObject()}}}};
    for (const Fault &f : kFailures) {
        cases.push_back({std::string("range ") + f.what, range, f.mode});
        cases.push_back({std::string("certificate ") + f.what, cert, f.mode});
    }
    cases.push_back({"range empty", range, emptyData});
    cases.push_back({"certificate empty", cert, emptyData});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        for (const QString &p : {range, cert})
            heal(p);
        security({{"login_range", QJsonObject{{"support_recover_password", true},
                                              {"recover_password_need_authentication", false}}}});
        spoil(c.path, c.mode);
        d->m_recover_password_show = true;
        redraw();
        bool pageShown = false, exported = true;
        onDialog([&](Dialog_Base *dlg) {
            auto *page = contentOf<ydModifyRecoverPwdPge>(dlg);
            ASSERT_TRUE(page);
            type(page->passwordEdit(), "Admin123!");
            click(page->nextButton());
            ASSERT_TRUE(yd::test::waitUntil([&] { return !dlg->isVisible() || page->currentPage() == 1; }));
            pageShown = page->currentPage() == 1;
            if (!dlg->isVisible())
                return;
            if (c.path == cert) {
                recoverPswInitPage *init = page->initPage();
                click(init->certificateBox());
                click(init->exportButton());
                ASSERT_TRUE(waitFor(cert));
                ASSERT_TRUE(settle());
                for (int i = 0; i < 20; ++i)
                    QCoreApplication::processEvents();
                exported = init->certificateExported();
            }
            dlg->done(-1);
        });
        pressRecoverWay(d);
        ASSERT_TRUE(waitFor(c.path));
        ASSERT_TRUE(allDriven());
        drain();
        if (c.path == range) {
            // The dialog ended on the password page: no settings left, and
            // nothing said they were.
            EXPECT_FALSE(pageShown);
            EXPECT_EQ(penv.toasts, QStringList{languageText(1648)});
            EXPECT_EQ(count("/API/RecoverPassword/Set"), 0);
        } else {
            // (Closing the set-up page afterwards turns every way off, as
            // it always does.)
            EXPECT_FALSE(exported);
            EXPECT_EQ(penv.toasts.mid(0, 1), QStringList{languageText(kTextFailed)});
            EXPECT_FALSE(QFile::exists(saved.file("gate.txt")));
        }
    }
    recoverPswInitPage::setSaveChooser(nullptr);
}

// The operator presses one row's recovery button, then another's before the
// first device answered: the first device's late permission opens nothing.
TEST_F(SecurityFaults, RecoverySetUpPermissionOfARowTheOperatorLeftLandsNowhere)
{
    openWithDevices({"Gate", "Yard"});
    DeviceIteminfo *first = device(0);
    DeviceIteminfo *second = device(1);
    for (DeviceIteminfo *d : {first, second})
        d->m_recover_password_show = true;
    redraw();
    security({{"login_range", QJsonObject{{"support_recover_password", true},
                                          {"recover_password_need_authentication", false}}}});
    holdAt("/API/Login/Range", "first");
    pressRecoverWay(first);
    ASSERT_TRUE(waitFor("/API/Login/Range"));
    heal("/API/Login/Range");
    // The second row's dialog shows while the first device still waits.
    for (int i = 0; i < 2; ++i)
        onDialog([](Dialog_Base *dlg) { dlg->done(-1); });
    pressRecoverWay(second);
    ASSERT_TRUE(yd::test::waitUntil([&] { return dialogsSeen.size() == 1; }, 15000));
    open("first");
    drain();
    EXPECT_EQ(dialogsSeen.size(), 1) << "the left row's late answer opened its dialog";
    drivers.clear();
    EXPECT_TRUE(penv.toasts.isEmpty());
    EXPECT_EQ(count("/API/RecoverPassword/Set"), 0);
}

// A first password whose rules, key or setting the device fails, or whose
// recovery set-up cannot start: one message, no success, nothing further
// asked.
TEST_F(SecurityFaults, FirstPasswordStepsThatFailAreSaidOnceAndGoNoFurther)
{
    openWithDevices({"Gate"});
    DeviceIteminfo *d = device(0);
    d->m_firstLoginPending = true;
    d->m_passwordEnc = 1;
    d->m_supportRecoverPassword = 1;
    redraw();
    const QString rules = "/API/AccountRules/Get", key = "/API/Login/TransKey/Get",
                  set = "/API/FirstLogin/Password/Set", range = "/API/RecoverPassword/Range";
    struct Case {
        std::string what;
        QString path;
        QJsonObject mode;
        QStringList asked; // the paths the flow reaches
    };
    std::vector<Case> cases;
    for (const Fault &f : kFailures) {
        cases.push_back({std::string("rules ") + f.what, rules, f.mode, {rules}});
        cases.push_back({std::string("key ") + f.what, key, f.mode, {rules, key}});
        cases.push_back({std::string("setting ") + f.what, set, f.mode, {rules, key, set}});
        // The password was taken; the recovery set-up that follows fails.
        cases.push_back({std::string("recovery range ") + f.what, range, f.mode, {rules, key, set, range}});
    }
    cases.push_back({"recovery range empty", range,
                     {{"mode", "reply"}, {"body", QJsonObject{{"result", "success"}, {"data", QJsonObject()}}}},
                     {rules, key, set, range}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        for (const QString &p : {rules, key, set, range})
            heal(p);
        spoil(c.path, c.mode);
        if (d->m_reloginTimer)
            d->m_reloginTimer->stop();
        if (c.path != rules)
            onDialog([=](Dialog_Base *dlg) {
                auto *w = contentOf<widget_ChangePwd>(dlg);
                ASSERT_TRUE(w);
                type(w->m_pEdtNewPwd, "Newpass#2026");
                type(w->m_pEdtConPwd, "Newpass#2026");
                click(w->m_pBtnOK);
            });
        closeStrays();
        startFirstPassword(d);
        ASSERT_TRUE(waitFor(c.path));
        ASSERT_TRUE(yd::test::waitUntil([&] { return drivers.size() <= 1; }, 15000));
        drain();
        forgetStrays();
        EXPECT_EQ(paths(), c.asked);
        EXPECT_EQ(penv.toasts, QStringList{languageText(kTextFailed)});
        EXPECT_EQ(dialogsSeen.size(), c.path == rules ? 0 : 1);
        EXPECT_FALSE(table()->holdsPendingPassword());
        if (c.path == range) {
            // It logs in with the password it took, as after a set-up.
            ASSERT_TRUE(d->m_reloginTimer);
            EXPECT_TRUE(d->m_reloginTimer->isActive());
            d->m_reloginTimer->stop();
        }
    }
}

// After a first password the recovery settings go to the device; when they
// fail, the device still logs in again with the password it took.
TEST_F(SecurityFaults, RecoverySettingsThatFailAfterAFirstPasswordStillLogTheDeviceInAgain)
{
    openWithDevices({"Gate"});
    DeviceIteminfo *d = device(0);
    const QString set = "/API/RecoverPassword/Set";
    for (const Fault &f : kFailures) {
        SCOPED_TRACE(f.what);
        reset();
        spoil(set, f.mode);
        if (d->m_reloginTimer)
            d->m_reloginTimer->stop();
        ASSERT_FALSE(d->isOnline());
        table()->sendRecoverSettings(d, QJsonObject(), 0, true);
        ASSERT_TRUE(waitFor(set));
        ASSERT_TRUE(yd::test::waitUntil([&] { return !penv.toasts.isEmpty(); }, 15000));
        drain();
        EXPECT_EQ(penv.toasts, QStringList{languageText(kTextFailed)});
        ASSERT_TRUE(d->m_reloginTimer);
        EXPECT_TRUE(d->m_reloginTimer->isActive());
        d->m_reloginTimer->stop();
    }
}

// The operator starts one device's first password, then another's before
// the first device's rules came: the late rules open no password dialog.
TEST_F(SecurityFaults, FirstPasswordRulesOfADeviceTheOperatorLeftLandNowhere)
{
    openWithDevices({"Gate", "Yard"});
    DeviceIteminfo *first = device(0);
    DeviceIteminfo *second = device(1);
    for (DeviceIteminfo *d : {first, second}) {
        d->m_firstLoginPending = true;
        d->m_passwordEnc = 1;
    }
    redraw();
    const QString rules = "/API/AccountRules/Get";
    holdAt(rules, "first");
    startFirstPassword(first);
    ASSERT_TRUE(waitFor(rules));
    heal(rules);
    for (int i = 0; i < 2; ++i)
        onDialog([](Dialog_Base *dlg) { dlg->done(-1); });
    startFirstPassword(second);
    ASSERT_TRUE(yd::test::waitUntil([&] { return dialogsSeen.size() == 1; }, 15000));
    open("first");
    drain();
    EXPECT_EQ(dialogsSeen.size(), 1) << "the left device's late rules opened its dialog";
    drivers.clear();
    EXPECT_EQ(count("/API/Login/TransKey/Get"), 0);
    EXPECT_TRUE(penv.toasts.isEmpty());
}

// The operator confirms one device's first password, then starts another's
// before the first device's transfer key came. The first flow ends there and
// says so: its late key seals and sends nothing (least of all under rules
// and texts the new start cleared). The second runs whole under its own
// rules and key.
TEST_F(SecurityFaults, AFirstPasswordLeftWaitingForItsKeyIsSaidAndTheNextRunsWhole)
{
    openWithDevices({"Gate", "Yard"});
    DeviceIteminfo *first = device(0), *second = device(1);
    for (DeviceIteminfo *d : {first, second}) {
        d->m_firstLoginPending = true;
        d->m_passwordEnc = 1;
        d->m_activationPwd = true;
        // An accepted password leads to a new login, not to a recovery set-up.
        d->m_supportRecoverPassword = 1;
        d->m_recoverPwdNeedAuth = true;
    }
    redraw();
    const QString rules = "/API/AccountRules/Get", key = "/API/Login/TransKey/Get", set = "/API/FirstLogin/Password/Set";
    const auto typeIn = [](const QString &password, const QString &activation) {
        return [=](Dialog_Base *dlg) {
            auto *w = contentOf<widget_ChangePwd>(dlg);
            ASSERT_TRUE(w);
            type(w->m_pEdtNewPwd, password);
            type(w->m_pEdtConPwd, password);
            ASSERT_TRUE(w->m_pLineActivationPwd->isVisibleTo(w));
            type(w->m_pLineActivationPwd, activation);
            click(w->m_pBtnOK);
        };
    };
    // Lets the first device's held key come and its handler run.
    const auto releaseFirstKey = [&] {
        open("first key");
        ASSERT_TRUE(yd::test::waitUntil([&] { return first->httpClient()->pendingCount() == 0; }, 15000));
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    };
    enum class Lands { DuringRules, DuringDialog };
    const struct {
        const char *what;
        Lands when;
    } cases[] = {
        {"while the second device's rules are on their way", Lands::DuringRules},
        {"while the second device's password dialog is open", Lands::DuringDialog},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        for (const QString &p : {rules, key, set})
            heal(p);
        const QString firstStored = storedPassword(first);
        holdAt(key, "first key");
        onDialog(typeIn("Gatepass#2026", "GateAct#1"));
        startFirstPassword(first);
        ASSERT_TRUE(allDriven());
        ASSERT_TRUE(waitFor(key));
        heal(key); // the second device's key comes at once
        if (c.when == Lands::DuringRules) {
            holdAt(rules, "second rules");
            onDialog(typeIn("Yardpass#2026", "YardAct#2"));
            startFirstPassword(second);
            ASSERT_TRUE(waitFor(rules, 2));
            releaseFirstKey();
            open("second rules");
        } else {
            onDialog([&](Dialog_Base *dlg) {
                releaseFirstKey();
                typeIn("Yardpass#2026", "YardAct#2")(dlg);
            });
            startFirstPassword(second);
        }
        ASSERT_TRUE(allDriven());
        ASSERT_TRUE(waitFor(set));
        drain();
        // One first password went out, the second device's, both of its
        // secrets sealed under the key the device gave for it.
        const QList<QJsonObject> sent = bodies(set);
        EXPECT_EQ(sent.size(), 1) << "the left device's password went out too";
        for (const QJsonObject &body : sent) {
            const QJsonObject data = body.value("data").toObject();
            EXPECT_FALSE(data.value("base_enc_password").toObject().value("cipher").toString().isEmpty());
            EXPECT_FALSE(data.value("activation_pwd").toObject().value("cipher").toString().isEmpty());
        }
        const QJsonObject opened = lastPasswordSet();
        EXPECT_EQ(opened.value("password").toString(), "Yardpass#2026");
        EXPECT_EQ(opened.value("activation_pwd").toString(), "YardAct#2");
        EXPECT_EQ(storedPassword(second), "Yardpass#2026");
        // The first device keeps what it had; the operator learns its
        // password was not set.
        EXPECT_EQ(storedPassword(first), firstStored);
        EXPECT_EQ(penv.toasts, QStringList{languageText(kTextFirstPasswordLeft).arg(first->m_name)});
        EXPECT_FALSE(table()->holdsPendingPassword());
        for (DeviceIteminfo *d : {first, second})
            if (d->m_reloginTimer)
                d->m_reloginTimer->stop();
    }
}

// A device refuses a password step with an HTTP error status: when it says
// why, the operator reads its reason; when it does not, or gave no answer
// to read, the general failure. Either way the flow goes no further.
TEST_F(SecurityFaults, PasswordStepsRefusedWithAnHttpErrorShowTheDevicesOwnReason)
{
    openWithDevices({"Gate", "Yard", "Dock"});
    DeviceIteminfo *fresh = device(0), *recovering = device(1);
    fresh->m_firstLoginPending = true;
    fresh->m_passwordEnc = 1;
    fresh->m_supportRecoverPassword = 1;
    DeviceIteminfo *forgotten = lockedOut(2);
    redraw();
    const QString rules = "/API/AccountRules/Get", key = "/API/Login/TransKey/Get",
                  firstSet = "/API/FirstLogin/Password/Set", range = "/API/RecoverPassword/Range",
                  recoverSet = "/API/RecoverPassword/Set", authRange = "/API/RecoverPassword/Authorization/Range";
    const QString reason = "Flash is busy, try later";
    const struct {
        const char *what;
        QJsonObject mode;
        QString toast;
    } faults[] = {
        {"HTTP 400 with a reason",
         {{"mode", "error"}, {"status", 400}, {"body", QJsonObject{{"result", "error"}, {"reason", reason}}}},
         reason},
        {"HTTP 500 with a reason",
         {{"mode", "error"}, {"status", 500}, {"body", QJsonObject{{"result", "failed"}, {"reason", reason}}}},
         reason},
        {"HTTP 400 without a reason",
         {{"mode", "error"}, {"status", 400}, {"body", QJsonObject{{"result", "error"}}}},
         languageText(kTextFailed)},
        {"no JSON answer", {{"mode", "nonjson"}}, languageText(kTextFailed)},
    };
    enum class Start { FirstPassword, SettingsAfterFirstPassword, SettingsFromRow, Recovery };
    const struct {
        const char *what;
        Start start;
        QString path;
        int dialogs; // the dialogs the flow shows before the refused step
    } steps[] = {
        {"first password rules", Start::FirstPassword, rules, 0},
        {"first password key", Start::FirstPassword, key, 1},
        {"first password", Start::FirstPassword, firstSet, 1},
        {"recovery range after a first password", Start::FirstPassword, range, 1},
        {"recovery settings after a first password", Start::SettingsAfterFirstPassword, recoverSet, 0},
        {"recovery settings from the row", Start::SettingsFromRow, recoverSet, 1},
        {"forgotten password data", Start::Recovery, authRange, 0},
    };
    const auto stopLogins = [&] {
        for (DeviceIteminfo *d : list->allDevices())
            if (d->m_reloginTimer)
                d->m_reloginTimer->stop();
    };
    for (const auto &s : steps)
        for (const auto &f : faults) {
            SCOPED_TRACE(std::string(s.what) + ", " + f.what);
            reset();
            for (const QString &p : {rules, key, firstSet, range, recoverSet, authRange})
                heal(p);
            spoil(s.path, f.mode);
            stopLogins();
            recovering->m_setRecoverPwdFlag = false;
            switch (s.start) {
            case Start::FirstPassword:
                if (s.dialogs)
                    onDialog([](Dialog_Base *dlg) {
                        auto *w = contentOf<widget_ChangePwd>(dlg);
                        ASSERT_TRUE(w);
                        type(w->m_pEdtNewPwd, "Newpass#2026");
                        type(w->m_pEdtConPwd, "Newpass#2026");
                        click(w->m_pBtnOK);
                    });
                closeStrays();
                startFirstPassword(fresh);
                break;
            case Start::SettingsAfterFirstPassword:
                closeStrays();
                table()->sendRecoverSettings(recovering, QJsonObject(), 0, true);
                break;
            case Start::SettingsFromRow:
                security({{"login_range", QJsonObject{{"support_recover_password", true},
                                                      {"recover_password_need_authentication", false}}}});
                recovering->m_recover_password_show = true;
                redraw();
                answerRecoverySetUp();
                closeStrays();
                pressRecoverWay(recovering);
                break;
            case Start::Recovery:
                closeStrays();
                startRecovery(forgotten);
                break;
            }
            ASSERT_TRUE(waitFor(s.path));
            ASSERT_TRUE(yd::test::waitUntil([&] { return drivers.size() <= 1; }, 15000));
            ASSERT_TRUE(yd::test::waitUntil([&] { return !penv.toasts.isEmpty(); }, 15000));
            drain();
            forgetStrays();
            EXPECT_EQ(penv.toasts, QStringList{f.toast});
            EXPECT_EQ(dialogsSeen.size(), s.dialogs);
            EXPECT_EQ(paths().count(s.path), 1);
            // (A recovery asks its two things at once: either may come last.)
            if (s.start != Start::Recovery) {
                EXPECT_EQ(paths().last(), s.path) << "the flow went on";
            }
            EXPECT_EQ(count("/API/RecoverPassword/Authorization/Set"), 0);
            EXPECT_FALSE(recovering->m_setRecoverPwdFlag);
        }
    stopLogins();
}

} // namespace
