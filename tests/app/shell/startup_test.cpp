// The program's real start-up on a profile of its own, driven through its
// dialogs by vmsclient_driver (the same start-up as vmsclient, with an
// operator's clicks and key presses).

#include "databasebundle.h"
#include "date_text.h"
#include "dbkey.h"
#include "devsim_process.h"
#include "language_text.h"
#include "page_table.h"
#include "shell_fixture.h"
#include "sqlcipherdriver.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTime>
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

class Profile {
public:
    Profile()
    {
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString runtime() const { return m_dir.file("runtime"); }
    // The settings folder is named after the program file.
    QString databaseFolder() const { return m_dir.file("config/trelmark/vmsclient_driver"); }

    QProcessEnvironment environment(const QString &scenario) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.file("home"));
        env.insert("XDG_CONFIG_HOME", m_dir.file("config"));
        env.insert("XDG_RUNTIME_DIR", runtime());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZEZ_DRIVE", scenario);
        env.insert("ZEZ_SCREENSHOTS", yd::test::sourceDir() + "/build/screenshots");
        return env;
    }
    void start(QProcess &p, const QString &scenario, const QStringList &extraEnv = {}) const
    {
        QProcessEnvironment env = environment(scenario);
        for (const QString &kv : extraEnv)
            env.insert(kv.section('=', 0, 0), kv.section('=', 1));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(yd::test::binDir() + "/vmsclient_driver", QStringList());
    }
    struct Run {
        int exitCode = -1;
        QStringList lines;
        QString errors;
    };
    Run run(const QString &scenario, const QStringList &extraEnv = {}) const
    {
        QProcess p;
        start(p, scenario, extraEnv);
        Run r;
        // A guard against a hang: the page walk opens every page of the
        // program and its dialogs, which takes a loaded machine minutes.
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        r.errors = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Takes over the settings, keys and databases of `other` (a profile
    // whose first start made the administrator).
    void copyFrom(const Profile &other) const { copyTree(other.m_dir.file("config"), m_dir.file("config")); }

private:
    static void copyTree(const QString &from, const QString &to)
    {
        QDir().mkpath(to);
        const QDir src(from);
        for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (fi.isDir())
                copyTree(fi.filePath(), to + "/" + fi.fileName());
            else
                QFile::copy(fi.filePath(), to + "/" + fi.fileName());
        }
    }
    yd::test::TempDir m_dir;
};

// A profile after its first start, made once for the tests that need an
// administrator; each test works on its own copy.
class StartedProfile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prepared = new Profile;
        firstRun = prepared->run("first");
    }
    static void TearDownTestSuite()
    {
        delete prepared;
        prepared = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(firstRun.exitCode, 0) << firstRun.errors.toStdString();
        profile.copyFrom(*prepared);
    }
    static Profile *prepared;
    static Profile::Run firstRun;
    Profile profile;
};
Profile *StartedProfile::prepared = nullptr;
Profile::Run StartedProfile::firstRun;

} // namespace

