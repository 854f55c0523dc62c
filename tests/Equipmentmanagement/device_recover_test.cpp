// Password recovery from the device list against the simulated device:
// setting up the recovery ways from the row (the device's permission, the
// stored-password check, the set-up page, the settings sent) and recovering
// a forgotten password (both recovery-data replies, the recovery page, the
// sealed new password, the device's refusals).
#include "device_security_fixture.h"
#include "devicesecurity.h"

#include "recoverpswinitpage.h"
#include "recoverpswusepage.h"
#include "widget_cipherstrength.h"
#include "ydlineedit.h"
#include "ydmodifyrecoverpwdpge.h"

#include "comm_texts.h"
#include "devauthcontext.h"
#include "language_text.h"
#include "model_settings.h"
#include "test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

using sectest::SecurityPageTest;

class RecoverSetUp : public SecurityPageTest {
protected:
    DeviceIteminfo *recoverableDevice()
    {
        openWithDevices({"Gate"});
        DeviceIteminfo *d = device(0);
        d->m_recover_password_show = true;
        view()->viewport()->update();
        QCoreApplication::processEvents();
        return d;
    }
    void pressRecover(DeviceIteminfo *d) { clickAt(buttonCentre(d, YdEquipmentDelegate::Recover)); }
    // The set-up dialog past its stored-password check: its page of ways,
    // null (with the failure) when the dialog did not get there.
    static recoverPswInitPage *waysPage(Dialog_Base *dlg)
    {
        auto *page = contentOf<ydModifyRecoverPwdPge>(dlg);
        EXPECT_TRUE(page);
        if (!page)
            return nullptr;
        QTest::keyClicks(page->passwordEdit(), "Admin123!");
        click(page->nextButton());
        const bool there = yd::test::waitUntil([&] { return page->currentPage() == 1; });
        EXPECT_TRUE(there);
        return there ? page->initPage() : nullptr;
    }
    QJsonObject lastSettings()
    {
        const QList<QJsonObject> sent = bodies("/API/RecoverPassword/Set");
        return sent.isEmpty() ? QJsonObject() : sent.last().value("data").toObject();
    }
};

TEST_F(RecoverSetUp, TheDevicesRangeFlagsDecideWhetherTheDialogOpens)
{
    DeviceIteminfo *d = recoverableDevice();
    const struct {
        bool support, needAuth, enable, opens;
    } cases[] = {
        {true, false, false, true},
        {true, true, true, true},
        {true, true, false, false},
        {false, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.support).arg(c.needAuth).arg(c.enable).toStdString());
        security({{"login_range", QJsonObject{{"support_recover_password", c.support},
                                              {"recover_password_need_authentication", c.needAuth},
                                              {"set_recover_password_enable", c.enable}}}});
        // The last reply changed the record's flags; the row offers the button again.
        d->m_recoverPwdNeedAuth = false;
        d->m_recover_password_show = true;
        view()->viewport()->update();
        QCoreApplication::processEvents();
        penv.toasts.clear();
        dialogsSeen.clear();
        bool shown = false;
        if (c.opens)
            onDialog([&](Dialog_Base *dlg) {
                shown = qobject_cast<ydModifyRecoverPwdPge *>(dlg->content()) != nullptr;
                dlg->done(-1);
            });
        pressRecover(d);
        ASSERT_TRUE(waitFor("/API/Login/Range"));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(allDriven());
        EXPECT_EQ(shown, c.opens);
        EXPECT_EQ(penv.toasts, c.opens ? QStringList() : QStringList{languageText(1822)});
        // Closed before the password check: nothing is sent.
        EXPECT_EQ(count("/API/RecoverPassword/Set"), 0);
        sim.command("http_api", "clear");
    }
}

TEST_F(RecoverSetUp, StoredPasswordCheckThenTheChosenWaysGoToTheDevice)
{
    DeviceIteminfo *d = recoverableDevice();
    onDialog([&](Dialog_Base *dlg) {
        auto *page = contentOf<ydModifyRecoverPwdPge>(dlg);
        ASSERT_TRUE(page);
        // A wrong password keeps the dialog on its first page.
        QTest::keyClicks(page->passwordEdit(), "Wrong123!");
        click(page->nextButton());
        EXPECT_EQ(penv.toasts, QStringList{languageText(851)});
        EXPECT_EQ(page->currentPage(), 0);
        page->passwordEdit()->clear();
        QTest::keyClicks(page->passwordEdit(), "Admin123!");
        click(page->nextButton());
        ASSERT_TRUE(yd::test::waitUntil([&] { return page->currentPage() == 1; }));
        EXPECT_TRUE(page->initPage()->superCodeOffered());
        click(page->initPage()->superCodeBox());
        click(page->initPage()->okButton());
    });
    pressRecover(d);
    ASSERT_TRUE(waitFor("/API/RecoverPassword/Set"));
    ASSERT_TRUE(settle());
    // The settings are built once the device's transfer key came back.
    EXPECT_EQ(paths(), (QStringList{"/API/Login/Range", "/API/RecoverPassword/Range", "/API/Login/TransKey/Get",
                                    "/API/RecoverPassword/Set"}));
    EXPECT_EQ(lastSettings(), (QJsonObject{{"answer_flag", false},
                                           {"email_flag", false},
                                           {"certificate_flag", false},
                                           {"super_pwd_flag", true}}));
    EXPECT_TRUE(toasted(273));
    EXPECT_TRUE(d->m_setRecoverPwdFlag);
    EXPECT_FALSE(d->m_setRecoverPwdEnable);
    // Sent from the row, not after a first password: no new login.
    EXPECT_TRUE(!d->m_reloginTimer || !d->m_reloginTimer->isActive());

    // Only OK with no way ticked turns every way off. Leaving the page any
    // other way (its Cancel, the frame's close, a transfer key that never
    // comes after OK) changes nothing on the device, which keeps the ways it
    // has.
    enum class End { NothingTicked, Cancel, Close, KeyFails };
    const struct {
        const char *what;
        End end;
        bool allOff;
    } ends[] = {
        {"OK with no way ticked", End::NothingTicked, true},
        {"Cancel", End::Cancel, false},
        {"the frame closed", End::Close, false},
        {"OK, then no transfer key", End::KeyFails, false},
    };
    for (const auto &c : ends) {
        SCOPED_TRACE(c.what);
        sim.command("http_api", "clear");
        penv.toasts.clear();
        if (c.end == End::KeyFails)
            failTransport("/API/Login/TransKey/Get");
        onDialog([&](Dialog_Base *dlg) {
            recoverPswInitPage *init = waysPage(dlg);
            ASSERT_TRUE(init);
            switch (c.end) {
            case End::NothingTicked: click(init->okButton()); break;
            case End::Cancel: click(init->cancelButton()); break;
            case End::Close: dlg->done(-1); break;
            case End::KeyFails:
                click(init->superCodeBox());
                click(init->okButton());
                break;
            }
        });
        pressRecover(d);
        ASSERT_TRUE(waitFor("/API/RecoverPassword/Range"));
        if (c.allOff)
            ASSERT_TRUE(waitFor("/API/RecoverPassword/Set"));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(allDriven());
        if (!c.allOff) {
            EXPECT_EQ(count("/API/RecoverPassword/Set"), 0);
            EXPECT_FALSE(toasted(273));
            continue;
        }
        const QJsonObject off = lastSettings();
        EXPECT_EQ(off.size(), 4);
        for (const QString &k : off.keys())
            EXPECT_EQ(off.value(k), QJsonValue(false)) << k.toStdString();
    }
}

