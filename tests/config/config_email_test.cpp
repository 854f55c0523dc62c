// The e-mail tab over the e-mail manager and its store in a real main
// database: the form follows the switch, saves, reloads and resets, and the
// test mail goes through the real SMTP client to an aiosmtpd server.
#include "config_fixture.h"

#include "databasejobs.h"
#include "databasewrap.h"
#include "mailsettingsstore.h"
#include "smtp_server_process.h"
#include "sqlcipherdriver.h"
#include "storedpassword.h"
#include "widget_config.h"
#include "widget_config_email.h"
#include "ydalarmconfigbtn.h"
#include "ydcombobox.h"
#include "ydemailmanager.h"
#include "ydlineedit.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPropertyAnimation>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>

#include <functional>

using namespace configtest;

namespace {

using yd::test::SmtpServer;

class EmailPage : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        SqlCipherDriver::registerDriver();
        ASSERT_TRUE(yd::storedpw::setAppKey(QByteArray(16, '\x33')));
        DataBaseWrap::setDatabaseKey("TestKey0123456789abc");
        DataBaseWrap::instance("base")->open(dir.file("base.db"));
        YdEMailManager::setStoreFactory([] { return new SqlMailSettingsStore(databaseJobRunner("base")); });
        YdEMailManager::setEnabled(true);
        startManager();
    }
    void TearDown() override
    {
        YdEMailManager::destroyInstance();
        YdEMailManager::setEnabled(false);
        YdEMailManager::setStoreFactory({});
        DataBaseWrap::release("base");
        ConfigTest::TearDown();
    }
    // A new manager reading its record from the database, as at start-up.
    void startManager()
    {
        YdEMailManager::destroyInstance();
        YdEMailManager *m = YdEMailManager::instance();
        ASSERT_NE(m, nullptr);
        // The load runs on the database worker; a blocking job after it
        // has waited for it, and the manager takes the record on this thread.
        DataBaseWrap::instance("base")->sendSql({});
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Turns the switch over with a press and lets its slide finish.
    void flip(YdAlarmConfigBtn *sw)
    {
        QTest::mousePress(sw, Qt::LeftButton);
        sw->animation()->setCurrentTime(sw->animation()->duration());
    }
    void type(QLineEdit *e, const QString &text)
    {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
};

TEST_F(EmailPage, TheFormSavesReloadsAndResets)
{
    auto page = std::make_unique<Widget_Config_Email>();
    page->show();
    EXPECT_FALSE(page->m_switch->getStatus());
    EXPECT_FALSE(page->m_server->isEnabled()) << "the switch drives the form";
    EXPECT_FALSE(page->m_test->isEnabled());
    flip(page->m_switch);
    ASSERT_TRUE(page->m_switch->getStatus());
    EXPECT_TRUE(page->m_server->isEnabled());
    type(page->m_server, "mail.example.org");
    type(page->m_user, "mailer");
    type(page->m_password, "pa'ss word");
    type(page->m_sender, "nvr@example.org");
    type(page->m_receivers[1], "guard@example.org");
    page->m_port->setFocus();
    page->m_port->selectAll();
    QTest::keyClicks(page->m_port, "587");
    page->m_encryption->setFocus();
    QTest::keyClick(page->m_encryption, Qt::Key_Down);
    page->m_interval->setFocus();
    QTest::keyClick(page->m_interval, Qt::Key_Down);
    EXPECT_EQ(page->m_password->echoMode(), QLineEdit::Password) << "never shown in clear";
    ASSERT_TRUE(page->saveSettings());
    page.reset();

    startManager();
    Widget_Config_Email again;
    EXPECT_TRUE(again.m_switch->getStatus());
    EXPECT_EQ(again.m_server->text(), "mail.example.org");
    // The stored password is kept but never shown back, not even masked.
    EXPECT_EQ(again.m_password->text(), "");
    EXPECT_FALSE(again.m_password->placeholderText().isEmpty());
    EXPECT_EQ(again.formRecord().password, "pa'ss word");
    type(again.m_receivers[2], "desk@example.org");
    ASSERT_TRUE(again.saveSettings());
    startManager();
    EXPECT_EQ(YdEMailManager::instance()->mailConfig().password, "pa'ss word") << "an untouched field keeps it";
    EXPECT_EQ(again.m_port->value(), 587);
    EXPECT_EQ(again.m_encryption->currentIndex(), 1);
    EXPECT_EQ(again.m_interval->currentIndex(), 1);
    EXPECT_EQ(again.m_receivers[0]->text(), "");
    EXPECT_EQ(again.m_receivers[1]->text(), "guard@example.org");

    again.restoreDefaults();
    EXPECT_FALSE(again.m_switch->getStatus());
    EXPECT_FALSE(again.m_server->isEnabled());
    EXPECT_EQ(again.m_port->value(), 25);
    EXPECT_EQ(again.m_server->text(), "");
    EXPECT_EQ(again.formRecord().password, "") << "the default mailbox has no password";
    // Nothing stored until saved.
    startManager();
    EXPECT_EQ(YdEMailManager::instance()->mailConfig().server, "mail.example.org");
    EXPECT_EQ(YdEMailManager::instance()->mailConfig().receivers.value(2), "desk@example.org");
}

TEST_F(EmailPage, TheTestMailReachesTheServerWithTheValuesInTheForm)
{
    SmtpServer server;
    ASSERT_TRUE(server.start());
    Widget_Config_Email page;
    page.show();
    flip(page.m_switch);
    type(page.m_server, "127.0.0.1");
    page.m_port->setValue(server.port);
    type(page.m_user, "mailer");
    type(page.m_password, "S3cret!");
    type(page.m_sender, "nvr@example.org");
    type(page.m_receivers[0], "guard@example.org");
    QTest::mouseClick(page.m_test, Qt::LeftButton);
    EXPECT_TRUE(page.testRunning());
    EXPECT_EQ(page.m_result->text(), "t2706...");
    // A second press while the first runs sends nothing more.
    QTest::mouseClick(page.m_test, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page.testRunning(); }, 30000));
    EXPECT_EQ(page.m_result->text(), "t2707");
    ASSERT_TRUE(yd::test::waitUntil([&] { return !server.messages().isEmpty(); }, 10000));
    const QList<QJsonObject> mails = server.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0]["to"].toVariant().toStringList(), QStringList{"guard@example.org"});
    const QString text = mails[0]["data"].toString();
    EXPECT_TRUE(text.contains("Subject: Test EMail")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLatin1(QByteArray("Hello!\r\nThis is a test Email.").toBase64())))
        << text.toStdString();
    // The test stored nothing.
    startManager();
    EXPECT_EQ(YdEMailManager::instance()->mailConfig().server, "");

    // A wrong password: the server refuses the login.
    Widget_Config_Email wrong;
    flip(wrong.m_switch);
    type(wrong.m_server, "127.0.0.1");
    wrong.m_port->setValue(server.port);
    type(wrong.m_user, "mailer");
    type(wrong.m_password, "nope");
    type(wrong.m_receivers[0], "guard@example.org");
    QTest::mouseClick(wrong.m_test, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !wrong.testRunning(); }, 30000));
    EXPECT_EQ(wrong.m_result->text(), "t2709");
}

