// Start-up time of the program: from process start to the main window shown
// and the event loop idle, and the resident memory then, with 0 and with 500
// devices in the database, against a bare Qt Widgets program that shows a
// 1280x800 QMainWindow (the floor: bare_qt_window, its own small executable
// linked with QtWidgets alone), measured in the same run.
//
// Every start runs in a child process of this benchmark, timed by the same
// clock from its start to its "IDLE" line: the bare program, this binary
// showing a bare QMainWindow (the in-process floor, printed beside: it pays
// for this binary's dynamic loading and static initialisers, which the
// program's start pays too) and the program's start-up (the same as
// vmsclient's). The program's child answers the login window at once and
// reports when the main window is idle. The splash screen's fixed minimum of
// 4 s is left out (it is a wait, not work), so the figures are the start-up
// work.
#include "bench_program_child.h"
#include "databasewrap.h"
#include "dbrecords.h"
#include "dialog_base.h"
#include "installation_keys.h"
#include "mainwindow.h"
#include "program_startup.h"
#include "settings_startup.h"
#include "widget_superuser_register.h"
#include "widget_userlogin.h"
#include "ydcombobox.h"
#include "ydequipmenttable.h"
#include "ydlineedit.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr char kPassword[] = "Bench123!";

// Prints the figures once the event loop is idle with `w` shown, and ends.
// With ZEZ_BENCH_SETTLE_MS it ends that much later instead: the work the
// start queued (the database's, on its own thread) is then done and kept,
// as it is for an operator's program, which does not end at its first idle
// moment.
void reportWhenIdle(QWidget *w)
{
    auto *dispatcher = QAbstractEventDispatcher::instance();
    auto reported = std::make_shared<bool>(false);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, w, [w, reported] {
        if (!w->isVisible() || *reported)
            return;
        *reported = true;
        std::printf("IDLE %ld\n", yd::residentKiB());
        std::fflush(stdout);
        const int settleMs = qEnvironmentVariableIntValue("ZEZ_BENCH_SETTLE_MS");
        if (settleMs <= 0)
            std::_Exit(0);
        QTimer::singleShot(settleMs, [] { std::_Exit(0); });
    });
}

int runFloor(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(1280, 800);
    w.show();
    reportWhenIdle(&w);
    return app.exec();
}

// The program's start-up, with its dialogs answered at once.
int runProgramChild(const char *argv0)
{
    static QTimer dialogs;
    yd::shell::StartupObserver o;
    o.applicationReady = [](QApplication &) { benchprog::answerStartupDialogs(dialogs, kPassword); };
    o.mainWindowReady = [](MainWindow &w) {
        dialogs.stop();
        reportWhenIdle(&w);
    };
    yd::shell::setStartupObserver(o);
    char a1[] = "--bench", a2[] = "--child";
    char *args[] = {const_cast<char *>(argv0), a1, a2, nullptr};
    return yd::shell::runProgram(3, args);
}

struct Figures {
    double ms = 0;
    long rss = 0;
};

// The floor program beside this one.
QString bareProgram()
{
    return QCoreApplication::applicationDirPath() + "/bare_qt_window";
}

// One start: "bare" the floor program, "floor" this binary's bare window,
// "program" the program's start-up.
Figures runChild(const QString &mode, const QProcessEnvironment &env)
{
    QProcess p;
    QProcessEnvironment e = env;
    e.insert("ZEZ_BENCH_CHILD", mode);
    p.setProcessEnvironment(e);
    const QString file = mode == "bare" ? bareProgram() : QCoreApplication::applicationFilePath();
    QElapsedTimer t;
    t.start();
    p.start(file, QStringList());
    QByteArray out;
    while (!out.contains("IDLE") && p.waitForReadyRead(60000))
        out += p.readAllStandardOutput();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    p.waitForFinished(10000);
    const int at = out.indexOf("IDLE ");
    if (at < 0) {
        std::fprintf(stderr, "bench_startup: %s did not come up:\n%s\n", qPrintable(mode),
                     p.readAllStandardError().right(2000).constData());
        std::exit(1);
    }
    return {ms, out.mid(at + 5).trimmed().split('\n').value(0).toLong()};
}

Figures median(QList<Figures> all)
{
    std::sort(all.begin(), all.end(), [](const Figures &a, const Figures &b) { return a.ms < b.ms; });
    return all.at(all.size() / 2);
}

double median(QList<double> all)
{
    std::sort(all.begin(), all.end());
    return all.at(all.size() / 2);
}

// The program's starts, the bare program's and the in-process floor's,
// taking turns: each start of the program is held against the bare start
// right before it, so that a change of the machine's pace during the run
// falls on both sides of a pair. `ratio` hears the median of the pairs' time
// ratios against the bare program, `floorRatio` against the in-process floor.
struct Paired {
    Figures bare, floor, program;
    double ratio = 0, floorRatio = 0;
};
Paired pairedStarts(const QProcessEnvironment &env, int runs)
{
    QList<Figures> bares, floors, programs;
    QList<double> ratios, floorRatios;
    for (int i = 0; i < runs; ++i) {
        floors << runChild("floor", env);
        bares << runChild("bare", env);
        programs << runChild("program", env);
        ratios << programs.last().ms / bares.last().ms;
        floorRatios << programs.last().ms / floors.last().ms;
    }
    return {median(bares), median(floors), median(programs), median(ratios), median(floorRatios)};
}