TEST_F(RecoverSetUp, TheCertificateWayExportsTheDevicesCertificateFirst)
{
    DeviceIteminfo *d = recoverableDevice();
    yd::test::TempDir saved;
    recoverPswInitPage::setSaveChooser([&](QWidget *) { return saved.file("gate.cert"); });
    onDialog([&](Dialog_Base *dlg) {
        recoverPswInitPage *init = waysPage(dlg);
        ASSERT_TRUE(init);
        click(init->certificateBox());
        // Not exported yet: OK keeps the page with its toast.
        click(init->okButton());
        EXPECT_EQ(penv.toasts, QStringList{languageText(1781)});
        click(init->exportButton());
        ASSERT_TRUE(yd::test::waitUntil([&] { return init->certificateExported(); }));
        click(init->okButton());
    });
    pressRecover(d);
    ASSERT_TRUE(waitFor("/API/RecoverPassword/Set"));
    ASSERT_TRUE(settle());
    recoverPswInitPage::setSaveChooser(nullptr);
    EXPECT_EQ(bodies("/API/RecoverPassword/Certificate/Export"),
              (QList<QJsonObject>{QJsonObject{{"version", "1.0"}, {"data", QJsonObject()}}}));
    QFile file(saved.file("gate.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), security().value("certificate").toString());
    EXPECT_TRUE(penv.toasts.contains(saved.file("gate.txt")));
    EXPECT_EQ(lastSettings(), (QJsonObject{{"answer_flag", false},
                                           {"email_flag", false},
                                           {"certificate_flag", true},
                                           {"super_pwd_flag", false}}));
}

TEST_F(RecoverSetUp, TheDevicesReasonIsShownWhenItRefusesTheSettings)
{
    DeviceIteminfo *d = recoverableDevice();
    useTls(d);
    reply("/API/RecoverPassword/Set", {{"result", "failed"}, {"reason", "Flash is full"}});
    onDialog([&](Dialog_Base *dlg) {
        recoverPswInitPage *init = waysPage(dlg);
        ASSERT_TRUE(init);
        // Missing, then too short answers keep the page open with a toast.
        click(init->answerBox());
        click(init->okButton());
        EXPECT_EQ(penv.toasts, QStringList{languageText(1778)});
        for (int i = 0; i < 3; ++i)
            QTest::keyClicks(init->answerEdit(i), QStringLiteral("x"));
        click(init->okButton());
        EXPECT_EQ(penv.toasts.last(), languageText(1737).arg(2).arg(32));
        penv.toasts.clear();
        for (int i = 0; i < 3; ++i)
            type(init->answerEdit(i), QStringLiteral("answer%1").arg(i));
        click(init->okButton());
    });
    pressRecover(d);
    ASSERT_TRUE(waitFor("/API/RecoverPassword/Set"));
    ASSERT_TRUE(settle());
    // A device without password encryption takes the answers as they are.
    EXPECT_EQ(lastSettings().value("answers").toArray(), (QJsonArray{"answer0", "answer1", "answer2"}));
    EXPECT_EQ(penv.toasts, QStringList{"Flash is full"});
    EXPECT_FALSE(d->m_setRecoverPwdFlag);
}

class ForgottenPassword : public SecurityPageTest {
protected:
    DeviceIteminfo *lockedOut()
    {
        openWithDevices({"Gate"});
        DeviceIteminfo *d = device(0);
        d->m_connStatus = DevConnStatus::WrongPassword;
        d->m_supportRecoverPassword = 1;
        d->m_useRecoverPassword = 1;
        if (tls)
            useTls(d);
        view()->viewport()->update();
        QCoreApplication::processEvents();
        return d;
    }
    void start(DeviceIteminfo *d) { clickAt(view()->visualRect(cellOf(d, 7)).center()); }
    void recoverWithSuperCode(const QString &code, const QString &password)
    {
        onDialog([=](Dialog_Base *dlg) {
            auto *page = contentOf<recoverPswUsePage>(dlg);
            ASSERT_TRUE(page);
            page->modeBox()->setCurrentIndex(page->modeBox()->findData("SuperPwd"));
            type(page->codeEdit(), code);
            type(page->passwordEdit(), password);
            type(page->confirmEdit(), password);
            click(page->okButton());
            // The page ends once the device's key is in, or shows why not.
            ASSERT_TRUE(yd::test::waitUntil([&] { return !dlg->isVisible() || !page->hint().isEmpty(); }));
            if (dlg->isVisible()) {
                hintSeen = page->hint();
                dlg->done(-1);
            }
        });
    }
    QString hintSeen;
    bool tls = true;
};

TEST_F(ForgottenPassword, SuperCodeRecoveryStoresAndSealsTheNewPassword)
{
    DeviceIteminfo *d = lockedOut();
    d->m_passwordEnc = 1; // the device takes its secrets sealed
    recoverWithSuperCode("Super123", "Fresh#2027");
    start(d);
    ASSERT_TRUE(waitFor("/API/RecoverPassword/Authorization/Set"));
    ASSERT_TRUE(settle());
    QStringList asked = paths().mid(0, 2);
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"/API/RecoverPassword/Authorization/Get",
                                  "/API/RecoverPassword/Authorization/Range"}));
    // The key and the account rules at once, then the request.
    asked = paths().mid(2, 2);
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"/API/AccountRules/Get", "/API/Login/TransKey/Get"}));
    EXPECT_EQ(paths().mid(4), QStringList{"/API/RecoverPassword/Authorization/Set"});
    const QJsonObject data = bodies("/API/RecoverPassword/Authorization/Set").first().value("data").toObject();
    EXPECT_EQ(data.value("mode").toString(), "SuperPwd");
    EXPECT_EQ(data.value("super_pwd").toString(), "Super123");
    EXPECT_FALSE(data.contains("password"));
    EXPECT_TRUE(data.contains("base_enc_password"));
    EXPECT_EQ(lastPasswordSet().value("password").toString(), "Fresh#2027");
    EXPECT_EQ(d->m_password, "Fresh#2027");
    EXPECT_EQ(storedPassword(d), "Fresh#2027");
    EXPECT_TRUE(toasted(273));
    ASSERT_TRUE(d->m_reloginTimer);
    EXPECT_TRUE(d->m_reloginTimer->isActive());
}

