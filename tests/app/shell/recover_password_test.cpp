// The login window's forgotten-password link in the program: the service
// locator's device-login record talks to a simulated device, the program's
// login hooks open the device's recovery page, and the new password reaches
// the device sealed and becomes the record's password.

#include "test_cert.h"
#include "deviceiteminfo.h"
#include "devsim_process.h"
#include "dialog_base.h"
#include "httpobj.h"
#include "language_text.h"
#include "logincontext.h"
#include "model_msghelper.h"
#include "model_servicelocator.h"
#include "program_startup.h"
#include "recoverpswusepage.h"
#include "recoverpswinitpage.h"
#include "deviceapienv.h"
#include "device_login_mode.h"
#include <QCheckBox>
#include "shell_fixture.h"
#include "widget_popup.h"
#include "widget_userlogin.h"
#include "ydnetworkserial.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

class RecoverPassword : public ShellDatabaseTest {
protected:
    void SetUp() override
    {
        ShellDatabaseTest::SetUp();
        useProgramTexts();
        // The web API's TLS port gets a certificate of its own.
        ASSERT_TRUE(yd::test::writeSelfSignedCert(dir.file("dev.pem"), dir.file("dev.key"),
                                                  -1, 30, "device")) << "no certificate";
        ASSERT_TRUE(sim.start({"http_api"}, {{"http_api", QJsonObject{{"cert", dir.file("dev.pem")},
                                                                     {"key", dir.file("dev.key")}}}}))
            << sim.error().toStdString();
        locator = std::make_unique<Model_ServiceLocator>();
        locator->createCoreServices();
        Model_MsgHelper::setInstance(&toasts);   // in place of the locator's, to read
        yd::shell::installLoginHooks();
        // The form of the device page, as a failed login left it: the
        // record and its web API client exist.
        Model_ServiceLocator::setDeviceLoginInfo(QStringLiteral("127.0.0.1"), 6000, QStringLiteral("admin"),
                                                 QStringLiteral("Forgotten1"), 0, sim.port("http_api"), 0);
        DeviceIteminfo *d = Model_ServiceLocator::deviceLoginItem();
        ASSERT_TRUE(d);
        // Over HTTPS: the super code is never sealed, so it goes only there.
        d->m_portType = 1;
        d->m_devType = 3;
        d->m_webPort = sim.port("http_api", "tls_port");
        d->m_httpObj = new httpObj(d, d, &nam);
        d->m_serial = new YdNetworkSerial(d, d->m_httpObj);
        QObject::connect(d->m_httpObj, &httpObj::HttpResp, d, &DeviceIteminfo::recHttpResp);
        window = std::make_unique<Widget_UserLogin>(nullptr, 0);
        window->setPage(1);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        LoginContext::instance().hooks() = LoginHooks();
        locator.reset();
        Model_MsgHelper::setInstance(nullptr);
        sim.stop();
        ShellDatabaseTest::TearDown();
    }

    // Runs `drive` on the first dialog frame that shows, as the operator.
    void onDialog(std::function<void(Dialog_Base *)> drive)
    {
        auto *poll = new QTimer(window.get());
        QObject::connect(poll, &QTimer::timeout, window.get(), [poll, drive] {
            auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            drive(dlg);
        });
        poll->start(5);
    }
    static void type(QLineEdit *e, const QString &text)
    {
        e->clear();
        QTest::keyClicks(e, text);
    }
    QString lastToast() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageLabel()->text() : QString();
    }
    QStringList paths()
    {
        QStringList out;
        for (const QJsonValue &r : sim.command("http_api", "requests").value("requests").toArray())
            out << r.toObject().value("path").toString();
        return out;
    }

    yd::test::DevSimProcess sim;
    QNetworkAccessManager nam;
    Model_MsgHelper toasts;
    std::unique_ptr<Model_ServiceLocator> locator;
    std::unique_ptr<Widget_UserLogin> window;
};

TEST_F(RecoverPassword, TheSuperCodeSetsANewPasswordOnTheDeviceAndTheLoginRecord)
{
    QString title;
    bool recoveryPage = false;
    onDialog([&](Dialog_Base *dlg) {
        title = dlg->titleBar()->titleLabel()->text();
        auto *page = qobject_cast<recoverPswUsePage *>(dlg->content());
        recoveryPage = page != nullptr;
        if (!page) {
            dlg->closeDialog();
            return;
        }
        page->modeBox()->setCurrentIndex(page->modeBox()->findData("SuperPwd"));
        type(page->codeEdit(), "Super123");
        type(page->passwordEdit(), "Fresh#2027");
        type(page->confirmEdit(), "Fresh#2027");
        QTest::mouseClick(page->okButton(), Qt::LeftButton);
    });
    emit window->m_pLabRecoverPwd->linkActivated("#");
    ASSERT_TRUE(yd::test::waitUntil([&] { return !lastToast().isEmpty(); }, 15000))
        << paths().join(' ').toStdString();
    EXPECT_TRUE(recoveryPage);
    EXPECT_EQ(title, languageText(1759));
    EXPECT_EQ(lastToast(), languageText(273));
    // The device took the new password (as text over verified HTTPS: it
    // reported no password encryption); the record the next login uses
    // holds it, and so does the form.
    const QJsonArray sets = sim.command("http_api", "login_state").value("password_sets").toArray();
    ASSERT_FALSE(sets.isEmpty());
    EXPECT_EQ(sets.last().toObject().value("password").toString(), "Fresh#2027");
    EXPECT_TRUE(paths().contains("/API/Login/TransKey/Get"));
    EXPECT_EQ(Model_ServiceLocator::deviceLoginItem()->m_password, "Fresh#2027");
    EXPECT_TRUE(window->m_pLabRecoverPwd->isEnabled());
}