// Writes `count` recorders of 4 channels into the profile's device list.
void addDevices(const QString &folder, int count)
{
    if (!yd::services::loadInstallationKeys(folder))
        std::exit(1);
    DataBaseWrap *base = yddb::baseDb();
    base->open(folder + "/base.db");
    YdEquipmentTable::NewDeviceMap entries;
    for (int i = 0; i < count; ++i) {
        auto *d = new YdDeviceRecord;
        d->Name = QString("Recorder %1").arg(i + 1);
        d->Address = QString("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
        d->Port = 9000;
        d->User = "admin";
        d->Password = "admin";
        d->ChannelNum = 4;
        QStringList names;
        for (int c = 0; c < 4; ++c)
            names << QString("%1 CH%2").arg(d->Name).arg(c + 1);
        benchprog::addDeviceEntry(entries, i, d, names);
    }
    YdEquipmentTable table;
    table.addDevices(&entries, nullptr);
    base->sendSql({});
    for (const auto &e : qAsConst(entries)) {
        delete e.device;
        delete e.group;
        qDeleteAll(e.channels);
    }
    DataBaseWrap::release("base");
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray child = qgetenv("ZEZ_BENCH_CHILD");
    if (child == "floor")
        return runFloor(argc, argv);
    if (child == "program")
        return runProgramChild(argv[0]);

    QCoreApplication app(argc, argv);
    if (!QFileInfo(bareProgram()).isExecutable()) {
        std::fprintf(stderr, "bench_startup: the floor program %s is missing\n", qPrintable(bareProgram()));
        return 1;
    }
    const int runs = qEnvironmentVariableIntValue("ZEZ_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("ZEZ_BENCH_RUNS")
                                                                          : 7;
    QTemporaryDir dir;
    // ZEZ_BENCH_KEEP_PROFILE keeps the profile with its 500 devices (its folder
    // is printed), so that one start can be run again under a profiler with the
    // children's environment: HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR in that
    // folder and ZEZ_BENCH_CHILD=program.
    const bool keep = qEnvironmentVariableIsSet("ZEZ_BENCH_KEEP_PROFILE");
    dir.setAutoRemove(!keep);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    QDir().mkpath(dir.filePath("runtime"));
    QFile::setPermissions(dir.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The first start makes the profile and its administrator.
    runChild("program", env);
    const QString folder = dir.filePath("config/trelmark/bench_startup");

    const Paired atZero = pairedStarts(env, runs);
    addDevices(folder, 500);
    // The first start with the devices makes their alarm settings' rows (once
    // on a site): it runs to the end of that work, and is not timed.
    QProcessEnvironment settle = env;
    settle.insert("ZEZ_BENCH_SETTLE_MS", "5000");
    runChild("program", settle);
    const Paired atFull = pairedStarts(env, runs);
    const Figures empty = atZero.program, full = atFull.program;
    const auto faster = [](const Figures &a, const Figures &b) { return a.ms <= b.ms ? a : b; };
    const Figures bare = faster(atZero.bare, atFull.bare);
    const Figures floor = faster(atZero.floor, atFull.floor);

    if (keep)
        std::printf("profile kept in %s\n", qPrintable(dir.path()));
    std::printf("%-40s %10s %10s\n", "median of runs", "ms", "RSS MiB");
    std::printf("%-40s %10.1f %10.1f\n", "bare Qt Widgets program (QMainWindow)", bare.ms, bare.rss / 1024.0);
    std::printf("%-40s %10.1f %10.1f\n", "QMainWindow inside this binary", floor.ms, floor.rss / 1024.0);
    std::printf("%-40s %10.1f %10.1f\n", "vmsclient, 0 devices", empty.ms, empty.rss / 1024.0);
    std::printf("%-40s %10.1f %10.1f\n", "vmsclient, 500 devices", full.ms, full.rss / 1024.0);
    std::printf("bench_startup: vmsclient %.1f ms, %.1f MiB (0 devices), %.1f ms, %.1f MiB (500 devices); reference "
                "bare Qt Widgets program showing a 1280x800 QMainWindow %.1f ms, %.1f MiB; ratio time %.2f / %.2f "
                "(median of %d paired starts each), memory %.1f / %.1f; ratio of the medians %.2f / %.2f; beside it "
                "the QMainWindow inside this binary %.1f ms, %.1f MiB, ratio time %.2f / %.2f\n",
                empty.ms, empty.rss / 1024.0, full.ms, full.rss / 1024.0, bare.ms, bare.rss / 1024.0, atZero.ratio,
                atFull.ratio, runs, double(empty.rss) / bare.rss, double(full.rss) / bare.rss, empty.ms / bare.ms,
                full.ms / bare.ms, floor.ms, floor.rss / 1024.0, atZero.floorRatio, atFull.floorRatio);
    return 0;
}