TEST_F(ForgottenPassword, RefusalsOfTheDeviceAndOfTheRecoveryData)
{
    DeviceIteminfo *d = lockedOut();
    d->m_passwordEnc = 1; // the new password can go only sealed
    // A wrong super code: the device says why; the password was already stored.
    recoverWithSuperCode("Wrong999", "Fresh#2027");
    start(d);
    ASSERT_TRUE(waitFor("/API/RecoverPassword/Authorization/Set"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(penv.toasts, QStringList{languageText(2513)});
    EXPECT_EQ(storedPassword(d), "Fresh#2027");
    EXPECT_TRUE(lastPasswordSet().isEmpty());

    // No transfer key: the page refuses and nothing goes to the device.
    sim.command("http_api", "clear");
    reply("/API/Login/TransKey/Get", {{"result", "success"}, {"data", QJsonObject{{"Key_lists", QJsonArray()}}}});
    recoverWithSuperCode("Super123", "Other#2028");
    start(d);
    ASSERT_TRUE(allDriven());
    ASSERT_TRUE(settle());
    EXPECT_EQ(hintSeen, languageText(3417));
    EXPECT_EQ(count("/API/RecoverPassword/Authorization/Set"), 0);
    EXPECT_EQ(storedPassword(d), "Fresh#2027");

    // One of the two recovery-data requests fails: no dialog, one failure
    // toast, and the other answer does not count for the attempt.
    sim.command("http_api", "clear");
    penv.toasts.clear();
    dialogsSeen.clear();
    failTransport("/API/RecoverPassword/Authorization/Get");
    start(d);
    ASSERT_TRUE(waitFor("/API/RecoverPassword/Authorization/Get"));
    ASSERT_TRUE(settle());
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogsSeen.isEmpty());
    EXPECT_EQ(penv.toasts, QStringList{languageText(3448)});
    EXPECT_LE(table()->recoverReplyCount(), 1);
    EXPECT_EQ(count("/API/RecoverPassword/Authorization/Set"), 0);
}

// The new password is checked against the device's own account rules,
// fetched after its key: a password they refuse shows why in the way's two
// tips and nothing reaches the device; a failed rules request is said on
// the page and leaves OK to be pressed again.
TEST_F(ForgottenPassword, TheDevicesAccountRulesJudgeTheNewPassword)
{
    DeviceIteminfo *d = lockedOut();
    const struct {
        const char *password;
        QString message; // empty: accepted
    } cases[] = {
        // The simulated device: 8 to 16, not "admin", 2 of 4 kinds, two denied.
        {"abcdefgh", languageText(1736).arg(2).arg(4)},
        {"password", languageText(1735) + "12345678,password"},
        {"Abc1", languageText(1733).arg(8).arg(16)},
        {"Fresh#2050", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password);
        sim.command("http_api", "clear");
        penv.toasts.clear();
        hintSeen.clear();
        QString tip1, tip2;
        onDialog([&](Dialog_Base *dlg) {
            auto *page = contentOf<recoverPswUsePage>(dlg);
            ASSERT_TRUE(page);
            page->modeBox()->setCurrentIndex(page->modeBox()->findData("SuperPwd"));
            type(page->codeEdit(), "Super123");
            type(page->passwordEdit(), c.password);
            type(page->confirmEdit(), c.password);
            click(page->okButton());
            ASSERT_TRUE(yd::test::waitUntil([&] { return !dlg->isVisible() || !page->hint().isEmpty(); }));
            if (dlg->isVisible()) {
                hintSeen = page->hint();
                tip1 = page->tip("m_pToolTipSuperCode1")->text();
                tip2 = page->tip("m_pToolTipSuperCode2")->text();
                EXPECT_TRUE(page->okButton()->isEnabled());
                dlg->done(-1);
            }
        });
        start(d);
        ASSERT_TRUE(allDriven());
        ASSERT_TRUE(settle());
        EXPECT_EQ(count("/API/AccountRules/Get"), 1);
        EXPECT_EQ(bodies("/API/AccountRules/Get").value(0), (QJsonObject{{"version", "1.0"}}));
        EXPECT_EQ(count("/API/RecoverPassword/Authorization/Set"), c.message.isEmpty() ? 1 : 0);
        EXPECT_EQ(hintSeen, c.message);
        EXPECT_EQ(tip1, c.message);
        EXPECT_EQ(tip2, c.message);
    }

    sim.command("http_api", "clear");
    failTransport("/API/AccountRules/Get");
    bool okAgain = false, failureShown = false;
    onDialog([&](Dialog_Base *dlg) {
        auto *page = contentOf<recoverPswUsePage>(dlg);
        ASSERT_TRUE(page);
        page->modeBox()->setCurrentIndex(page->modeBox()->findData("SuperPwd"));
        type(page->codeEdit(), "Super123");
        type(page->passwordEdit(), "Fresh#2051");
        type(page->confirmEdit(), "Fresh#2051");
        click(page->okButton());
        EXPECT_TRUE(page->okButton()->isEnabled()) << "OK may be pressed again while the page waits";
        // The failed rules request is said on the page; OK asks anew.
        ASSERT_TRUE(yd::test::waitUntil([&] { return count("/API/AccountRules/Get") == 1; }, 30000));
        QTest::qWait(300);
        click(page->okButton());
        okAgain = yd::test::waitUntil([&] { return count("/API/AccountRules/Get") == 2; }, 30000);
        QTest::qWait(300);
        failureShown = page->hint() == languageText(1648) && dlg->isVisible();
        dlg->done(-1);
    });
    start(d);
    ASSERT_TRUE(allDriven());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(okAgain);
    EXPECT_TRUE(failureShown);
    EXPECT_EQ(count("/API/RecoverPassword/Authorization/Set"), 0);
}

// The answers travel as the device asks: salted proofs to a device that
// reported password encryption, text to one that did not; the new password
// is sealed either way, and the device accepts both.
TEST_F(ForgottenPassword, AnswersTakeTheFormTheDeviceAsksFor)
{
    DeviceIteminfo *d = lockedOut();
    for (const int passwordEnc : {1, 0}) {
        SCOPED_TRACE(passwordEnc);
        sim.command("http_api", "clear");
        penv.toasts.clear();
        d->m_passwordEnc = passwordEnc;
        const QString password = QString("Fresh#%1").arg(2030 + passwordEnc);
        onDialog([=](Dialog_Base *dlg) {
            auto *page = contentOf<recoverPswUsePage>(dlg);
            ASSERT_TRUE(page);
            page->modeBox()->setCurrentIndex(page->modeBox()->findData("Answer"));
            ASSERT_EQ(page->answerCount(), 2);
            type(page->answerEdit(0), "red");
            type(page->answerEdit(1), "blue");
            type(page->passwordEdit(), password);
            type(page->confirmEdit(), password);
            click(page->okButton());
            ASSERT_TRUE(yd::test::waitUntil([&] { return !dlg->isVisible() || !page->hint().isEmpty(); }));
            if (dlg->isVisible()) {
                hintSeen = page->hint();
                dlg->done(-1);
            }
        });
        start(d);
        ASSERT_TRUE(waitFor("/API/RecoverPassword/Authorization/Set")) << hintSeen.toStdString();
        ASSERT_TRUE(settle());
        const QJsonObject data = bodies("/API/RecoverPassword/Authorization/Set").first().value("data").toObject();
        EXPECT_EQ(data.value("mode").toString(), "Answer");
        EXPECT_EQ(data.contains("enc_answers"), passwordEnc == 1);
        EXPECT_EQ(data.contains("answers"), passwordEnc == 0);
        EXPECT_EQ(data.value("enc_answers").toObject().value("cipher").toArray().size(), passwordEnc == 1 ? 2 : 0);
        // Over verified HTTPS a device without password encryption takes the
        // new password as text, one with it sealed.
        EXPECT_EQ(data.contains("base_enc_password"), passwordEnc == 1);
        EXPECT_EQ(data.value("password").toString(), passwordEnc == 1 ? QString() : password);
        // The key and (for salted answers) the salt, each asked on its own.
        QStringList types;
        for (const QJsonObject &body : bodies("/API/Login/TransKey/Get"))
            types << QString::fromUtf8(QJsonDocument(body.value("data").toObject().value("type").toArray()).toJson(
                QJsonDocument::Compact));
        types.sort();
        EXPECT_EQ(types, passwordEnc == 1 ? (QStringList{"[\"base_salt\"]", "[\"base_x_public\"]"})
                                          : QStringList{"[\"base_x_public\"]"});
        EXPECT_EQ(count("/API/AccountRules/Get"), 1);
        EXPECT_EQ(lastPasswordSet().value("password").toString(), password) << "the device took the answers";
        EXPECT_TRUE(toasted(273));
    }
}

// Whatever length range the device names for a way (none, a missing
// "max_len" that reads as 0, or a range the entry lies outside), the page
// refuses only an empty entry and leaves the length to the device.
TEST_F(ForgottenPassword, AWayWithoutALengthRangeStillRecovers)
{
    DeviceIteminfo *d = lockedOut();
    const struct {
        const char *name;
        QJsonObject superRange; // "super_pwd" of the range reply; empty: none
        const char *code;
    } cases[] = {
        {"no range", {}, "Super123"},
        {"no maximum", {{"min_len", 6}}, "Super123"},
        {"a named range", {{"min_len", 10}, {"max_len", 16}}, "Super123"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim.command("http_api", "clear");
        penv.toasts.clear();
        hintSeen.clear();
        QJsonObject data{{"mode", QJsonObject{{"items", QJsonArray{"SuperPwd"}}}}};
        if (!c.superRange.isEmpty())
            data.insert("super_pwd", c.superRange);
        reply("/API/RecoverPassword/Authorization/Range", {{"result", "success"}, {"data", data}});
        recoverWithSuperCode(c.code, "Fresh#2040");
        start(d);
        ASSERT_TRUE(allDriven());
        ASSERT_TRUE(settle());
        EXPECT_EQ(count("/API/RecoverPassword/Authorization/Set"), 1) << hintSeen.toStdString();
        EXPECT_TRUE(toasted(273));
    }
}

// Over plain HTTP only sealed secrets go: the super code (never sealed) and
// the answers to a device without password encryption are refused on the
// page, and nothing reaches the device; sealed answers still go.
TEST_F(ForgottenPassword, OverPlainHttpOnlySealedSecretsLeave)
{
    tls = false;
    DeviceIteminfo *d = lockedOut();
    recoverWithSuperCode("Super123", "Fresh#2027");
    start(d);
    ASSERT_TRUE(allDriven());
    ASSERT_TRUE(settle());
    EXPECT_EQ(hintSeen, languageText(3462));
    EXPECT_EQ(count("/API/RecoverPassword/Authorization/Set"), 0);
    EXPECT_EQ(count("/API/Login/TransKey/Get"), 0);

    for (const int passwordEnc : {0, 1}) {
        SCOPED_TRACE(passwordEnc);
        sim.command("http_api", "clear");
        hintSeen.clear();
        d->m_passwordEnc = passwordEnc;
        onDialog([=](Dialog_Base *dlg) {
            auto *page = contentOf<recoverPswUsePage>(dlg);
            ASSERT_TRUE(page);
            page->modeBox()->setCurrentIndex(page->modeBox()->findData("Answer"));
            type(page->answerEdit(0), "red");
            type(page->answerEdit(1), "blue");
            type(page->passwordEdit(), "Fresh#2031");
            type(page->confirmEdit(), "Fresh#2031");
            click(page->okButton());
            ASSERT_TRUE(yd::test::waitUntil([&] { return !dlg->isVisible() || !page->hint().isEmpty(); }));
            if (dlg->isVisible()) {
                hintSeen = page->hint();
                dlg->done(-1);
            }
        });
        start(d);
        ASSERT_TRUE(allDriven());
        ASSERT_TRUE(settle());
        if (passwordEnc) {
            ASSERT_TRUE(waitFor("/API/RecoverPassword/Authorization/Set"));
            ASSERT_TRUE(settle());
            const QJsonObject data = bodies("/API/RecoverPassword/Authorization/Set").first().value("data").toObject();
            EXPECT_TRUE(data.contains("enc_answers"));
            EXPECT_FALSE(data.contains("answers"));
        } else {
            EXPECT_EQ(hintSeen, languageText(3462));
            EXPECT_EQ(count("/API/RecoverPassword/Authorization/Set"), 0);
        }
    }
}


// A device that answers the page's key requests with one untyped entry per
// type asked (the salt 32 bytes of 'S', "seq" 21, 5 rounds; the key "seq"
// 7) and its account rules with at least 8 characters. The rules' messages
// are the language file's.
struct PageDevice {
    PageDevice() { yd::comm::setTextLookup([](int n) { return languageText(n); }); }
    ~PageDevice() { yd::comm::setTextLookup(nullptr); }
    DevAuthContext keys;
    void serve(recoverPswUsePage &page, int *keyRequests = nullptr)
    {
        page.setKeyRoad([this, keyRequests](const QString &path, int, const QJsonObject &request,
                                            recoverPswUsePage::KeyReply done) {
            if (path == "/API/AccountRules/Get") {
                done(QJsonObject{{"result", "success"},
                                 {"data", QJsonObject{{"password", QJsonObject{{"min_length", 8}}}}}},
                     0);
                return true;
            }
            if (keyRequests)
                ++*keyRequests;
            QJsonArray list;
            for (const QJsonValue &t : request.value("data").toObject().value("type").toArray())
                list.append(t.toString() == "base_salt"
                                ? QJsonObject{{"key", QString::fromLatin1(QByteArray(32, 'S').toBase64())},
                                              {"seq", 21},
                                              {"iter", 1000}}
                                : QJsonObject{{"key", QString::fromLatin1(keys.publicKey())}, {"seq", 7}});
            done(QJsonObject{{"result", "success"}, {"data", QJsonObject{{"Key_lists", list}}}}, 0);
            return true;
        });
    }
};

// The recovery page asks the device's key and account rules first and then
// judges its input, first failure first: on every way differing passwords,
// then the account rules, before the way's own entry (the certificate way
// wants its file before anything). The certificate is the first line of the
// chosen file.
TEST(RecoverPage, InputChecksInTheWaysOrderAndTheCertificateFromItsFile)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    DevAuthContext ctx;
    ctx.setRecoverPswAuthRange(QJsonObject{
        {"data", QJsonObject{{"mode", QJsonObject{{"items", QJsonArray{"Answer", "Certificate", "SuperPwd"}}}}}}});
    ctx.setRecoverPswAuth(QJsonObject{{"data", QJsonObject{{"mode", "Answer"}, {"questions", QJsonArray{1, 2, 3}}}}});
    recoverPswUsePage page;
    int keyRequests = 0;
    PageDevice device;
    device.serve(page, &keyRequests);
    page.setAuthContext(ctx);
    page.setVerifiedTransport(true);
    page.show();
    // The message of the device's rules (at least 8 characters) for a short password.
    DevAuthContext judge;
    judge.setAccountRules(QJsonObject{{"min_length", 8}});
    judge.setPasswordUnderTest("Ab1");
    QString ruleMessage;
    ASSERT_FALSE(judge.checkPassword(ruleMessage));
    ASSERT_FALSE(ruleMessage.isEmpty());
    const struct {
        const char *mode;
        QStringList answers;
        const char *code, *password, *confirm;
        int text; // 0: the rules' message
        QStringList tips; // the tips that show the message
    } cases[] = {
        {"SuperPwd", {}, "", "Abcd1234", "Abcd1234", 1779, {"m_pToolTipSuperCode1", "m_pToolTipSuperCode2"}},
        {"SuperPwd", {}, "", "Abcd1234", "Abcd9999", 852, {"m_pToolTipSuperCode1", "m_pToolTipSuperCode2"}},
        {"SuperPwd", {}, "", "Ab1", "Ab1", 0, {"m_pToolTipSuperCode1", "m_pToolTipSuperCode2"}},
        {"Answer", {"red", "", "blue"}, "", "Abcd1234", "Abcd1234", 1778, {"m_pToolLab2"}},
        {"Answer", {"", "green", "blue"}, "", "Abcd1234", "Abcd1234", 1778, {"m_pToolLab1"}},
        {"Answer", {"red", "", "blue"}, "", "Abcd1234", "", 852, {"m_pToolLab4", "m_pToolLab5"}},
        {"Answer", {"red", "", "blue"}, "", "Ab1", "Ab1", 0, {"m_pToolLab4", "m_pToolLab5"}},
        {"Answer", {"red", "green", "blue"}, "", "", "", 0, {"m_pToolLab4", "m_pToolLab5"}},
        {"Certificate", {}, "", "Abcd1234", "Abcd9999", 1780, {"m_pCerToolTip1", "m_pCerToolTip2"}},
        {"Certificate", {}, "", "Ab1", "Ab1", 1780, {"m_pCerToolTip1", "m_pCerToolTip2"}},
    };
    const QStringList allTips{"m_pToolLab1",    "m_pToolLab2",    "m_pToolLab3",         "m_pToolLab4",
                              "m_pToolLab5",    "m_pCerToolTip1", "m_pCerToolTip2",      "m_pToolTipSuperCode1",
                              "m_pToolTipSuperCode2"};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.text));
        page.modeBox()->setCurrentIndex(page.modeBox()->findData(QString(c.mode)));
        for (int i = 0; i < page.answerCount(); ++i)
            page.answerEdit(i)->setText(c.answers.value(i));
        page.codeEdit()->setText(c.code);
        page.passwordEdit()->setText(c.password);
        page.confirmEdit()->setText(c.confirm);
        for (const QString &name : allTips)
            page.tip(name)->clear();
        const int asked = keyRequests;
        QTest::mouseClick(page.okButton(), Qt::LeftButton);
        EXPECT_EQ(keyRequests, asked + 1) << "the key is asked before the input is judged";
        const QString expected = c.text ? languageText(c.text) : ruleMessage;
        EXPECT_EQ(page.hint(), expected);
        EXPECT_FALSE(expected.isEmpty());
        for (const QString &name : allTips) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(page.tip(name));
            EXPECT_EQ(page.tip(name)->objectName(), "LabelRedTip");
            EXPECT_EQ(page.tip(name)->text(), c.tips.contains(name) ? expected : QString());
            if (c.tips.contains(name)) {
                EXPECT_TRUE(page.tip(name)->isVisible()) << "a message of the shown way is seen";
            }
        }
        EXPECT_TRUE(page.requestBody().isEmpty());
    }
    keyRequests = 0;

    // The certificate way: the field names the file, the import button is there.
    page.modeBox()->setCurrentIndex(page.modeBox()->findData(QString("Certificate")));
    EXPECT_FALSE(page.codeEdit()->isVisible());
    EXPECT_TRUE(page.certificateEdit()->isVisible());
    EXPECT_FALSE(page.certificateEdit()->isEnabled());
    EXPECT_TRUE(page.importButton()->isVisible());
    EXPECT_EQ(page.importButton()->text(), languageText(758));
    QTemporaryDir dir;
    QFile file(dir.filePath("device.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ABC\nDEF\n");
    file.close();
    EXPECT_TRUE(page.importCertificate(file.fileName()));
    EXPECT_EQ(page.certificateText(), "ABC\n");
    EXPECT_EQ(page.certificateEdit()->text(), "device.txt");
    EXPECT_FALSE(page.importCertificate(dir.filePath("missing.txt")));
    EXPECT_EQ(page.certificateText(), "ABC\n") << "a file that does not open keeps the earlier import";

    page.passwordEdit()->setText("Abcd1234");
    page.confirmEdit()->setText("Abcd9999");
    QTest::mouseClick(page.okButton(), Qt::LeftButton);
    EXPECT_EQ(page.hint(), languageText(852));
    page.confirmEdit()->setText("Abcd1234");
    QTest::mouseClick(page.okButton(), Qt::LeftButton);
    EXPECT_EQ(keyRequests, 2) << page.hint().toStdString();
    const QJsonObject data = page.requestBody().value("data").toObject();
    EXPECT_EQ(data.value("mode").toString(), "Certificate");
    EXPECT_EQ(data.value("certificate").toString(), "ABC\n");
    // A device without password encryption, over verified HTTPS: the new
    // password as text; over a road that is not verified: sealed.
    EXPECT_EQ(data.value("password").toString(), "Abcd1234");
    EXPECT_FALSE(data.contains("base_enc_password"));
    EXPECT_EQ(page.newPassword(), "Abcd1234");
    page.setVerifiedTransport(false);
    QTest::mouseClick(page.okButton(), Qt::LeftButton);
    const QJsonObject sealed = page.requestBody().value("data").toObject();
    EXPECT_EQ(sealed.value("base_enc_password").toObject().value("seq").toInt(), 7);
    EXPECT_FALSE(sealed.value("base_enc_password").toObject().value("cipher").toString().isEmpty());
    EXPECT_FALSE(sealed.contains("password"));
    EXPECT_EQ(sealed.value("certificate").toString(), "ABC\n");
    // The device's own bounds of a new password are kept to, after its rules.
    page.setPasswordLength(16, 10);
    page.passwordEdit()->setText("Abcd12345");
    page.confirmEdit()->setText("Abcd12345");
    QTest::mouseClick(page.okButton(), Qt::LeftButton);
    EXPECT_EQ(page.hint(), languageText(1733).arg(10).arg(16));
    EXPECT_EQ(page.tip("m_pCerToolTip1")->text(), page.hint());
}

