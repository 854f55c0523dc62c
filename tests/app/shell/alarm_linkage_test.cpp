// The alarm list's linkage actions through the program's own hooks: the
// e-mail through the program's mail manager to a real SMTP server, and the
// sound file chosen for an alarm's kind.
#include "alarm_tablemodel.h"
#include "mailsettingsstore.h"
#include "model_servicelocator.h"
#include "model_settings.h"
#include "shell_fixture.h"
#include "smtp_server_process.h"
#include "test_support.h"
#include "ydemailmanager.h"
#include "ydsmtpclient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSettings>
#include <gtest/gtest.h>

#include <memory>

namespace {

class AlarmLinkage : public ShellDatabaseTest {
protected:
    void TearDown() override
    {
        Model_ServiceLocator::installDeviceModels(nullptr);
        ShellDatabaseTest::TearDown();
    }
};

// The alarm list's e-mail linkage goes through the program's mail manager:
// the mail reaches a real SMTP server with the list's subject and a row's
// body.
TEST_F(AlarmLinkage, TheAlarmListsMailReachesTheSmtpServerThroughTheProgramsManager)
{
    yd::test::SmtpServer server;
    ASSERT_TRUE(server.start(QStringLiteral("plain")));
    class ServerStore : public MailSettingsStore {
    public:
        explicit ServerStore(quint16 port) : port(port) {}
        void load(std::function<void(bool, MailInfo)> done) override
        {
            MailInfo m;
            m.enabled = true;
            m.encryption = YdSmtpClient::TcpConnection;
            m.port = port;
            m.server = QStringLiteral("127.0.0.1");
            m.userName = QStringLiteral("mailer");
            m.password = QStringLiteral("S3cret!");
            m.sender = QStringLiteral("vms@example.test");
            m.receivers = QStringList{QStringLiteral("guard@example.test")};
            done(true, m);
        }
        bool save(const MailInfo &) override { return true; }
        quint16 port;
    };
    const quint16 port = server.port;
    YdEMailManager::setStoreFactory([port] { return new ServerStore(port); });
    YdEMailManager::setEnabled(false);
    {
        Model_ServiceLocator locator;
        locator.createCoreServices();
        locator.createModels();
        alarm_tablemodel *list = alarm_tablemodel::instance();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(bool(list->hooks().sendMail));
        ASSERT_NE(YdEMailManager::instance(), nullptr);
        // The settings are read, and the client made from them.
        ASSERT_TRUE(yd::test::waitUntil([] { return YdEMailManager::instance()->currentClient() != nullptr; }));
        ASSERT_TRUE(YdEMailManager::instance()->isSwitchOn());
        const QString subject = QStringLiteral("Alarm 4711");
        const QString body = QStringLiteral("Kind: motion \r\nPlace: gate \r\n");
        EXPECT_TRUE(list->hooks().sendMail(subject, body));
        ASSERT_TRUE(yd::test::waitUntil([&] { return !server.messages().isEmpty(); }, 20000));
        const QJsonObject mail = server.messages().first();
        EXPECT_EQ(mail.value("auth").toString(), QStringLiteral("mailer"));
        EXPECT_EQ(mail.value("to").toArray(), QJsonArray{QStringLiteral("guard@example.test")});
        const QString data = mail.value("data").toString();
        EXPECT_TRUE(data.contains(subject)) << data.toStdString();
        // The text part goes base64-encoded.
        EXPECT_TRUE(data.contains(QString::fromLatin1(body.toUtf8().toBase64()))) << data.toStdString();
    }
    YdEMailManager::setEnabled(false);
    YdEMailManager::setStoreFactory(nullptr);
}

// The alarm sound of a kind plays the file set under the kind's key, and the
// program's own alarm sound without one.
TEST_F(AlarmLinkage, TheAlarmSoundPlaysTheFileSetForItsKind)
{
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    alarm_tablemodel *list = alarm_tablemodel::instance();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(bool(list->hooks().makeSound));
    QSettings *settings = Model_Settings::qsettings();
    ASSERT_NE(settings, nullptr);
    const QString motionKey = alarm_tablemodel::soundSettingKey(0);
    const QString inputKey = alarm_tablemodel::soundSettingKey(1);
    ASSERT_NE(motionKey, inputKey);
    const QString chosen = dir.file(QStringLiteral("siren.wav"));
    settings->setValue(motionKey, chosen);
    settings->remove(inputKey);
    const std::unique_ptr<AlarmSound> motion = list->hooks().makeSound(motionKey);
    const std::unique_ptr<AlarmSound> input = list->hooks().makeSound(inputKey);
    ASSERT_TRUE(motion && input);
    EXPECT_EQ(motion->file(), chosen);
    EXPECT_EQ(input->file(), QCoreApplication::applicationDirPath() + QStringLiteral("/Alarm.WAV"));
    settings->remove(motionKey);
}

} // namespace