// A test mail to a server that is not there: the connection error is shown,
// the test ends, and nothing is stored.
TEST_F(EmailPage, ATestMailToNoServerSaysSoAndStoresNothing)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    Widget_Config_Email page;
    page.show();
    flip(page.m_switch);
    type(page.m_server, "127.0.0.1");
    page.m_port->setValue(closed);
    type(page.m_user, "mailer");
    type(page.m_password, "S3cret!");
    type(page.m_receivers[0], "guard@example.org");
    QTest::mouseClick(page.m_test, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page.testRunning(); }, 30000));
    EXPECT_EQ(page.m_result->text(), "t2708");
    startManager();
    EXPECT_EQ(YdEMailManager::instance()->mailConfig().server, "");
}

// The stored password belongs to the saved mailbox. A test mail to another
// server, port or account must not carry it: the operator types it again.
TEST_F(EmailPage, TheStoredPasswordIsNotSentToAnotherMailbox)
{
    SmtpServer saved, stranger;
    ASSERT_TRUE(saved.start());
    ASSERT_TRUE(stranger.start());
    {
        Widget_Config_Email page;
        flip(page.m_switch);
        type(page.m_server, "127.0.0.1");
        page.m_port->setValue(saved.port);
        type(page.m_user, "mailer");
        type(page.m_password, "S3cret!");
        type(page.m_sender, "nvr@example.org");
        type(page.m_receivers[0], "guard@example.org");
        ASSERT_TRUE(page.saveSettings());
    }
    startManager();

    // The saved mailbox itself: the untouched field sends the stored password.
    {
        Widget_Config_Email page;
        page.show();
        QTest::mouseClick(page.m_test, Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !page.testRunning(); }, 30000));
        EXPECT_EQ(page.m_result->text(), "t2707");
        ASSERT_TRUE(yd::test::waitUntil([&] { return !saved.messages().isEmpty(); }, 10000));
    }

    // Any field naming another mailbox: nothing is sent, the operator is asked.
    struct Change {
        const char *what;
        std::function<void(Widget_Config_Email &)> apply;
    };
    const Change changes[] = {
        {"port", [&](Widget_Config_Email &p) { p.m_port->setValue(stranger.port); }},
        {"server", [&](Widget_Config_Email &p) { type(p.m_server, "localhost"); }},
        {"user", [&](Widget_Config_Email &p) { type(p.m_user, "other"); }},
        // Another encryption than the saved one asks again as well: the
        // password was given for the road the saved settings take.
        {"encryption", [&](Widget_Config_Email &p) { p.m_encryption->setCurrentIndex(1); }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        Widget_Config_Email page;
        page.show();
        QApplication::setActiveWindow(&page);
        c.apply(page);
        QTest::mouseClick(page.m_test, Qt::LeftButton);
        EXPECT_FALSE(page.testRunning());
        EXPECT_EQ(page.testClient(), nullptr);
        EXPECT_EQ(page.m_result->text(), "t3447");
        EXPECT_TRUE(page.m_password->hasFocus());
    }
    QTest::qWait(300);
    EXPECT_TRUE(stranger.messages().isEmpty());
    EXPECT_TRUE(yd::test::waitUntil([&] { return saved.messages().size() == 1; }));

    // Typed again, the password goes to the server it was typed for.
    Widget_Config_Email page;
    page.show();
    page.m_port->setValue(stranger.port);
    type(page.m_password, "S3cret!");
    QTest::mouseClick(page.m_test, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page.testRunning(); }, 30000));
    EXPECT_EQ(page.m_result->text(), "t2707");
    ASSERT_TRUE(yd::test::waitUntil([&] { return !stranger.messages().isEmpty(); }, 10000));
}