// A device answers a key request with a list of entries that name no type,
// of which the first counts: the public key and the salt are asked apart
// (one type each), then the account rules, and the salted answers and the
// sealed password carry the "seq" of the salt and of the key.
TEST(RecoverPage, TheKeyAndTheSaltAreAskedApartEachByItsFirstEntry)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    DevAuthContext ctx;
    ctx.setRecoverPswAuthRange(QJsonObject{{"data", QJsonObject{{"mode", QJsonObject{{"items", QJsonArray{"Answer"}}}}}}});
    ctx.setRecoverPswAuth(QJsonObject{{"data", QJsonObject{{"mode", "Answer"}, {"questions", QJsonArray{4, 9, 12}}}}});
    ctx.setPasswordEncryption(true);
    DevAuthContext device;
    const QByteArray salt(32, 'S');
    const QString saltText = QString::fromLatin1(salt.toBase64());
    QStringList asked; // path and types of each request, in order
    recoverPswUsePage page;
    page.setKeyRoad([&](const QString &path, int index, const QJsonObject &request, recoverPswUsePage::KeyReply done) {
        const QJsonArray types = request.value("data").toObject().value("type").toArray();
        QStringList names;
        for (const QJsonValue &t : types)
            names << t.toString();
        asked << QString("%1 %2 %3").arg(path).arg(index).arg(names.join(','));
        if (path == "/API/AccountRules/Get") {
            done(QJsonObject{{"result", "success"}, {"data", QJsonObject{{"password", QJsonObject{{"min_length", 8}}}}}},
                 0);
            return true;
        }
        // One untyped entry per type asked, in the order asked.
        QJsonArray list;
        for (const QString &t : names)
            list.append(t == "base_salt"
                            ? QJsonObject{{"key", saltText}, {"seq", 21}, {"iter", 1000}}
                            : QJsonObject{{"key", QString::fromLatin1(device.publicKey())}, {"seq", 7}});
        done(QJsonObject{{"result", "success"}, {"data", QJsonObject{{"Key_lists", list}}}}, 0);
        return true;
    });
    page.setAuthContext(ctx);
    page.show();
    const QStringList answers{"red", "green", "blue"};
    for (int i = 0; i < 3; ++i)
        page.answerEdit(i)->setText(answers[i]);
    page.passwordEdit()->setText("Abcd1234");
    page.confirmEdit()->setText("Abcd1234");
    QTest::mouseClick(page.okButton(), Qt::LeftButton);
    EXPECT_EQ(asked, (QStringList{"/API/Login/TransKey/Get 170 base_x_public", "/API/Login/TransKey/Get 179 base_salt",
                                  "/API/AccountRules/Get 169 "}));
    const QJsonObject data = page.requestBody().value("data").toObject();
    ASSERT_FALSE(data.isEmpty()) << page.hint().toStdString();
    DevAuthContext derive;
    derive.setSalt(saltText.toLatin1(), 21, 1000, true);
    QJsonArray proofs;
    for (const QString &a : answers)
        proofs.append(QString::fromLatin1(derive.enc_salt(a.toUtf8(), true)));
    EXPECT_EQ(data.value("enc_answers").toObject(), (QJsonObject{{"seq", 21}, {"cipher", proofs}}));
    EXPECT_EQ(data.value("base_enc_password").toObject().value("seq").toInt(), 7);
    EXPECT_FALSE(data.contains("answers"));
    EXPECT_FALSE(data.contains("password"));
}

