// `scripts/run.sh --demo`: a profile of its own with the simulated site in
// its device list, the program up to its first dialog within 20 s, and
// nothing left running once the script is stopped.

#include "databasewrap.h"
#include "dbrecords.h"
#include "installation_keys.h"
#include "test_support.h"
#include "ydequipmenttable.h"
#include "ydgroupchtable.h"
#include "page_table.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <signal.h>

namespace {

// True when a listener could take the port now.
bool portFree(quint16 port)
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, port);
}

bool portAnswers(quint16 port)
{
    QTcpSocket s;
    s.connectToHost("127.0.0.1", port);
    return s.waitForConnected(200);
}

// Six free ports in a row for the site (the switch takes the fifth, the
// web-API recorder the sixth), below
// the range the system hands out for port 0: the suites running beside this one take their listeners
// from there, and one of them could take a port of the site between this
// check and the simulators' start.
constexpr quint16 kSitePorts = 6;

quint16 freeSitePorts()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const quint16 p = quint16(20000 + QRandomGenerator::global()->bounded(10000));
        bool free = true;
        for (quint16 k = 0; k < kSitePorts && free; ++k)
            free = portFree(quint16(p + k));
        if (free)
            return p;
    }
    return 0;
}

TEST(DemoScript, SiteInTheDeviceListAndTheProgramUpWithinTwentySeconds)
{
    yd::test::TempDir dir;
    const quint16 base = freeSitePorts();
    ASSERT_NE(base, 0);

    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZEZ_DEMO_PROFILE", dir.file("profile"));
    env.insert("ZEZ_DEMO_PORT", QString::number(base));
    env.insert("ZEZ_BUILD_DIR", QFileInfo(yd::test::binDir()).absolutePath());
    // The programs the suite's own build made: a build in the script (a
    // source changed since) is not the program's start.
    env.insert("ZEZ_RUN_AS_BUILT", "1");
    script.setProcessEnvironment(env);
    script.setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group, so the whole demo can be stopped at once.
    // "scale:1" keeps the program in this process group: the offscreen screen
    // is small, and without an argument the program would start itself again
    // at a smaller scale.
    script.start("setsid", {yd::test::sourceDir() + "/scripts/run.sh", "--demo", "scale:1"});
    QByteArray out;
    const auto ended = [&] { return script.state() == QProcess::NotRunning; };
    // The twenty seconds are the program's: they count from its start, which
    // the script tells just before it, not from the script's, which first
    // writes the site's settings and device list. This limit only guards
    // against a script that hangs.
    const bool started = yd::test::waitUntil([&] {
        out += script.readAll();
        return out.contains("demo: profile") || ended();
    }, 120000);
    if (!started) {
        ::kill(-pid_t(script.processId()), SIGTERM);
        script.waitForFinished();
    }
    ASSERT_TRUE(started) << out.right(3000).constData();
    const bool up = yd::test::waitUntil([&] {
        out += script.readAll();
        return out.contains("first administrator or login next") || ended();
    }, 20000);
    EXPECT_TRUE(up && out.contains("first administrator or login next")) << out.right(3000).constData();
    EXPECT_TRUE(yd::test::waitUntil([&] {
        out += script.readAll();
        return out.contains("demo: AI recorder");
    }, 20000)) << out.right(3000).constData();
    for (quint16 p = base; p < base + kSitePorts; ++p)
        EXPECT_TRUE(portAnswers(p)) << "simulator port " << p;

    // The profile's device list holds the site, written by the program's own
    // code: the recorders over the SDK's media port (2), the camera with the
    // automatic port type (3), so that its PTZ goes through its ONVIF client
    // rather than to a web API it does not have; the PoE switch over HTTPS
    // (1) on the port after the RTSP server's, a channel per port; the AI
    // recorder over its web API's HTTP port (0) on the port after it.
    // The demo runs on a customer profile of its own: the program read it from
    // the default.ini beside it, and its first start copied that file into the
    // user settings of the customer's folder.
    const QString folder = dir.file("profile/config/customer-129/vmsclient");
    QSettings userIni(folder + "/vmsclient.ini", QSettings::IniFormat);
    EXPECT_EQ(userIni.value("function-customize/company_name").toString(), "customer-129")
        << QDir(dir.file("profile/config")).entryList().join(' ').toStdString();
    ASSERT_TRUE(yd::services::loadInstallationKeys(folder));
    DataBaseWrap *db = DataBaseWrap::instance("base");
    db->open(folder + "/base.db");
    QList<YdDeviceRecord *> devices;
    YdEquipmentTable().loadDevices(&devices, nullptr);
    db->sendSql({});
    QStringList seen;
    for (const YdDeviceRecord *d : devices)
        seen << QString("%1 %2 %3 %4 %5")
                    .arg(d->Name)
                    .arg(d->Port - base)
                    .arg(d->FactoryType)
                    .arg(d->ChannelNum)
                    .arg(d->LoginPortType);
    // The channels carry names of their own, as a recorder names them: the
    // alarm list and the logs put the device's name before a channel's, so a
    // channel named after its device showed "Demo recorder 1 Demo recorder 1".
    ydgroupChTable::ChannelMap channels;
    ydgroupChTable::DeviceChannelMap byDevice;
    ydgroupChTable().loadChannels(&channels, &byDevice, nullptr);
    db->sendSql({});
    QMap<QString, QStringList> names;
    for (const YdDeviceRecord *d : devices)
        for (const YdChannelRecord *c : byDevice.value(d->ID))
            names[d->Name] << c->Name;
    EXPECT_EQ(names.value("Demo recorder 1").join(",").toStdString(), "CH1,CH2,CH3,CH4");
    EXPECT_EQ(names.value("Demo recorder 2").size(), 8);
    EXPECT_EQ(names.value("Demo AI recorder").join(",").toStdString(), "CH1,CH2,CH3,CH4");
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        for (const QString &n : it.value())
            EXPECT_FALSE(n.contains(it.key())) << n.toStdString();
    qDeleteAll(channels);
    qDeleteAll(devices);
    DataBaseWrap::release("base");
    seen.sort();
    EXPECT_EQ(seen.join(" | ").toStdString(),
              "Demo AI recorder 5 0 4 0 | Demo camera 2 3 1 3 | Demo recorder 1 0 0 4 2 | Demo recorder 2 1 0 8 2 | "
              "Demo switch 4 0 9 1");

    // Stopping the script stops what it started.
    ::kill(-pid_t(script.processId()), SIGTERM);
    EXPECT_TRUE(script.waitForFinished(20000));
    EXPECT_TRUE(yd::test::waitUntil([&] {
        for (quint16 p = base; p < base + kSitePorts; ++p)
            if (portAnswers(p))
                return false;
        return true;
    }, 10000));
}