TEST_F(RecoverPassword, ClosingTheRecoveryPageSendsNothing)
{
    bool recoveryPage = false;
    onDialog([&](Dialog_Base *dlg) {
        recoveryPage = qobject_cast<recoverPswUsePage *>(dlg->content()) != nullptr;
        dlg->closeDialog();
    });
    emit window->m_pLabRecoverPwd->linkActivated("#");
    ASSERT_TRUE(yd::test::waitUntil([&] { return recoveryPage && window->m_pLabRecoverPwd->isEnabled(); }, 15000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(paths().contains("/API/RecoverPassword/Authorization/Set"));
    EXPECT_EQ(Model_ServiceLocator::deviceLoginItem()->m_password, "Forgotten1");
}

TEST_F(RecoverPassword, TheSuperCodeStaysOnThePageOverPlainHttp)
{
    DeviceIteminfo *d = Model_ServiceLocator::deviceLoginItem();
    d->m_portType = 0;
    d->m_webPort = sim.port("http_api");
    QString hint;
    onDialog([&](Dialog_Base *dlg) {
        auto *page = qobject_cast<recoverPswUsePage *>(dlg->content());
        if (!page) {
            dlg->closeDialog();
            return;
        }
        page->modeBox()->setCurrentIndex(page->modeBox()->findData("SuperPwd"));
        type(page->codeEdit(), "Super123");
        type(page->passwordEdit(), "Fresh#2027");
        type(page->confirmEdit(), "Fresh#2027");
        QTest::mouseClick(page->okButton(), Qt::LeftButton);
        hint = page->hint();
        dlg->closeDialog();
    });
    emit window->m_pLabRecoverPwd->linkActivated("#");
    ASSERT_TRUE(yd::test::waitUntil([&] { return !hint.isEmpty() && window->m_pLabRecoverPwd->isEnabled(); }, 15000));
    QCoreApplication::processEvents();
    EXPECT_EQ(hint, languageText(3462));
    EXPECT_FALSE(paths().contains("/API/Login/TransKey/Get"));
    EXPECT_FALSE(paths().contains("/API/RecoverPassword/Authorization/Set"));
    EXPECT_EQ(d->m_password, "Forgotten1");
}

// Device-login mode: the record's own range request opens the set-up page
// (the program's device API hook), and the chosen ways reach the device.
TEST_F(RecoverPassword, InDeviceLoginModeTheRangeOpensTheSetUpPageAndTheSettingsReachTheDevice)
{
    DeviceApiEnv::install(yd::shell::programDeviceApiEnv());
    const int mode = DeviceLoginMode;
    DeviceLoginMode = 1;
    DeviceIteminfo *d = Model_ServiceLocator::deviceLoginItem();
    d->m_passwordEnc = 1; // the answers travel sealed for the device's key
    QString title;
    onDialog([&](Dialog_Base *dlg) {
        title = dlg->titleBar()->titleLabel()->text();
        auto *page = qobject_cast<recoverPswInitPage *>(dlg->content());
        if (!page) {
            dlg->closeDialog();
            return;
        }
        QTest::mouseClick(page->answerBox(), Qt::LeftButton, {}, QPoint(6, page->answerBox()->height() / 2));
        EXPECT_EQ(page->offeredQuestions(), (QList<int>{1, 2, 3}));
        const QStringList answers{"Oslo", "Rex", "Blue"};
        for (int i = 0; i < 3; ++i)
            type(page->answerEdit(i), answers[i]);
        QTest::mouseClick(page->okButton(), Qt::LeftButton);
    });
    d->httpClient()->postJson(QStringLiteral("/API/RecoverPassword/Range"), QJsonObject(), 173, 20);
    ASSERT_TRUE(yd::test::waitUntil([&] { return paths().contains("/API/RecoverPassword/Set"); }, 15000))
        << paths().join(' ').toStdString();
    const auto settingsSeen = [&] {
        return sim.command("http_api", "security").value("recover_settings").toArray();
    };
    ASSERT_TRUE(yd::test::waitUntil([&] { return !settingsSeen().isEmpty(); }, 15000));
    DeviceLoginMode = mode;
    DeviceApiEnv::install(nullptr);
    EXPECT_EQ(title, languageText(1759));
    EXPECT_EQ(paths(), (QStringList{"/API/RecoverPassword/Range", "/API/Login/TransKey/Get",
                                    "/API/RecoverPassword/Set"}));
    const QJsonObject set = settingsSeen().last().toObject();
    EXPECT_TRUE(set.value("answer_flag").toBool());
    EXPECT_TRUE(set.value("encrypted").toBool());
    EXPECT_EQ(set.value("questions").toArray(), (QJsonArray{1, 2, 3}));
    EXPECT_EQ(set.value("answers").toArray(), (QJsonArray{"Oslo", "Rex", "Blue"}));
}

} // namespace