// A key, salt or rules request the device refuses (or leaves unanswered)
// builds nothing and says so on the page; the page waits for OK again, and
// a round whose replies all come then goes through.
TEST(RecoverPage, AFailedKeyOrRulesReplyIsSaidAndOkTriesAgain)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    DevAuthContext ctx;
    ctx.setRecoverPswAuthRange(QJsonObject{{"data", QJsonObject{{"mode", QJsonObject{{"items", QJsonArray{"Answer"}}}}}}});
    ctx.setRecoverPswAuth(QJsonObject{{"data", QJsonObject{{"mode", "Answer"}, {"questions", QJsonArray{1, 2, 3}}}}});
    ctx.setPasswordEncryption(true); // salted answers: key, salt and rules
    const struct {
        const char *what;
        int failing; // the request number refused
        int result;  // its transport result
    } cases[] = {
        {"the key refused", ydsec::kIndexTransKey, 1},
        {"the salt unanswered", recoverPswUsePage::kIndexSalt, 2},
        {"the rules refused", recoverPswUsePage::kIndexRules, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PageDevice device;
        recoverPswUsePage page;
        bool fail = true;
        page.setKeyRoad([&](const QString &path, int index, const QJsonObject &request, recoverPswUsePage::KeyReply done) {
            if (fail && index == c.failing) {
                done(QJsonObject{{"result", "failed"}}, c.result);
                return true;
            }
            if (path == "/API/AccountRules/Get") {
                done(QJsonObject{{"result", "success"}, {"data", QJsonObject{{"password", QJsonObject{{"min_length", 8}}}}}}, 0);
                return true;
            }
            QJsonArray list;
            for (const QJsonValue &t : request.value("data").toObject().value("type").toArray())
                list.append(t.toString() == "base_salt"
                                ? QJsonObject{{"key", QString::fromLatin1(QByteArray(32, 'S').toBase64())}, {"seq", 21}, {"iter", 1000}}
                                : QJsonObject{{"key", QString::fromLatin1(device.keys.publicKey())}, {"seq", 7}});
            done(QJsonObject{{"result", "success"}, {"data", QJsonObject{{"Key_lists", list}}}}, 0);
            return true;
        });
        page.setAuthContext(ctx);
        page.show();
        for (int i = 0; i < page.answerCount(); ++i)
            page.answerEdit(i)->setText("red");
        page.passwordEdit()->setText("Abcd1234");
        page.confirmEdit()->setText("Abcd1234");
        QTest::mouseClick(page.okButton(), Qt::LeftButton);
        EXPECT_EQ(page.hint(), languageText(1648));
        EXPECT_TRUE(page.requestBody().isEmpty());
        fail = false;
        QTest::mouseClick(page.okButton(), Qt::LeftButton);
        EXPECT_EQ(page.requestBody().value("data").toObject().value("mode").toString(), "Answer") << page.hint().toStdString();
    }
}

