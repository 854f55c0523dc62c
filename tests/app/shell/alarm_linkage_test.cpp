// The alarm list's linkage actions through the program's own hooks: the
// e-mail through the program's mail manager to a real SMTP server, and the
// sound file chosen for an alarm's kind.
#include "alarm_tablemodel.h"
#include "ydchannelalarmconfig.h"
#include "deviceiteminfo.h"
#include "devicerecordenv.h"
#include "program_alarms.h"
#include "mailsettingsstore.h"
#include "model_servicelocator.h"
#include "model_settings.h"
#include "shell_fixture.h"
#include "loopback_mail_store.h"
#include "null_sink_server.h"
#include "smtp_server_process.h"
#include "test_support.h"
#include "tone_wave.h"
#include "widget_config_file.h"
#include "ydemailmanager.h"
#include "ydsmtpclient.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QJsonArray>
#include <QSet>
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
    const quint16 port = server.port;
    YdEMailManager::setStoreFactory([port] { return new yd::test::LoopbackMailStore(port); });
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

// The program's alarm sound plays out of the sound server: the tone of the
// file set for the kind reaches the null sink, read back from its monitor.
TEST_F(AlarmLinkage, TheAlarmSoundReachesTheSoundServersSink)
{
    yd::test::NullSinkServer server;
    if (!server.start())
        GTEST_SKIP() << "no PulseAudio server could be started here";
    // Before the program's first sound: the sound output connects once.
    qputenv("PULSE_SERVER", server.address().toUtf8());
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    alarm_tablemodel *list = alarm_tablemodel::instance();
    ASSERT_NE(list, nullptr);
    const QString key = alarm_tablemodel::soundSettingKey(0);
    const QString tone = dir.file(QStringLiteral("tone.wav"));
    // One second of a 880 Hz tone at half scale.
    ASSERT_TRUE(yd::test::writeToneWave(tone, 44100, 1000, 880.0, 16383));
    Model_Settings::qsettings()->setValue(key, tone);

    yd::test::SinkMonitor monitor;
    ASSERT_TRUE(monitor.start(server));
    const auto loudest = [&] { return monitor.loudest(); };
    // Silence before the sound plays.
    yd::test::waitUntil([] { return false; }, 500);
    EXPECT_LT(loudest(), 200);
    monitor.clear();

    std::unique_ptr<AlarmSound> sound = list->hooks().makeSound(key);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->file(), tone);
    sound->play();
    EXPECT_TRUE(yd::test::waitUntil([&] { return loudest() > 8000; }, 10000)) << "peak " << loudest();
    EXPECT_TRUE(yd::test::waitUntil([&] { return sound->isFinished(); }, 10000));
    sound.reset();
    // A sound taken back while it plays (its alarm ended) falls silent; it
    // leaves nothing of Qt's sound output behind (the leak checker's run).
    for (int i = 0; i < 4; ++i) {
        sound = list->hooks().makeSound(key);
        ASSERT_TRUE(sound);
        sound->play();
        monitor.clear();
        ASSERT_TRUE(yd::test::waitUntil([&] { return loudest() > 8000; }, 10000)) << "peak " << loudest();
        sound.reset();
        // Each look starts pactl: asked every 50 ms, not at every turn.
        EXPECT_TRUE(yd::test::waitUntilAsking([&] { return server.playingStreams().isEmpty(); }, 50, 10000))
            << server.playingStreams().join(' ').toStdString();
    }
    Model_Settings::qsettings()->remove(key);
    qunsetenv("PULSE_SERVER");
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