// Saving is the other road to another mailbox: the next alarm mail would
// carry the kept password to whatever server the form names. Save asks for
// the password again as the test mail does, and stores nothing meanwhile.
TEST_F(EmailPage, SavingAnotherMailboxNeedsThePasswordTypedAgain)
{
    SmtpServer saved, stranger;
    ASSERT_TRUE(saved.start());
    ASSERT_TRUE(stranger.start());
    {
        Widget_Config_Email page;
        flip(page.m_switch);
        type(page.m_server, "127.0.0.1");
        page.m_port->setValue(saved.port);
        type(page.m_user, "mailer");
        type(page.m_password, "S3cret!");
        type(page.m_sender, "nvr@example.org");
        type(page.m_receivers[0], "guard@example.org");
        ASSERT_TRUE(page.saveSettings());
    }
    startManager();
    const MailInfo before = YdEMailManager::instance()->mailConfig();

    struct Change {
        const char *what;
        std::function<void(Widget_Config_Email &)> apply;
    };
    const Change changes[] = {
        {"port", [&](Widget_Config_Email &p) { p.m_port->setValue(stranger.port); }},
        {"server", [&](Widget_Config_Email &p) { type(p.m_server, "localhost"); }},
        {"user", [&](Widget_Config_Email &p) { type(p.m_user, "other"); }},
        {"encryption", [&](Widget_Config_Email &p) { p.m_encryption->setCurrentIndex(1); }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        {
            Widget_Config_Email page;
            page.show();
            QApplication::setActiveWindow(&page);
            c.apply(page);
            EXPECT_FALSE(page.saveSettings());
            EXPECT_EQ(page.m_result->text(), "t3447");
            EXPECT_TRUE(page.m_password->hasFocus());
        }
        // The Save button of the configuration page: no success, the mail
        // tab comes forward with the reason.
        {
            Widget_Config config;
            config.show();
            c.apply(*config.emailPage());
            QTest::mouseClick(config.saveButton(), Qt::LeftButton);
            EXPECT_NE(lastToast(), "t225");
            EXPECT_EQ(config.tabWidget()->currentWidget(), config.emailPage());
            EXPECT_EQ(config.emailPage()->m_result->text(), "t3447");
        }
        startManager();
        const MailInfo now = YdEMailManager::instance()->mailConfig();
        EXPECT_EQ(now.server, before.server);
        EXPECT_EQ(now.port, before.port);
        EXPECT_EQ(now.userName, before.userName);
        EXPECT_EQ(now.encryption, before.encryption);
        EXPECT_EQ(now.password, "S3cret!");
    }
    // The next alarm mail still goes to the saved mailbox only.
    YdEMailManager::instance()->addMail("alarm", "body", QString(), QByteArray());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !saved.messages().isEmpty(); }, 30000));
    EXPECT_TRUE(stranger.messages().isEmpty());

    // Typed again, the new mailbox is saved, and a test mail from the same
    // page to it needs no second typing.
    Widget_Config_Email page;
    page.show();
    page.m_port->setValue(stranger.port);
    type(page.m_password, "S3cret!");
    ASSERT_TRUE(page.saveSettings());
    QTest::mouseClick(page.m_test, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page.testRunning(); }, 30000));
    EXPECT_EQ(page.m_result->text(), "t2707");
    ASSERT_TRUE(yd::test::waitUntil([&] { return !stranger.messages().isEmpty(); }, 10000));
    startManager();
    EXPECT_EQ(YdEMailManager::instance()->mailConfig().port, stranger.port);
    EXPECT_EQ(YdEMailManager::instance()->mailConfig().password, "S3cret!");
}

TEST_F(EmailPage, TheConfigurationPageHasTheTabAndSavesIt)
{
    Widget_Config page;
    ASSERT_EQ(page.tabWidget()->count(), 4);
    EXPECT_EQ(page.tabWidget()->tabText(3), "t2695");
    page.tabWidget()->setCurrentIndex(3);
    page.show();
    flip(page.emailPage()->m_switch);
    type(page.emailPage()->m_server, "smtp.example.net");
    screenshot(&page, "config_email");
    QTest::mouseClick(page.saveButton(), Qt::LeftButton);
    EXPECT_EQ(lastToast(), "t225");
    startManager();
    EXPECT_EQ(YdEMailManager::instance()->mailConfig().server, "smtp.example.net");
}

} // namespace