// OK pressed again before any reply starts the count anew: the first
// replies that then arrive complete the round, whichever OK asked them.
TEST(RecoverPage, OkAgainStartsTheCountAnew)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    DevAuthContext ctx;
    ctx.setRecoverPswAuthRange(QJsonObject{{"data", QJsonObject{{"mode", QJsonObject{{"items", QJsonArray{"SuperPwd"}}}}}}});
    PageDevice device;
    recoverPswUsePage page;
    // The device's answers held back: (path, answer) in the order asked.
    QList<QPair<QString, recoverPswUsePage::KeyReply>> pending;
    page.setKeyRoad([&](const QString &path, int, const QJsonObject &, recoverPswUsePage::KeyReply done) {
        pending.append({path, std::move(done)});
        return true;
    });
    page.setVerifiedTransport(true);
    page.setAuthContext(ctx);
    page.show();
    page.codeEdit()->setText("Super123");
    page.passwordEdit()->setText("Abcd1234");
    page.confirmEdit()->setText("Abcd1234");
    QTest::mouseClick(page.okButton(), Qt::LeftButton);
    QTest::mouseClick(page.okButton(), Qt::LeftButton);
    ASSERT_EQ(pending.size(), 4);
    const QJsonObject key{{"result", "success"},
                          {"data", QJsonObject{{"Key_lists", QJsonArray{QJsonObject{
                                                   {"key", QString::fromLatin1(device.keys.publicKey())}, {"seq", 3}}}}}}};
    const QJsonObject rules{{"result", "success"}, {"data", QJsonObject{{"password", QJsonObject{{"min_length", 8}}}}}};
    const auto answer = [&](int i) {
        pending[i].second(pending[i].first == "/API/AccountRules/Get" ? rules : key, 0);
    };
    answer(0); // the first round's key
    EXPECT_TRUE(page.requestBody().isEmpty()) << "one reply of two";
    answer(3); // the second round's rules
    const QJsonObject data = page.requestBody().value("data").toObject();
    EXPECT_EQ(data.value("super_pwd").toString(), "Super123");
    EXPECT_EQ(data.value("password").toString(), "Abcd1234");
    EXPECT_EQ(page.newPassword(), "Abcd1234");
}