// The file the operator chose on the configuration page's row of an alarm
// kind is the file the alarm list plays for an alarm of that kind.
TEST_F(AlarmLinkage, EachAlarmKindPlaysTheFileOfItsRowOnTheConfigurationPage)
{
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    alarm_tablemodel *list = alarm_tablemodel::instance();
    ASSERT_NE(list, nullptr);
    // Alarm kind, and the text of the row that names it on the page.
    const QList<QPair<int, int>> cases{
        {0, 823},   {1, 821},   {2, 822},   {5, 183},   {6, 119},   {7, 247},   {8, 187},
        {9, 2654},  {10, 176},  {11, 83},   {12, 33},   {14, 254},  {16, 1314}, {17, 1720},
        {18, 2026}, {19, 2022}, {20, 2023}, {21, 2024}, {22, 2025}, {23, 2027}, {42, 230},
        {43, 2630}, {44, 2631}, {45, 2632}, {46, 2675}, {47, 2678},
        // A kind without a row of its own sounds like motion.
        {3, 823},   {99, 823},
    };
    Widget_Config_File page;
    QSettings *settings = Model_Settings::qsettings();
    QSet<QString> rowsUsed;
    for (const auto &c : cases) {
        const Widget_Config_File::SoundRow *row = nullptr;
        for (const auto &r : page.soundRows())
            if (r.text == c.second)
                row = &r;
        ASSERT_NE(row, nullptr) << c.first;
        rowsUsed.insert(row->kind);
        const QString chosen = dir.file(row->kind + QStringLiteral(".wav"));
        // What the page's save writes for the row.
        settings->setValue(Model_Settings::instance()->soundEntry(row->kind)->key, chosen);
        const std::unique_ptr<AlarmSound> sound = list->hooks().makeSound(alarm_tablemodel::soundSettingKey(c.first));
        ASSERT_TRUE(sound) << c.first;
        EXPECT_EQ(sound->file(), chosen) << "alarm kind " << c.first;
    }
    // Every row of the page is some alarm kind's sound.
    EXPECT_EQ(rowsUsed.size(), page.soundRows().size());
    for (const auto &r : page.soundRows())
        settings->remove(Model_Settings::instance()->soundEntry(r.kind)->key);
}

} // namespace

namespace {

// The maps hear of an alarm of a camera channel that sits on a map and that
// its device reports; a channel off the maps, or one its device does not
// report, is not announced.
TEST_F(AlarmLinkage, AlarmsOfAChannelPlacedOnAMapAreAnnouncedToTheMaps)
{
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    alarm_tablemodel *list = alarm_tablemodel::instance();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(bool(list->hooks().onMap));
    struct Case {
        const char *name;
        quint8 mapMark, online;
        bool announced;
    };
    const Case cases[] = {
        {"on a map, reported", 1, 1, true},
        {"on a map, not reported", 1, 0, false},
        {"off the maps", 0, 1, false},
    };
    for (const Case &c : cases) {
        ydChannelData channel;
        channel.mapMark = c.mapMark;
        channel.online = c.online;
        EXPECT_EQ(list->hooks().onMap(&channel), c.announced) << c.name;
    }
}

// The program's record environment is what a device's logout calls: the
// alarm sessions of that device's channels end there, before the device
// object goes.
TEST_F(AlarmLinkage, ADevicesLogoutReleasesItsChannelsAlarmSessions)
{
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    alarm_tablemodel *list = alarm_tablemodel::instance();
    ASSERT_NE(list, nullptr);
    DeviceIteminfo device(false);
    device.m_id = 41;
    ydChannelData channel;
    channel.row.ID = 900;
    channel.row.DeviceID = 41;
    YdChannelAlarmConfig config(900, true);
    config.fillDefaults();
    AlarmListHooks &h = list->hooks();
    // The list outlives the test: the program's hooks go back at its end.
    struct Restore {
        AlarmListHooks &hooks;
        AlarmListHooks saved;
        ~Restore() { hooks = saved; }
    } restore{h, h};
    h.channelsForAlarm = [&](DeviceIteminfo *, int) { return QList<ydChannelData *>{&channel}; };
    h.linkageOf = [&](ydChannelData *) { return &config; };
    h.isArmedNow = [](const YdChannelAlarmConfig *, int) { return false; };
    QStringList released;
    h.removePopupChannel = [&](ydChannelData *c) { released << QString::number(c->id()); };
    AlarmCacheEntry e;
    e.kind = 0;
    e.channel = 0;
    e.state = 1;
    e.time = QDateTime::currentDateTime();
    list->addAlarm(&device, e);
    ASSERT_TRUE(list->hasSession(&channel));
    yd::shell::programRecordEnv()->alarmListRemoveDevice(&device, false);
    EXPECT_FALSE(list->hasSession(&channel));
    EXPECT_EQ(released, QStringList{"900"});
    list->clearAll();
}

} // namespace