QStringList linesStarting(const QStringList &lines, const QString &prefix)
{
    QStringList out;
    for (const QString &l : lines)
        if (l.startsWith(prefix))
            out << l;
    return out;
}

// The whole program as a newcomer meets it on the demo site: the demo
// script with the operator driver as its program, which answers the first
// administrator, waits for the site's devices, opens every page from the
// home page (the rest as the title bar and hot keys open them), takes each
// page's first action, opens the dialogs of its buttons and menus, then the
// title bar's menus, About, the screen lock and the local player, and quits.
// Every window shows the site's data where it has a list of it, no faint,
// cut-off or empty control, no empty entry of a menu (those the walk did
// not see open too) or of a drop-down list, no cell of its lists whose
// delegate paints neither a text nor a picture, a way to close it, and
// nothing of a closed dialog. The pictures go to <build>/screenshots/walk.
TEST(DemoWalk, EveryPageShowsTheSiteAndReadsWhole)
{
    const QString build = QFileInfo(yd::test::binDir()).absolutePath();
    // One walk of the demo, on a site of its own.
    struct Walk {
        bool sitePorts = false;
        int exitCode = -1;
        QStringList lines;
        QString errors;
        bool crossedMidnight = false;
    };
    const auto walk = [&build]() -> Walk {
        Walk w;
        yd::test::TempDir dir;
        const quint16 base = freeSitePorts();
        if (base == 0)
            return w;
        w.sitePorts = true;
        QDir(build + "/screenshots/walk").removeRecursively();   // no picture of an earlier walk stays
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZEZ_DEMO_PROFILE", dir.file("profile"));
        env.insert("ZEZ_DEMO_PORT", QString::number(base));
        env.insert("ZEZ_DEMO_ALARM_EVERY", "0");
        env.insert("ZEZ_BUILD_DIR", build);
        env.insert("ZEZ_RUN_AS_BUILT", "1"); // the walk's time is the program's
        env.insert("ZEZ_DEMO_PROGRAM", yd::test::binDir() + "/vmsclient_driver");
        env.insert("ZEZ_DRIVE", "walk-demo");
        env.insert("ZEZ_SCREENSHOTS", build + "/screenshots");
        script.setProcessEnvironment(env);
        script.setProcessChannelMode(QProcess::SeparateChannels);
        const QDate day = QDate::currentDate();
        script.start("setsid", {yd::test::sourceDir() + "/scripts/run.sh", "--demo", "scale:1"});
        if (!script.waitForFinished(240000)) {   // a guard against a hang
            ::kill(-pid_t(script.processId()), SIGKILL);
            script.waitForFinished();
        }
        w.crossedMidnight = QDate::currentDate() != day;
        w.exitCode = script.exitCode();
        w.lines = QString::fromUtf8(script.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        w.errors = QString::fromUtf8(script.readAllStandardError());
        return w;
    };
    QElapsedTimer took;
    took.start();
    Walk w = walk();
    if (w.crossedMidnight) {
        // The site's "today" changed under the walk: the attendance board
        // found nobody come in on the new day, the log page no log-in of it.
        // Walked once more, a whole day from the next midnight.
        std::printf("the walk crossed midnight: walked again\n");
        took.restart();
        w = walk();
    }
    ASSERT_TRUE(w.sitePorts) << "no free ports for the demo site";
    const QStringList &lines = w.lines;
    const QString &errors = w.errors;
    QFile log(build + "/screenshots/walk/walk.txt");
    if (QDir().mkpath(build + "/screenshots/walk") && log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        log.write(lines.join('\n').toUtf8() + '\n');
    std::printf("the walk took %.1f s\n", took.elapsed() / 1000.0);
    ASSERT_EQ(w.exitCode, 0) << errors.right(4000).toStdString();
    ASSERT_TRUE(lines.contains("EXIT 0")) << lines.join('\n').right(4000).toStdString();
    EXPECT_EQ(linesStarting(lines, "ONLINE"), QStringList{"ONLINE 5 of 5"})
        << "the recorders, the camera, the switch and the web-API recorder";

    const QStringList checked = linesStarting(lines, "CHECKED");
    for (const char *where : {"CHECKED first-admin", "CHECKED home", "CHECKED screen lock", "CHECKED exit confirmation"})
        EXPECT_TRUE(checked.contains(where)) << where;
    EXPECT_TRUE(std::any_of(checked.cbegin(), checked.cend(), [](const QString &l) { return l.startsWith("CHECKED About"); }))
        << "the About dialog";
    // The menus built on a right click over a playing video cell (the live
    // wall, the playback window), and the AI scene window's attendance board.
    for (const char *where : {"CHECKED Mainview cell menu", "CHECKED Remote_PlayBack window menu",
                              "CHECKED home button AI Scene window attendance board"})
        EXPECT_TRUE(checked.contains(where)) << where;
    for (int i = 0; i < yd::shell::kPageCount; ++i) {
        const yd::shell::PageInfo *info = yd::shell::pageInfo(i);
        if (i != 20 && info->titleText >= 0) {
            EXPECT_TRUE(checked.contains("CHECKED " + info->objectName)) << info->objectName.toStdString();
        }
    }

    // What each page shows of the site, and what its first action found.
    const struct {
        const char *line;   // the whole DATA line expected
    } data[] = {
        {"DATA Mainview shows Demo AI recorder,Demo camera,Demo recorder 1,Demo recorder 2"},
        {"DATA Mainview playing 4 of 4"},
        {"DATA Remote_PlayBack shows Demo AI recorder,Demo camera,Demo recorder 1,Demo recorder 2"},
        {"DATA Remote_PlayBack day yesterday"},
        {"DATA Remote_PlayBack playing 1"},
        {"DATA Local_PlayBack shows Demo AI recorder,Demo camera,Demo recorder 1,Demo recorder 2"},
        {"DATA File_Management shows Demo AI recorder,Demo camera,Demo recorder 1,Demo recorder 2"},
        {"DATA Local_Log shows Demo AI recorder,Demo camera,Demo recorder 1,Demo recorder 2"},
        {"DATA Device_Management shows Demo AI recorder,Demo camera,Demo recorder 1,Demo recorder 2"},
        {"DATA Device_Management online 5"},
        {"DATA Topology_Management nodes Demo camera,Demo recorder 1,Demo recorder 2,Demo switch"},
        {"DATA Alarm_Config shows Demo AI recorder,Demo camera,Demo recorder 1,Demo recorder 2"},
        {"DATA Account_Management shows admin"},
        // The AI pages list the AI recorders alone, the statistics and the
        // face configuration pages the web-API one too.
        {"DATA AI_Search shows Demo AI recorder,Demo recorder 2"},
        {"DATA Face_ID shows Demo AI recorder,Demo recorder 2"},
        {"DATA Repeat_Visitors shows Demo AI recorder,Demo recorder 2"},
        {"DATA Data_Analysis shows Demo AI recorder,Demo recorder 2"},
        {"DATA Face_Config shows Demo AI recorder"},
        {"DATA screen lock unlocked 1"},
        // The web-API recorder told its arming state: armed.
        {"DATA Alarm_Config arming Demo AI recorder armed"},
        // The live attendance board on the web-API recorder: both attending
        // persons came in today, whatever the time of the walk, out of the
        // four persons of its two groups.
        {"DATA Face_Attendance board Demo AI recorder: Anna Berg,Omar Haddad present 2 of 4"},
        // The AI scene window's own attendance board shows the same.
        {"DATA AI_Scene board Demo AI recorder: Anna Berg,Omar Haddad present 2 of 4"},
    };
    const QStringList shown = linesStarting(lines, "DATA");
    for (const auto &d : data)
        EXPECT_TRUE(shown.contains(d.line)) << d.line << "\n" << shown.join('\n').toStdString();
    // Searches that find rows: the playback search yesterday's records, the
    // log page this start's log-in, the AI search the snapped faces and the
    // web-API recorder's plates, the statistics page its faces counted
    // yesterday, the people its door camera counted and its attendance
    // records.
    for (const char *prefix : {"DATA Remote_PlayBack records ", "DATA Local_Log rows ", "DATA AI_Search faces ",
                               "DATA AI_Search plates ", "DATA Data_Analysis faces ",
                               "DATA Data_Analysis crossings ", "DATA Data_Analysis attendance "}) {
        const QStringList l = linesStarting(shown, prefix);
        ASSERT_EQ(l.size(), 1) << prefix;
        EXPECT_GT(l.first().mid(int(strlen(prefix))).section(' ', 0, 0).toInt(), 0) << l.first().toStdString();
    }
    EXPECT_TRUE(linesStarting(shown, "DATA Data_Analysis attendance ").first().endsWith(" on Demo AI recorder"))
        << "the attendance records are the web-API recorder's";

    // The configuration page's save is confirmed by its toast.
    const QStringList saved = linesStarting(shown, "DATA System_Config saved ");
    ASSERT_EQ(saved.size(), 1);
    EXPECT_GT(saved.first().size(), QString("DATA System_Config saved ").size()) << "no toast after the save";

    for (const char *fault : {"NOTOPEN", "NOMENU", "EMPTY", "CONTRAST", "CLIPPED", "UNCLOSABLE", "LEFTOVER"})
        EXPECT_EQ(linesStarting(lines, fault).join('\n').toStdString(), "") << fault;
}

} // namespace