// One customer build does not offer the super code, whatever the device accepts.
TEST(RecoverPage, TheWayBoxHoldsTheDevicesWaysLessTheSuperCodeWhereTheBuildHidesIt)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    DevAuthContext ctx;
    ctx.setRecoverPswAuthRange(QJsonObject{
        {"data", QJsonObject{{"mode", QJsonObject{{"items", QJsonArray{"Answer", "SuperPwd"}}}}}}});
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        Model_Settings::instance()->hideSuperCodeRecovery = hidden;
        recoverPswUsePage page;
        page.setAuthContext(ctx);
        QStringList ways;
        for (int i = 0; i < page.modeBox()->count(); ++i)
            ways << page.modeBox()->itemData(i).toString();
        EXPECT_EQ(ways, hidden ? QStringList{"Answer"} : QStringList({"Answer", "SuperPwd"}));
        EXPECT_EQ(page.modeBox()->currentIndex(), 0);
        // The ways by their recovery texts, none of them empty.
        for (int i = 0; i < page.modeBox()->count(); ++i) {
            const int text = i == 0 ? 1775 : 1777;
            EXPECT_EQ(page.modeBox()->itemText(i), languageText(text));
            EXPECT_FALSE(languageText(text).isEmpty());
        }
        EXPECT_TRUE(page.statusLine()->text().isEmpty()) << "no time or MAC address stated";
    }
    Model_Settings::instance()->hideSuperCodeRecovery = false;
    // With both stated, the page shows them.
    ctx.setRecoverPswAuth(QJsonObject{{"data", QJsonObject{{"mode", "SuperPwd"},
                                                           {"mac_address", "AA:BB:CC:00:11:22"},
                                                           {"system_time", "2026-12-19 10:00:00"}}}});
    recoverPswUsePage page;
    page.setAuthContext(ctx);
    EXPECT_EQ(page.statusLine()->text(), "2026-12-19 10:00:00 MAC Address: AA:BB:CC:00:11:22");
    // The default password range (8 to 15) and answer range (1 to 64) bound
    // what the edits take.
    page.show();
    page.modeBox()->setCurrentIndex(page.modeBox()->findData(QString("Answer")));
    QTest::keyClicks(page.passwordEdit(), QString(20, 'a'));
    EXPECT_EQ(page.passwordEdit()->text().size(), 15);
    QTest::keyClicks(page.confirmEdit(), QString(20, 'a'));
    EXPECT_EQ(page.confirmEdit()->text().size(), 15);
    page.answerEdit(0)->setText(QString(70, 'x'));
    EXPECT_EQ(page.answerEdit(0)->text().size(), 64);
}