namespace {

QStringList starting(const QStringList &lines, const QString &prefix)
{
    QStringList out;
    for (const QString &l : lines)
        if (l.startsWith(prefix))
            out << l;
    return out;
}

TEST(ProgramStartup, FirstStartSecondStartWrongPasswordAndQuit)
{
    Profile profile;
    Profile::Run first = profile.run("first");
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    EXPECT_EQ(starting(first.lines, "SHOWN"), (QStringList{"SHOWN first-admin Create Administrator", "SHOWN question"}));
    // The home page, and the live view opened once the device list was in.
    EXPECT_EQ(starting(first.lines, "MAINWINDOW"), QStringList{"MAINWINDOW tabs 2 home 1"});
    EXPECT_TRUE(first.lines.contains("EXIT 0"));
    const QString base = profile.databaseFolder() + "/base.db";
    ASSERT_TRUE(QFileInfo::exists(base));
    EXPECT_GT(QFileInfo(base).size(), 0);

    // Every later start: the login window, which refuses a wrong password
    // with its text and takes the right one.
    Profile::Run second = profile.run("login");
    ASSERT_EQ(second.exitCode, 0) << second.errors.toStdString();
    EXPECT_EQ(starting(second.lines, "SHOWN"), (QStringList{"SHOWN login", "SHOWN question"}));
    EXPECT_EQ(starting(second.lines, "TIP"), QStringList{"TIP Incorrect password."});
    EXPECT_EQ(starting(second.lines, "WHILE LOGIN"), QStringList{"WHILE LOGIN nothing else shown"});
    EXPECT_EQ(starting(second.lines, "MAINWINDOW"), QStringList{"MAINWINDOW tabs 2 home 1"});
    // Quitting left the main database where it was, and nothing beside it.
    EXPECT_TRUE(QFileInfo::exists(base));
    EXPECT_FALSE(QFileInfo::exists(profile.databaseFolder() + "/newbase.db"));
    EXPECT_FALSE(QFileInfo::exists(profile.databaseFolder() + "/oldbase.db"));
}

TEST_F(StartedProfile, EveryPageOpensFromThePageTable)
{
    Profile::Run r = profile.run("pages");
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    const QStringList pages = starting(r.lines, "PAGE");
    // Every index but 20 (its own window); 14 only has a name, so the
    // page that was current stays.
    ASSERT_EQ(pages.size(), 22);
    EXPECT_TRUE(pages.contains("PAGE 9 Account_Management Widget_Account_Table built"));
    EXPECT_TRUE(pages.contains("PAGE 6 Device_Management YdEquipmentmanagement built"));
    EXPECT_TRUE(pages.contains("PAGE 0 Mainview YdPreview built"));
    // The device-management page carries the LAN search page in its tab.
    EXPECT_EQ(starting(r.lines, "LANSEARCH"), QStringList{"LANSEARCH Widget_Device_Online"});
    // The standard build's settings do not offer the device health page.
    EXPECT_EQ(starting(r.lines, "HEALTH"), QStringList{"HEALTH -"});
    EXPECT_TRUE(pages.contains("PAGE 3 Local_Log YdLogPage built"));
    EXPECT_TRUE(pages.contains("PAGE 11 System_Config Widget_Config built"));
    // Local recording opens behind the record path dialog, which the run saves.
    EXPECT_TRUE(pages.contains("PAGE 10 Local_Record ydLocalRecordSchedule built"));
    EXPECT_TRUE(pages.contains("PAGE 13 Emap_Config YdEmapPage built"));
    EXPECT_TRUE(pages.contains("PAGE 14 Emap_Config YdEmapPage unbuilt")) << "14 opens nothing";
    EXPECT_TRUE(pages.contains("PAGE 22 Emap_View YdEmapMonitorPage built"));
    EXPECT_TRUE(pages.contains("PAGE 5 Face_ID YdFaceID built"));
    EXPECT_TRUE(pages.contains("PAGE 15 AI_Search ydFaceSearch built"));
    // The home page plus 21 pages, each once.
    EXPECT_EQ(starting(r.lines, "TABS"), QStringList{"TABS 22"});
}

// A customer build whose settings offer the health page gets it as a tab of
// the device-management page, opened by a click.
TEST_F(StartedProfile, TheHealthPageIsATabWhereTheSettingsOfferIt)
{
    const struct {
        QStringList env;
        const char *health;
    } cases[] = {
        {{}, "HEALTH - -"},
        {{"ZEZ_HEALTH_PAGE=1"}, "HEALTH Widget_Device_Health shown"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.health);
        Profile::Run r = profile.run("device-page", c.env);
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        EXPECT_EQ(starting(r.lines, "HEALTH"), QStringList{c.health});
    }
}

TEST_F(StartedProfile, APageDraggedIntoASecondWindowIsThereAtTheNextStart)
{
    EXPECT_EQ(starting(firstRun.lines, "WINDOWS"), QStringList{"WINDOWS 0"});
    Profile::Run dragged = profile.run("two-windows");
    ASSERT_EQ(dragged.exitCode, 0) << dragged.errors.toStdString();
    EXPECT_EQ(starting(dragged.lines, "SECONDARY"), QStringList{"SECONDARY Mainview"});
    Profile::Run again = profile.run("login");
    ASSERT_EQ(again.exitCode, 0) << again.errors.toStdString();
    EXPECT_EQ(starting(again.lines, "WINDOWS"), QStringList{"WINDOWS 1"});
    EXPECT_EQ(starting(again.lines, "SECONDARY"), QStringList{"SECONDARY Mainview"});
    // The main window kept its home page and lost the live view; the one
    // brought back in the second window is the live view of this start.
    EXPECT_EQ(starting(again.lines, "MAINWINDOW"), QStringList{"MAINWINDOW tabs 1 home 1"});
}

TEST_F(StartedProfile, ClosingWhileLoadingEndsTheProgram)
{
    Profile::Run r = profile.run("close-early");
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_TRUE(r.lines.contains("EXIT 0"));
    EXPECT_FALSE(r.errors.contains("main window shown"));
    EXPECT_TRUE(r.errors.contains("closing: every worker stopped"));
}

// Models that never report the end of their first load: the program gives
// up after its longest wait with its notice, ends with -1 without showing
// the main window, and leaves the databases whole for the next start.
TEST_F(StartedProfile, ModelsThatNeverFinishLoadingEndTheProgramWithMinusOne)
{
    Profile::Run r = profile.run("never-loads");
    EXPECT_EQ(r.exitCode, 255) << r.errors.toStdString();
    EXPECT_TRUE(r.lines.contains("EXIT -1")) << r.lines.join('|').toStdString();
    useProgramTexts();
    EXPECT_EQ(starting(r.lines, "NOTICE"), QStringList{"NOTICE " + languageText(1036)});
    EXPECT_TRUE(starting(r.lines, "MAINWINDOW").isEmpty());
    EXPECT_FALSE(r.errors.contains("main window shown"));
    Profile::Run again = profile.run("login");
    ASSERT_EQ(again.exitCode, 0) << again.errors.toStdString();
    EXPECT_EQ(starting(again.lines, "MAINWINDOW"), QStringList{"MAINWINDOW tabs 2 home 1"});
}

// A restart asked for after a database restore: the program ends, swaps in
// the restored database, keeps the previous one as oldbase.db, and starts
// itself again on the restored one.
TEST_F(StartedProfile, RestartSwapsInTheRestoredDatabase)
{
    const QString folder = profile.databaseFolder();
    ASSERT_TRUE(QFile::copy(folder + "/base.db", folder + "/newbase.db"));
    QFile restored(folder + "/newbase.db");
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    const QByteArray restoredBytes = restored.readAll();
    restored.close();

    Profile::Run r = profile.run("restart");
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    // The copy started again comes up (it shows the login window, then ends).
    const QString marker = profile.runtime() + "/restarted";
    auto markerText = [&] {
        QFile f(marker);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_TRUE(yd::test::waitUntil([&] { return markerText().contains("RESTARTED"); }, 30000));
    // ... and ends: its single-instance server goes with it.
    EXPECT_TRUE(yd::test::waitUntil([&] { return !QFileInfo::exists(profile.runtime() + "/vmsclient_driver"); },
                                    30000));
    EXPECT_FALSE(QFileInfo::exists(folder + "/newbase.db"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/oldbase.db"));
    QFile base(folder + "/base.db");
    ASSERT_TRUE(base.open(QIODevice::ReadOnly));
    EXPECT_EQ(base.readAll(), restoredBytes);
}

// A bundle's import only stages its parts; the next start puts them in
// place before it opens a database.
TEST_F(StartedProfile, ImportedBundleIsPutInPlaceAtTheNextStart)
{
    const QString folder = profile.databaseFolder();
    QString err;
    const QByteArray key = yddb::loadOrCreateDatabaseKey(folder + "/database.key", &err);
    ASSERT_FALSE(key.isEmpty()) << err.toStdString();
    QDir().mkpath(folder + "/E-Map");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(folder + "/E-Map/floor.png"));
    const QString out = profile.runtime() + "/bundle";
    QDir().mkpath(out);
    const QString bundle = dbbundle::exportBundle(folder, out, "24680", 7, key);
    ASSERT_FALSE(bundle.isEmpty());
    QFile floor(folder + "/E-Map/floor.png");
    ASSERT_TRUE(floor.open(QIODevice::ReadOnly));
    const QByteArray floorBytes = floor.readAll();
    floor.close();
    ASSERT_TRUE(QFile::remove(folder + "/E-Map/floor.png"));
    ASSERT_EQ(dbbundle::importBundle(bundle, "24680", folder, key, &err), dbbundle::ImportResult::Staged)
        << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/E-Map/floor.png")) << "nothing is replaced while the program runs";

    Profile::Run r = profile.run("login");
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/import.pending"));
    ASSERT_TRUE(floor.open(QIODevice::ReadOnly));
    EXPECT_EQ(floor.readAll(), floorBytes);
    EXPECT_TRUE(SqlCipherDriver::checkEncryptedFile(folder + "/base.db", key, &err)) << err.toStdString();
}

struct Recorder {
    const char *name;
    int channels;
    // Named fields of the device information the recorder reports over its
    // defaults (which give the account the program logs in with, the
    // device's administrator, every right on every channel).
    QJsonObject deviceInfo = {};
};

// Simulated recorders, one per entry, written into the profile's device
// list by the program's own device table (as the demo site is).
void listRecorders(const Profile &profile, std::initializer_list<Recorder> recorders,
                   std::vector<std::unique_ptr<yd::test::DevSimProcess>> &sims)
{
    QStringList args{"--folder", profile.databaseFolder(), "--templates", yd::test::binDir() + "/sqldatabase"};
    for (const Recorder &r : recorders) {
        sims.push_back(std::make_unique<yd::test::DevSimProcess>());
        QJsonObject config{{"kind", "nvr"}, {"channels", r.channels}};
        if (!r.deviceInfo.isEmpty())
            config["device_info"] = r.deviceInfo;
        const quint16 port = sims.back()->startFace("sdk", config);
        ASSERT_NE(port, 0);
        args << "--sdk" << QString("%1:127.0.0.1:%2:%3").arg(r.name).arg(port).arg(r.channels);
    }
    QProcess site;
    site.start(yd::test::binDir() + "/zez_demo_site", args);
    ASSERT_TRUE(site.waitForFinished(30000));
    ASSERT_EQ(site.exitCode(), 0) << site.readAllStandardError().constData();
}

// A bundle made on one installation restores on another, whose keys are
// its own: the restored devices log in with the passwords they were stored
// with, so the stored-password key came with the data.
TEST_F(StartedProfile, ABundleRestoredOnAnotherInstallationKeepsTheDevicePasswords)
{
    std::vector<std::unique_ptr<yd::test::DevSimProcess>> sims;
    listRecorders(profile, {{"Moved recorder", 4}}, sims);
    if (HasFatalFailure())
        return;
    const QString from = profile.databaseFolder();
    QString err;
    const QByteArray fromKey = yddb::loadOrCreateDatabaseKey(from + "/database.key", &err);
    ASSERT_FALSE(fromKey.isEmpty()) << err.toStdString();
    const QString out = profile.runtime() + "/bundle";
    QDir().mkpath(out);
    const QString bundle = dbbundle::exportBundle(from, out, "13579", 7, fromKey);
    ASSERT_FALSE(bundle.isEmpty());

    // Another installation: a first start of its own makes its own keys.
    Profile other;
    ASSERT_EQ(other.run("first").exitCode, 0);
    const QString to = other.databaseFolder();
    auto fileOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    ASSERT_NE(fileOf(to + "/password.key"), fileOf(from + "/password.key"));
    const QByteArray toKey = yddb::loadOrCreateDatabaseKey(to + "/database.key", &err);
    ASSERT_FALSE(toKey.isEmpty()) << err.toStdString();
    ASSERT_EQ(dbbundle::importBundle(bundle, "13579", to, toKey, &err), dbbundle::ImportResult::Staged)
        << err.toStdString();

    Profile::Run r = other.run("devices");
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(starting(r.lines, "DEVICE "),
              QStringList{"DEVICE Moved recorder online 1 tree 1 channels 4 offline 0 maker Private"})
        << r.lines.join("|").toStdString();
    EXPECT_EQ(fileOf(to + "/password.key"), fileOf(from + "/password.key"));
}

// A device login after a wrong account password: the try built the
// account's main window and models while its password was checked, and the
// device login that follows ends as one without that try (no device list or
// tree of the account, no alarm e-mails, none of its alarm, map or speaker
// caches, the device's pages alone).
TEST_F(StartedProfile, ADeviceLoginAfterAWrongAccountPasswordEndsAsADeviceLoginAlone)
{
    yd::test::DevSimProcess device;
    ASSERT_TRUE(device.start({"sdk"}, QJsonObject{{"sdk", QJsonObject{{"password", "Secret123"}}}}))
        << device.error().toStdString();
    const QStringList env{QString("ZEZ_DEVICE_PORT=%1").arg(device.port("sdk")), "ZEZ_DEVICE_PASSWORD=Secret123"};
    const struct Case {
        const char *what;
        // The account session the profile had before ("" none): "two-windows"
        // leaves a live view in a second window, which the account's window
        // brings back.
        const char *before;
    } cases[] = {
        {"a started profile", ""},
        {"a live view saved in a second window", "two-windows"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Profile alone, tried;
        alone.copyFrom(*prepared);
        tried.copyFrom(*prepared);
        if (*c.before) {
            for (const Profile *p : {&alone, &tried})
                ASSERT_EQ(p->run(c.before).exitCode, 0);
        }
        const Profile::Run direct = alone.run("device-login", env);
        const Profile::Run afterWrong = tried.run("wrong-then-device-login", env);
        for (const Profile::Run *r : {&direct, &afterWrong}) {
            ASSERT_EQ(r->exitCode, 0) << r->errors.right(3000).toStdString();
            EXPECT_EQ(starting(r->lines, "DEVICEPAGE"), QStringList{"DEVICEPAGE 1"});
            EXPECT_EQ(starting(r->lines, "STATE mode"), QStringList{"STATE mode 1 device online 1"})
                << r->errors.right(3000).toStdString();
        }
        EXPECT_EQ(starting(afterWrong.lines, "TIP"), QStringList{"TIP Incorrect password."});
        // A device login has no account models at all.
        EXPECT_EQ(starting(direct.lines, "STATE device list"),
                  QStringList{"STATE device list 0 tree 0 tree view 0 shared tree 0"});
        EXPECT_EQ(starting(direct.lines, "STATE e-mail"), QStringList{"STATE e-mail enabled 0 manager 0"});
        EXPECT_EQ(starting(afterWrong.lines, "STATE").join('\n').toStdString(),
                  starting(direct.lines, "STATE").join('\n').toStdString());
        EXPECT_EQ(starting(afterWrong.lines, "MAINWINDOW"), starting(direct.lines, "MAINWINDOW"));
        EXPECT_EQ(starting(afterWrong.lines, "WINDOWS"), starting(direct.lines, "WINDOWS"));
    }
}

// Devices in the profile's device list, served by simulated recorders: at
// start-up the list and the tree load them, and every one logs in and comes
// online.
TEST_F(StartedProfile, ListedDevicesLoadIntoListAndTreeAndComeOnline)
{
    std::vector<std::unique_ptr<yd::test::DevSimProcess>> sims;
    listRecorders(profile, {{"Front recorder", 4}, {"Yard recorder", 8}}, sims);
    if (HasFatalFailure())
        return;

    Profile::Run r = profile.run("devices");
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(starting(r.lines, "DEVICES"), QStringList{"DEVICES 2 rows 2"}) << r.lines.join("|").toStdString();
    QStringList devices = starting(r.lines, "DEVICE ");
    devices.sort();
    // Each device online, its own group under the default group with one
    // item per channel, and no longer marked offline there; the list names
    // the maker's own protocol as their manufacturer.
    EXPECT_EQ(devices, (QStringList{"DEVICE Front recorder online 1 tree 1 channels 4 offline 0 maker Private",
                                    "DEVICE Yard recorder online 1 tree 1 channels 8 offline 0 maker Private"}))
        << devices.join(" | ").toStdString() << "\n" << r.lines.join("|").toStdString();
    EXPECT_TRUE(r.errors.contains("device models loaded: 2 devices, 12 channels"));
    // The simulators saw the logins (once each: the start-up logs in once).
    for (const auto &sim : sims)
        EXPECT_EQ(sim->command("sdk", "stats")["logins"].toInt(), 1);
    EXPECT_TRUE(r.lines.contains("EXIT 0"));
}

// A live view with channels open comes back at the next start with the same
// layout and the same channel in each cell, playing again.
TEST_F(StartedProfile, ALiveViewIsRestoredWithItsChannelsAtTheNextStart)
{
    std::vector<std::unique_ptr<yd::test::DevSimProcess>> sims;
    listRecorders(profile, {{"Gate recorder", 4}}, sims);
    if (HasFatalFailure())
        return;
    Profile::Run first = profile.run("live-open");
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    const QStringList opened = starting(first.lines, "LIVE ");
    ASSERT_EQ(opened.size(), 1) << first.errors.right(3000).toStdString();
    const QString cells = opened.first().section(" cells ", 1);
    const int count = cells.split(' ', Qt::SkipEmptyParts).size();
    EXPECT_EQ(count, 4) << opened.first().toStdString();
    EXPECT_TRUE(opened.first().contains(QString(" playing %1 ").arg(count))) << opened.first().toStdString();
    // The recorder's administrator, as the simulator has it by default, may
    // watch every channel: nothing is refused.
    EXPECT_EQ(starting(first.lines, "NOTICE"), QStringList()) << first.errors.right(3000).toStdString();

    Profile::Run again = profile.run("live-check", {QString("ZEZ_LIVE_CELLS=%1").arg(count)});
    ASSERT_EQ(again.exitCode, 0) << again.errors.toStdString();
    EXPECT_EQ(starting(again.lines, "LIVE "), opened) << again.errors.right(3000).toStdString();
}

// Each account keeps its own live view: the admin's wall survives a switch
// to another account and back, and the admin finds it at the next start
// after the other account closed the program (which had left the admin an
// empty wall of four).
TEST_F(StartedProfile, EachAccountFindsItsOwnLiveViewAfterASwitchAndAtItsNextLogin)
{
    std::vector<std::unique_ptr<yd::test::DevSimProcess>> sims;
    listRecorders(profile, {{"Gate recorder", 4}}, sims);
    if (HasFatalFailure())
        return;
    Profile::Run first = profile.run("live-open-switch");
    ASSERT_EQ(first.exitCode, 0) << first.lines.join("|").toStdString() << first.errors.right(3000).toStdString();
    const QStringList opened = starting(first.lines, "LIVE ");
    ASSERT_EQ(opened.size(), 1) << first.lines.join("|").toStdString();
    EXPECT_TRUE(opened.first().contains(" playing 4 ")) << opened.first().toStdString();
    EXPECT_EQ(starting(first.lines, "SWITCHED"), (QStringList{"SWITCHED guard", "SWITCHED admin", "SWITCHED guard"}))
        << first.lines.join("|").toStdString();
    // The arriving account left no live view: it finds none of the admin's.
    EXPECT_EQ(starting(first.lines, "GUARD"), QStringList{"GUARD none"});
    EXPECT_EQ(starting(first.lines, "BACK"), QStringList{"BACK " + opened.first().mid(5)});

    Profile::Run again = profile.run("live-check", {"ZEZ_LIVE_CELLS=4"});
    ASSERT_EQ(again.exitCode, 0) << again.errors.right(3000).toStdString();
    EXPECT_EQ(starting(again.lines, "LIVE "), opened) << again.errors.right(3000).toStdString();
}

// An ONVIF camera's settings button in the device list opens its parameter
// window, titled with the camera, and says nothing else.
TEST_F(StartedProfile, AnOnvifCamerasSettingsButtonOpensItsParameterWindow)
{
    yd::test::DevSimProcess camera;
    const quint16 port = camera.startFace("onvif", {});
    ASSERT_NE(port, 0);
    QProcess site;
    site.start(yd::test::binDir() + "/zez_demo_site",
               {"--folder", profile.databaseFolder(), "--templates", yd::test::binDir() + "/sqldatabase", "--onvif",
                QString("Gate camera:127.0.0.1:%1").arg(port)});
    ASSERT_TRUE(site.waitForFinished(30000));
    ASSERT_EQ(site.exitCode(), 0) << site.readAllStandardError().constData();

    Profile::Run r = profile.run("remote-settings", {"ZEZ_REMOTE_DEVICE=Gate camera"});
    ASSERT_EQ(r.exitCode, 0) << r.errors.right(3000).toStdString();
    const QStringList opened = starting(r.lines, "REMOTE ");
    ASSERT_EQ(opened.size(), 1) << r.lines.join("|").toStdString();
    // In the program's own frame, whose title bar names the camera and
    // closes it.
    const QString prefix = "REMOTE Gate camera Dialog_Base ydRemoteParameterSetting ";
    EXPECT_TRUE(opened.first().startsWith(prefix)) << opened.first().toStdString();
    EXPECT_TRUE(opened.first().mid(prefix.size()).contains("Gate camera")) << opened.first().toStdString();
    EXPECT_EQ(starting(r.lines, "TOAST"), QStringList());
    EXPECT_EQ(starting(r.lines, "REMOTECLOSED"), QStringList{"REMOTECLOSED yes"});
    EXPECT_EQ(starting(r.lines, "OFFLINE"), QStringList());
}

// The device's own rights for the account the program logs in with decide
// which channels open: a group opened from the tree opens the channels the
// account may watch and names the refusal of the others.
TEST_F(StartedProfile, ChannelsTheDeviceAccountMayNotWatchAreRefused)
{
    const struct {
        const char *what;
        QJsonObject rights;
        int opened;
    } cases[] = {
        {"no live view at all", {{"UserPreview", 0}}, 0},
        {"live view of the second channel only", {{"PreviewChannel", 2}}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Profile fresh;   // a device list of its own
        fresh.copyFrom(*prepared);
        std::vector<std::unique_ptr<yd::test::DevSimProcess>> sims;
        listRecorders(fresh, {{"Gate recorder", 4, c.rights}}, sims);
        if (HasFatalFailure())
            return;
        Profile::Run r = fresh.run("live-open");
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        EXPECT_EQ(starting(r.lines, "NOTICE"), QStringList{"NOTICE Some channels were not opened: No permission"})
            << r.lines.join("|").toStdString();
        const QStringList live = starting(r.lines, "LIVE ");
        ASSERT_EQ(live.size(), 1) << r.lines.join("|").toStdString();
        const int cells = live.first().section(" cells ", 1).split(' ', Qt::SkipEmptyParts).size();
        EXPECT_EQ(cells, c.opened) << live.first().toStdString();
        EXPECT_TRUE(live.first().contains(QString(" playing %1 ").arg(c.opened))) << live.first().toStdString();
    }
}

// The log page is the program's page 3: it finds the log-in of this start
// and the log-in and log-out of the first one (the log-out is written by
// the close sequence before the databases go).
TEST_F(StartedProfile, TheLogPageFindsTheLogInsAndLogOutsOfThisAndTheLastStart)
{
    // The page searches the current day, so both starts must fall in one:
    // the suite's first start may be from before midnight, and close to
    // midnight the test waits for the new day before starting twice itself.
    const int left = QTime::currentTime().secsTo(QTime(23, 59, 59)) + 1;
    if (left < 60)
        QThread::sleep(unsigned(left + 1));
    Profile own;
    ASSERT_EQ(own.run("first").exitCode, 0);
    Profile::Run r = own.run("logs");
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(starting(r.lines, "LOGPAGE"), QStringList{"LOGPAGE Local_Log"});
    const QString today = formatDate(QDate::currentDate(), "yyyy-MM-dd");
    int logins = 0, logouts = 0;
    for (const QString &row : starting(r.lines, "LOGROW ")) {
        const QStringList cells = row.mid(7).split(" | ");
        ASSERT_EQ(cells.size(), 5) << row.toStdString();
        // type, user, type text, time, description
        EXPECT_EQ(cells[1], "admin") << row.toStdString();
        EXPECT_FALSE(cells[2].isEmpty()) << row.toStdString();
        EXPECT_TRUE(cells[3].startsWith(today)) << row.toStdString();
        logins += cells[0] == "1";
        logouts += cells[0] == "2";
    }
    EXPECT_EQ(logins, 2) << r.lines.join('\n').toStdString();
    EXPECT_EQ(logouts, 1) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(yd::test::sourceDir() + "/build/screenshots/log_page_program.png"));
}

// A live face alarm still waiting for the AI hub's log tick when the program
// closes is written by the close sequence, while the alarm database is open:
// the next start finds its row.
TEST_F(StartedProfile, AFaceAlarmQueuedAtCloseIsInTheAlarmLogOfTheNextStart)
{
    Profile::Run closing = profile.run("face-close");
    ASSERT_EQ(closing.exitCode, 0) << closing.errors.toStdString();
    EXPECT_EQ(starting(closing.lines, "FACEQUEUED"), QStringList{"FACEQUEUED 1 rows 1"});
    Profile::Run next = profile.run("face-log");
    ASSERT_EQ(next.exitCode, 0) << next.errors.toStdString();
    EXPECT_EQ(starting(next.lines, "FACELOG"), (QStringList{"FACELOG 59 9003", "FACELOG END"}));
}

// The configuration page is the program's page 11 with its four tabs (the
// e-mail feature is on after an account log-in); what it saves is what the
// next start shows.
TEST_F(StartedProfile, TheConfigurationPageSavesAndTheNextStartShowsIt)
{
    Profile::Run first = profile.run("config");
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    EXPECT_EQ(starting(first.lines, "CONFIG"), QStringList{"CONFIG tabs 4 keep 0"});
    EXPECT_EQ(starting(first.lines, "TOAST"), QStringList{"TOAST Saved successfully."});
    Profile::Run second = profile.run("config");
    ASSERT_EQ(second.exitCode, 0) << second.errors.toStdString();
    EXPECT_EQ(starting(second.lines, "CONFIG"), QStringList{"CONFIG tabs 4 keep 1"});
}

// The device web window lives in a module that the program opens only when
// the first web window is asked for: the start leaves it out, the window
// opens from it with the page in it.
TEST(ProgramStartup, TheWebWindowsModuleOpensWithTheFirstWebWindow)
{
    Profile profile;
    Profile::Run first = profile.run("web-window");
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    EXPECT_EQ(starting(first.lines, "WEBMODULE").join(" | ").toStdString(), "WEBMODULE at start not loaded");
    EXPECT_EQ(starting(first.lines, "WEBWINDOW").join(" | ").toStdString(), "WEBWINDOW ydWebPage, module loaded")
        << first.errors.toStdString();
}

TEST(ProgramStartup, CancellingTheFirstAdministratorEndsWithZero)
{
    Profile profile;
    Profile::Run r = profile.run("cancel");
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(starting(r.lines, "SHOWN"), QStringList{"SHOWN first-admin Create Administrator"});
    EXPECT_TRUE(starting(r.lines, "MAINWINDOW").isEmpty());
}

// Chromium's zygote refuses to start as root without "--no-sandbox" and the
// process aborts at the first web window: the start-up adds it, once, before
// anything can start the engine, and says so on the log.
TEST(ProgramStartup, AsRootTheWebEngineStartsWithoutItsSandboxAndNoSwitchTwice)
{
    const bool root = ::geteuid() == 0;
    const struct {
        const char *given;      // QTWEBENGINE_CHROMIUM_FLAGS before the start, nullptr for unset
        const char *asRoot;     // what the engine starts with as root
        const char *asOther;    // and as another user
    } cases[] = {
        {nullptr, "--disable-gpu --no-sandbox", "--disable-gpu"},
        {"--no-sandbox --disable-gpu", "--no-sandbox --disable-gpu", "--no-sandbox --disable-gpu"},
        {" --disable-gpu  --lang=de ", "--disable-gpu --lang=de --no-sandbox", "--disable-gpu --lang=de"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(unset)");
        Profile profile;
        QStringList env;
        if (c.given)
            env << QString("QTWEBENGINE_CHROMIUM_FLAGS=%1").arg(c.given);
        // A sandbox switch from the test runner's own environment stays out.
        Profile::Run r = profile.run("cancel", env.isEmpty() ? QStringList{"QTWEBENGINE_CHROMIUM_FLAGS="} : env);
        EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
        EXPECT_EQ(starting(r.lines, "WEBFLAGS").join(" | ").toStdString(),
                  std::string("WEBFLAGS ") + (root ? c.asRoot : c.asOther));
        EXPECT_EQ(r.errors.contains("running as root: the web engine starts without its sandbox (--no-sandbox)"),
                  root);
    }
}

TEST_F(StartedProfile, ASecondCopyEndsAtOnceAndRaisesTheFirst)
{
    QProcess first;
    profile.start(first, "serve");
    ASSERT_TRUE(yd::test::waitUntil([&] { return first.canReadLine() || first.state() == QProcess::NotRunning; },
                                    30000));
    QByteArray out;
    ASSERT_TRUE(yd::test::waitUntil([&] {
        out += first.readAll();
        return out.contains("READY") || first.state() == QProcess::NotRunning;
    }, 30000)) << out.constData();
    ASSERT_TRUE(out.contains("READY")) << out.constData() << first.readAllStandardError().constData();

    Profile::Run second = profile.run("login");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(starting(second.lines, "SHOWN").isEmpty()) << second.lines.join('|').toStdString();
    EXPECT_TRUE(starting(second.lines, "MAINWINDOW").isEmpty());

    ASSERT_TRUE(first.waitForFinished(30000));
    out += first.readAll();
    EXPECT_TRUE(out.contains("RAISED")) << out.constData();
    EXPECT_EQ(first.exitCode(), 0);
}

} // namespace

namespace {

// The whole program as a new operator meets it: the first-administrator
// dialog, the home page, every page of the page table with its tabs and the
// context menus of its lists, the exit confirmation, and at the next start
// the login window. Every visible control shows a text or a picture; each
// window is photographed into <build>/screenshots/pages.
TEST(PageWalk, EveryVisibleControlShowsItsMeaning)
{
    Profile profile;
    const QString folder = QDir(yd::test::binDir() + "/../screenshots").absolutePath();
    QDir(folder + "/pages").removeRecursively();   // no picture of an earlier walk stays
    const QStringList shots{"ZEZ_SCREENSHOTS=" + folder};
    Profile::Run first = profile.run("walk", shots);
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    // The next start with a recorder in the device list: lists, trees and
    // their menus have something to show.
    std::vector<std::unique_ptr<yd::test::DevSimProcess>> sims;
    listRecorders(profile, {{"Gate recorder", 4}}, sims);
    if (HasFatalFailure())
        return;
    Profile::Run second = profile.run("walk-login", shots);
    ASSERT_EQ(second.exitCode, 0) << second.errors.toStdString();

    // What was checked and photographed, beside the pictures.
    QFile log(QDir(yd::test::binDir() + "/../screenshots/pages").absoluteFilePath("walk.txt"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        log.write((first.lines + second.lines).join('\n').toUtf8() + '\n');
    const QStringList checked = starting(first.lines, "CHECKED") + starting(second.lines, "CHECKED");
    for (const char *where : {"CHECKED first-admin", "CHECKED first-admin questions", "CHECKED home",
                              "CHECKED exit confirmation", "CHECKED login"})
        EXPECT_TRUE(checked.contains(where)) << where;
    // Every page of the page table was opened (20 has a window of its own).
    for (int i = 0; i < yd::shell::kPageCount; ++i) {
        const yd::shell::PageInfo *info = yd::shell::pageInfo(i);
        if (i != 20 && info->titleText >= 0) {
            EXPECT_TRUE(checked.contains("CHECKED " + info->objectName)) << info->objectName.toStdString();
        }
    }
    // The playback page's search options open as a pop-up window of their
    // own: the walk presses the button and checks the panel.
    EXPECT_TRUE(std::any_of(checked.cbegin(), checked.cend(), [](const QString &l) {
        return l.startsWith("CHECKED Remote_PlayBack") && l.endsWith("button Search options window");
    })) << checked.join('\n').toStdString();
    EXPECT_EQ(starting(second.lines, "ONLINE"), QStringList{"ONLINE 1"});
    EXPECT_EQ(starting(first.lines, "NOTOPEN") + starting(second.lines, "NOTOPEN"), QStringList());
    EXPECT_EQ(starting(first.lines, "EMPTY") + starting(second.lines, "EMPTY"), QStringList());
}

// The rows of a channel in the alarm log of a profile's alarm database.
int alarmLogRowsOf(const Profile &profile, qint64 channelId)
{
    int rows = -1;
    {
        SqlCipherDriver::registerDriver();
        QSqlDatabase db = QSqlDatabase::addDatabase(SqlCipherDriver::kName, "profile-alarm-log");
        db.setDatabaseName(profile.databaseFolder() + "/Alarm.db");
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare("SELECT count(*) FROM TAlarmLog WHERE GroupChannelID = ?");
            q.addBindValue(channelId);
            if (q.exec() && q.next())
                rows = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("profile-alarm-log");
    return rows;
}

// An alarm a listed recorder raises takes the road the program's own
// start-up builds (the device layer's alarm handling, the locator's
// distributor and alarm list, the main window's alarm dock): the dock's
// list shows it under its device and channel, and the alarm log holds its
// row. The test puts nothing on that road itself.
TEST_F(StartedProfile, ARecordersAlarmReachesTheAlarmDockAndTheAlarmLog)
{
    std::vector<std::unique_ptr<yd::test::DevSimProcess>> sims;
    listRecorders(profile, {{"Gate recorder", 4}}, sims);
    if (HasFatalFailure())
        return;
    QProcess p;
    profile.start(p, "alarm");
    // A failed check leaves no program running behind the test.
    const std::unique_ptr<QProcess, void (*)(QProcess *)> ender(&p, [](QProcess *running) {
        if (running->state() != QProcess::NotRunning) {
            running->kill();
            running->waitForFinished();
        }
    });
    QStringList lines;
    const auto readLines = [&] {
        p.waitForReadyRead(100);
        while (p.canReadLine())
            lines << QString::fromUtf8(p.readLine()).trimmed();
        return lines.contains("CHANNELS END") || p.state() == QProcess::NotRunning;
    };
    QElapsedTimer waited;
    waited.start();
    while (!readLines() && waited.elapsed() < 60000) {
    }
    const QStringList channels = starting(lines, "CHANNEL ");
    ASSERT_EQ(channels.size(), 4) << lines.join(" | ").toStdString() << p.readAllStandardError().right(3000).constData();
    ASSERT_TRUE(lines.contains("ONLINE 1"));
    // The recorder's motion alarm on its second channel.
    QStringList second;
    for (const QString &c : channels)
        if (c.section(' ', 1).split('\t').value(0) == "1")
            second = c.section(' ', 1).split('\t');
    ASSERT_EQ(second.size(), 5) << channels.join(" | ").toStdString();
    // The linkage cache loaded after the channels holds each one's record.
    for (const QString &c : channels)
        EXPECT_TRUE(c.endsWith("\tlinkage 1")) << c.toStdString();
    const qint64 channelId = second.at(1).toLongLong();
    EXPECT_EQ(alarmLogRowsOf(profile, channelId), 0) << "nothing logged before the alarm";
    ASSERT_EQ(sims.front()->command("sdk", "alarm", {{"code", 191}, {"channel", 1}, {"state", 1}}).value("sent").toInt(),
              1);

    if (!p.waitForFinished(60000)) {   // a guard against a hang
        p.kill();
        p.waitForFinished();
    }
    lines << QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << errors.right(3000).toStdString();
    const QStringList rows = starting(lines, "ALARMROW");
    ASSERT_EQ(rows.size(), 1) << lines.join(" | ").toStdString() << "\n" << errors.right(3000).toStdString();
    // Its time, then its device and channel.
    const QStringList cells = rows.first().section(' ', 1).split('\t');
    ASSERT_GE(cells.size(), 3) << rows.first().toStdString();
    EXPECT_EQ(cells.at(1), second.at(2) + ' ' + second.at(3)) << rows.first().toStdString();
    EXPECT_FALSE(cells.at(2).isEmpty()) << "the alarm's kind";
    EXPECT_EQ(alarmLogRowsOf(profile, channelId), 1) << errors.right(3000).toStdString();
}

} // namespace
