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

#include <memory>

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

// The screen of the README's "Try it": an X server of the walk's own
// (Xvfb, 1920x1080), on which windows lie where the program puts them, so
// that a window off its edges shows. Null when it does not start.
struct StopProcess {
    void operator()(QProcess *p) const
    {
        p->terminate();
        p->waitForFinished(5000);
        delete p;
    }
};
using ScreenProcess = std::unique_ptr<QProcess, StopProcess>;

ScreenProcess startTryItScreen()
{
    ScreenProcess xvfb(new QProcess);
    xvfb->start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    if (!xvfb->waitForStarted(yd::test::kProcessStartGuardMs) || !xvfb->waitForReadyRead(10000))
        return nullptr;
    return xvfb;
}

// The whole program as a newcomer meets it on the demo site, on the screen
// of the README's "Try it": the demo script with the operator driver as its
// program, which answers the first administrator, waits for the site's
// devices and reaches every page and window as an operator does, by clicks
// and keys on what shows: the home page's tiles, the hot keys, the title
// bar's tabs and menus, the alarm bar, the menus of the lists and trees
// (vmsclient_driver_walk.cpp). It takes each page's first action, opens the
// dialogs of its buttons and menus, raises an alarm as the script says, and
// quits. Every window shows the site's data where it has a list of it, no
// text fainter than 4.5:1 (3:1 when large) against what it is drawn on, no
// cut-off text or control, no empty control or menu entry, no window off
// the screen, a way to close it, and nothing of a closed dialog. The
// pictures go to <build>/screenshots/walk.
TEST(DemoWalk, EveryPageShowsTheSiteAndReadsWhole)
{
    const QString build = QFileInfo(yd::test::binDir()).absolutePath();
    const ScreenProcess screen = startTryItScreen();
    ASSERT_TRUE(screen) << "Xvfb (Debian package xvfb) did not start";
    const QString display = ":" + QString::fromLatin1(screen->readLine().trimmed());
    // One walk of the demo, on a site of its own.
    struct Walk {
        bool sitePorts = false;
        int exitCode = -1;
        QStringList lines;
        QString errors;
        bool crossedMidnight = false;
    };
    const auto walk = [&build, &display]() -> Walk {
        Walk w;
        yd::test::TempDir dir;
        const quint16 base = freeSitePorts();
        if (base == 0)
            return w;
        w.sitePorts = true;
        QDir(build + "/screenshots/walk").removeRecursively();   // no picture of an earlier walk stays
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display);
        env.remove("WAYLAND_DISPLAY");
        env.insert("ZEZ_DEMO_PROFILE", dir.file("profile"));
        // Qt's own settings (the file dialog's column widths and last folder)
        // of the walk's own, not what other work left in the user's.
        env.insert("XDG_CONFIG_HOME", dir.file("config"));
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
    // The main window opens on the live view, the first recorder's channels
    // on its wall.
    EXPECT_EQ(linesStarting(lines, "START"), QStringList{"START Mainview"});

    // Every page the operator may open is reached by the operator's roads.
    const struct {
        const char *page;
        QStringList roads;
    } pages[] = {
        {"Mainview", {"home tile Live View", "hot key F3", "title bar tab"}},
        {"Remote_PlayBack", {"home tile Remote Playback", "hot key F4"}},
        {"Local_PlayBack", {"home tile Local Playback"}},
        {"Local_Log", {"home tile Log"}},
        {"File_Management", {"home tile File Management"}},
        {"Device_Management", {"home tile Device Management", "hot key F8"}},
        {"Alarm_Config", {"home tile Alarm Configuration"}},
        {"Cruise_Setting", {"home tile Cruise Setting", "hot key F7"}},
        {"Account_Management", {"home tile Account Management"}},
        {"Local_Record", {"home tile Local Recording", "hot key Ctrl+R"}},
        {"System_Config", {"home tile System Configuration", "hot key F5"}},
        {"Emap_Config", {"home tile E-map"}},
        {"Emap_View", {"home tile E-map View"}},
        {"AI_Search", {"home tile AI Search"}},
        {"Face_Config", {"home tile AI Configuration"}},
        {"Data_Analysis", {"home tile Data Analysis"}},
        {"AI_Scene", {"home tile AI Scene"}},
        {"Topology_Management", {"home tile Topology Management"}},
        {"alarm", {"alarm bar button", "hot key F6"}},
    };
    const QStringList roads = linesStarting(lines, "ROAD");
    for (const auto &p : pages)
        for (const QString &how : p.roads)
            EXPECT_TRUE(roads.contains(QStringLiteral("ROAD %1 %2").arg(p.page, how))) << p.page << " by " << how.toStdString();
    // Each page checked once reached: a page of the window by its name, the
    // AI scene as the window its tile opens, the alarm page in its tab.
    const QStringList checked = linesStarting(lines, "CHECKED");
    for (const auto &p : pages) {
        const QString where = QLatin1String(p.page) == QLatin1String("AI_Scene") ? QStringLiteral("home button AI Scene window")
                              : QLatin1String(p.page) == QLatin1String("alarm") ? QStringLiteral("alarm page")
                                                                                 : QLatin1String(p.page);
        EXPECT_TRUE(checked.contains("CHECKED " + where)) << p.page;
    }
    EXPECT_TRUE(checked.contains("CHECKED alarm dock"));
    // The pages no road reaches in this customer build, each for its reason;
    // any other page without a road fails.
    const struct {
        const char *page;
        const char *why;
    } roadless[] = {
        {"Face_ID", "its home tile is always hidden; the AI search page's face tab shows it"},
        {"Intelligent_Search", "an empty page by design, its home tile always hidden"},
        {"Face_Attendance", "its home tile is only in customer builds with flag 82; the AI scene window shows the board"},
        {"Repeat_Visitors", "no home tile; the AI search page's third tab shows it"},
    };
    QStringList expectedRoadless;
    for (const auto &r : roadless)
        expectedRoadless << QStringLiteral("NOROAD ") + r.page;
    EXPECT_EQ(linesStarting(lines, "NOROAD").join('\n').toStdString(), expectedRoadless.join('\n').toStdString());

    EXPECT_TRUE(checked.contains("CHECKED first-admin"));
    EXPECT_TRUE(checked.contains("CHECKED home"));
    EXPECT_TRUE(checked.contains("CHECKED screen lock"));
    EXPECT_TRUE(checked.contains("CHECKED exit confirmation"));
    EXPECT_TRUE(std::any_of(checked.cbegin(), checked.cend(), [](const QString &l) { return l.startsWith("CHECKED About"); }))
        << "the About dialog";
    // The menus built on a right click over a playing video cell (the live
    // wall, the playback window) and a recorder of the live view's tree, the
    // AI scene window's attendance board, the toasts of a snapshot and a save.
    for (const char *where : {"CHECKED Mainview cell menu", "CHECKED Remote_PlayBack window menu",
                              "CHECKED Mainview device tree recorder menu",
                              "CHECKED home button AI Scene window attendance board",
                              "CHECKED Mainview cell snapshot toast", "CHECKED System_Config save toast"})
        EXPECT_TRUE(checked.contains(where)) << where;

    // What each page shows of the site, and what its first action found.
    const struct {
        const char *line;   // the whole DATA line expected
    } data[] = {
        {"DATA Mainview shows Demo AI recorder,Demo camera,Demo recorder 1,Demo recorder 2"},
        // The recorder's "Open all channels" in the tree's menu: its four
        // channels play; a double click on the camera's channel plays it.
        {"DATA Mainview playing 4 of 4"},
        {"DATA Mainview camera playing 1"},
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
        {"DATA Data_Analysis shows Demo AI recorder,Demo recorder 2"},
        {"DATA Face_Config shows Demo AI recorder"},
        {"DATA screen lock unlocked 1"},
        // The web-API recorder told its arming state: armed.
        {"DATA Alarm_Config arming Demo AI recorder armed"},
        // The AI scene window's attendance board on the web-API recorder:
        // both attending persons came in today, whatever the time of the
        // walk, out of the four persons of its two groups.
        {"DATA AI_Scene board Demo AI recorder: Anna Berg,Omar Haddad present 2 of 4"},
        // Each of the title bar's window sizes gives the size it names.
        {"DATA window size 1280 x 800: 1280x800"},
        {"DATA window size 1920 x 1080: 1920x1080"},
    };
    const QStringList shown = linesStarting(lines, "DATA");
    for (const auto &d : data)
        EXPECT_TRUE(shown.contains(d.line)) << d.line << "\n" << shown.join('\n').toStdString();
    // Searches that find rows: the playback search yesterday's records, the
    // log page this start's log-in, the AI search the snapped faces and the
    // web-API recorder's plates, the statistics page its faces counted
    // yesterday, the people its door camera counted and its attendance
    // records; the alarm the walk raised as the script says, in the dock.
    for (const char *prefix : {"DATA Remote_PlayBack records ", "DATA Local_Log rows ", "DATA AI_Search faces ",
                               "DATA AI_Search plates ", "DATA Data_Analysis faces ",
                               "DATA Data_Analysis crossings ", "DATA Data_Analysis attendance "}) {
        const QStringList l = linesStarting(shown, prefix);
        ASSERT_EQ(l.size(), 1) << prefix;
        EXPECT_GT(l.first().mid(int(strlen(prefix))).section(' ', 0, 0).toInt(), 0) << l.first().toStdString();
    }
    EXPECT_TRUE(linesStarting(shown, "DATA Data_Analysis attendance ").first().endsWith(" on Demo AI recorder"))
        << "the attendance records are the web-API recorder's";
    // The script's commands raise recorder 1's motion alarm and its alarm
    // input, each a row of the alarm dock.
    const QStringList alarms = linesStarting(shown, "DATA alarm dock rows ");
    ASSERT_EQ(alarms.size(), 1);
    EXPECT_TRUE(alarms.first().contains("Motion detection") && alarms.first().contains("I/O")) << alarms.first().toStdString();
    // A live cell's snapshot button saves a picture and its toast names it.
    const QStringList snapshot = linesStarting(shown, "DATA Mainview snapshot says ");
    ASSERT_EQ(snapshot.size(), 1);
    EXPECT_TRUE(snapshot.first().endsWith(".png") || snapshot.first().endsWith(".jpg")) << snapshot.first().toStdString();

    // A double click on the demo switch opens its details, which the switch
    // fills in.
    const QStringList details = linesStarting(shown, "DATA Topology_Management switch details ");
    ASSERT_EQ(details.size(), 1);
    EXPECT_FALSE(details.first().endsWith(" power -")) << details.first().toStdString();

    // The configuration page's save is confirmed by its toast.
    const QStringList saved = linesStarting(shown, "DATA System_Config saved ");
    ASSERT_EQ(saved.size(), 1);
    EXPECT_GT(saved.first().size(), QString("DATA System_Config saved ").size()) << "no toast after the save";

    for (const char *fault : {"NOTOPEN", "NOMENU", "EMPTY", "CONTRAST", "CLIPPED", "CUT", "OFFSCREEN", "UNCLOSABLE",
                              "LEFTOVER"}) {
        EXPECT_EQ(linesStarting(lines, QLatin1String(fault) + ' ').join('\n').toStdString(), "") << fault;
    }
}

} // namespace