// Each way has a page of its own with its own new password, confirmation
// and strength bar: what was typed for one way is neither shown nor sent by
// another. The stack holds only the pages of the ways the device accepts.
TEST(RecoverPage, EachWayHasItsOwnPageWithItsOwnPasswords)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    using W = recoverPswUsePage;
    const struct {
        QStringList ways;
        QList<W::Way> pages;
    } cases[] = {
        {{"Answer", "Certificate", "SuperPwd"}, {W::WayAnswer, W::WayCertificate, W::WaySuper}},
        {{"Answer", "SuperPwd"}, {W::WayAnswer, W::WaySuper}},
        {{"Certificate"}, {W::WayCertificate}},
    };
    const char *const modes[W::kWays] = {"Answer", "Certificate", "SuperPwd"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ways.join(",").toStdString());
        DevAuthContext ctx;
        ctx.setRecoverPswAuthRange(
            QJsonObject{{"data", QJsonObject{{"mode", QJsonObject{{"items", QJsonArray::fromStringList(c.ways)}}}}}});
        recoverPswUsePage page;
        page.setAuthContext(ctx);
        page.show();
        ASSERT_EQ(page.stack()->count(), c.pages.size());
        for (int i = 0; i < c.pages.size(); ++i) {
            const W::Way way = c.pages[i];
            EXPECT_EQ(page.stack()->widget(i), page.wayPage(way));
            page.modeBox()->setCurrentIndex(page.modeBox()->findData(QString(modes[way])));
            EXPECT_EQ(page.stack()->currentWidget(), page.wayPage(way));
            EXPECT_EQ(page.passwordEdit(), page.passwordEdit(way));
            EXPECT_TRUE(page.passwordEdit()->isVisible());
            EXPECT_TRUE(page.confirmEdit()->isVisible());
            EXPECT_TRUE(page.strength()->isVisible());
            EXPECT_EQ(page.passwordEdit()->echoMode(), QLineEdit::Password);
            EXPECT_EQ(page.confirmEdit()->echoMode(), QLineEdit::Password);
        }
        // No two ways share an entry or a bar.
        QSet<QObject *> seen;
        for (int way = 0; way < W::kWays; ++way)
            for (QObject *o : {static_cast<QObject *>(page.passwordEdit(W::Way(way))),
                               static_cast<QObject *>(page.confirmEdit(W::Way(way))),
                               static_cast<QObject *>(page.strength(W::Way(way)))})
                seen.insert(o);
        EXPECT_EQ(seen.size(), 3 * W::kWays);
    }

    // Typed on the questions' page, then the super code's way is chosen: its
    // own entries are empty and its own password is the one sent.
    DevAuthContext ctx;
    ctx.setRecoverPswAuthRange(QJsonObject{
        {"data", QJsonObject{{"mode", QJsonObject{{"items", QJsonArray{"Answer", "Certificate", "SuperPwd"}}}}}}});
    recoverPswUsePage page;
    PageDevice device;
    device.serve(page);
    page.setVerifiedTransport(true);
    page.setAuthContext(ctx);
    page.show();
    page.modeBox()->setCurrentIndex(page.modeBox()->findData(QString("Answer")));
    QTest::keyClicks(page.passwordEdit(), "Answer#123");
    QTest::keyClicks(page.confirmEdit(), "Answer#123");
    EXPECT_GT(page.strength(W::WayAnswer)->level(), 0);
    page.modeBox()->setCurrentIndex(page.modeBox()->findData(QString("SuperPwd")));
    EXPECT_TRUE(page.passwordEdit()->text().isEmpty());
    EXPECT_TRUE(page.confirmEdit()->text().isEmpty());
    EXPECT_EQ(page.strength()->level(), 0);
    QTest::keyClicks(page.codeEdit(), "code-77");
    QTest::keyClicks(page.passwordEdit(), "Super#1234");
    QTest::keyClicks(page.confirmEdit(), "Super#1234");
    QTest::mouseClick(page.okButton(), Qt::LeftButton);
    const QJsonObject data = page.requestBody().value("data").toObject();
    EXPECT_EQ(data.value("mode").toString(), "SuperPwd") << page.hint().toStdString();
    EXPECT_EQ(data.value("password").toString(), "Super#1234");
    EXPECT_EQ(page.newPassword(), "Super#1234");
    EXPECT_EQ(page.passwordEdit(W::WayAnswer)->text(), "Answer#123") << "the other way's entry is left as typed";
}

// The page as the operator sees it, each way's message beside its entry.
TEST(RecoverPage, Screenshot)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    DevAuthContext ctx;
    ctx.setRecoverPswAuthRange(QJsonObject{
        {"data", QJsonObject{{"mode", QJsonObject{{"items", QJsonArray{"Answer", "Certificate", "SuperPwd"}}}}}}});
    ctx.setRecoverPswAuth(QJsonObject{{"data", QJsonObject{{"mode", "Answer"},
                                                           {"questions", QJsonArray{2, 5, 9}},
                                                           {"mac_address", "AA:BB:CC:00:11:22"},
                                                           {"system_time", "2026-12-19 10:00:00"}}}});
    recoverPswUsePage page;
    PageDevice device;
    device.serve(page);
    page.setVerifiedTransport(true);
    page.setAuthContext(ctx);
    page.resize(800, 572);
    page.show();
    page.answerEdit(0)->setText("red");
    page.passwordEdit()->setText("Abcd1234");
    page.confirmEdit()->setText("Abcd1234");
    QTest::mouseClick(page.okButton(), Qt::LeftButton);
    ASSERT_EQ(page.tip("m_pToolLab2")->text(), languageText(1778));
    // The stored questions 2, 5 and 9 in their boxes, which cannot be changed.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page.questionLabel(i)->text(), languageText(1783 + i));
        EXPECT_FALSE(page.questionBox(i)->isEnabled());
        EXPECT_EQ(page.questionBox(i)->count(), 1);
    }
    EXPECT_EQ(page.questionBox(0)->currentText(), languageText(1761));
    EXPECT_EQ(page.questionBox(1)->currentText(), languageText(1764));
    EXPECT_EQ(page.questionBox(2)->currentText(), languageText(1768));
    for (QPushButton *b : page.findChildren<QPushButton *>())
        if (b->isVisible()) {
            EXPECT_FALSE(b->text().isEmpty());
        }
    // The password entries carry their eye; the strength follows the typing.
    for (QLineEdit *e : {page.passwordEdit(), page.confirmEdit()}) {
        auto *edit = qobject_cast<ydLineEdit *>(e);
        ASSERT_TRUE(edit);
        ASSERT_TRUE(edit->eyeAction());
        EXPECT_TRUE(edit->eyeAction()->isVisible());
        EXPECT_FALSE(edit->eyeAction()->icon().isNull()) << "the eye has its picture";
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        edit->eyeAction()->trigger();
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
        edit->eyeAction()->trigger();
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    }
    ASSERT_TRUE(page.strength());
    EXPECT_GT(page.strength()->level(), 0);
    page.passwordEdit()->clear();
    EXPECT_EQ(page.strength()->level(), 0);
    page.passwordEdit()->setText("Abcd1234");
        // Cancel ends the page with -1.
    int result = 0;
    QObject::connect(&page, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { result = r; });
    EXPECT_EQ(page.cancelButton()->text(), languageText(28));
    QApplication::processEvents();
    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    EXPECT_TRUE(page.grab().save(yd::test::binDir() + "/../screenshots/recover_page.png"));
    QTest::mouseClick(page.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(result, -1);
}

} // namespace
