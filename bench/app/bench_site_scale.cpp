// How the program's costs grow with the site: the main window started
// offscreen on simulated sites of several sizes (default 100, 500 and 2,000
// recorders of 32 channels, up to 64,000 channels), each a fresh profile whose
// device list points at simulated SDK devices (one listening port each). Per
// size:
//  - start-up: process start to the main window shown and idle, and to every
//    device of the list online (the program's own paced auto-login);
//  - resident memory with every device online, in all and per device;
//  - idle: the GUI thread's processor time over 3 s with every device online
//    and nothing asked of the program (timers, polls, repaints);
//  - the tree filter: time per typed character of the tree's filter proxy over
//    the program's loaded tree, in a view that opens the matches; and typed
//    into the live page's own device panel (its tree, delegate and header),
//    each character filtered, opened, laid out and drawn;
//  - an alarm burst: 1,000 alarms at once dealt over the site's devices; the
//    longest GUI-thread stall from the burst until the alarms are logged, and
//    how many of them reached the alarm log;
//  - a log search: the alarm log holding a month of rows (a few a device a
//    day), searched over that month with every channel of the site checked,
//    as the log page searches; time until the page's model has its rows.
// Then, per figure, its growth from the smallest to the largest size against
// the growth of the device count (target: at most 1.1 times the device count;
// the time per device flat or falling), the longest stall (target under 50 ms)
// and the memory per device (target under 200 KiB).
//
// The program runs in a child process of this benchmark (the same start-up
// as vmsclient) that answers its login window at once and reports each stage
// on its stdout; the benchmark owns the simulators and deals the burst when
// the child asks. The splash screen's fixed minimum wait is left out.
//
// Usage: bench_site_scale [devices ...] (default 100 500 2000)
//   ZEZ_SITE_CHANNELS    channels a device (32)
//   ZEZ_SITE_PER_SIM     devices one simulator process plays (500)

#include "bench_gui_meter.h"
#include "bench_log_page.h"
#include "bench_program_child.h"

#include "alarmenv.h"
#include "databasewrap.h"
#include "date_text.h"
#include "dbrecords.h"
#include "deviceiteminfo.h"
#include "devmsgdistributor.h"
#include "devsim_process.h"
#include "dialog_base.h"
#include "installation_keys.h"
#include "logenv.h"
#include "logsql.h"
#include "mainwindow.h"
#include "model_servicelocator.h"
#include "program_startup.h"
#include "widget_superuser_register.h"
#include "widget_userlogin.h"
#include "ydalarmlogtable.h"
#include "ydchanneldata.h"
#include "ydcustomtreewidget.h"
#include "ydcombobox.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydlineedit.h"
#include "ydlocallogsmodel.h"
#include "ydlogbaseclass.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSocketNotifier>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kPassword[] = "Bench123!";
constexpr int kBurstAlarms = 1000;
// Alarm log rows a device a day over the month searched.
constexpr int kRowsPerDeviceDay = 8;
constexpr int kMonthDays = 30;
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// Typed into the tree filter one character at a time: every prefix up to
// "door 1" matches channels of most devices, the whole text a few.
const QString kTyped = QStringLiteral("door 17 lane 4");

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

int envInt(const char *name, int fallback)
{
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

// ---------------------------------------------------------------- the child

// Lines the benchmark writes to the child's stdin, read without blocking the
// GUI thread.
class StdinLines : public QObject {
public:
    StdinLines() : m_notifier(0, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] {
            char buf[4096];
            const ssize_t n = ::read(0, buf, sizeof buf);
            if (n <= 0) {
                m_notifier.setEnabled(false);
                return;
            }
            m_buffer.append(buf, int(n));
            int at;
            while ((at = m_buffer.indexOf('\n')) >= 0) {
                lines << QString::fromUtf8(m_buffer.left(at));
                m_buffer.remove(0, at + 1);
            }
        });
    }
    QStringList lines;

private:
    QSocketNotifier m_notifier;
    QByteArray m_buffer;
};

long long alarmRows()
{
    long long rows = -1;
    DataBaseWrap *db = DataBaseWrap::instance(QStringLiteral("Alarm"));
    db->sendSql({}); // the batched rows first
    db->sendSql([&](ydDataBase *d) {
        QSqlQuery q(d->database());
        if (q.exec(QStringLiteral("SELECT count(*) FROM TAlarmLog")) && q.next())
            rows = q.value(0).toLongLong();
    });
    return rows;
}

// Types `kTyped` into a view of the tree's filter proxy: for each prefix the
// filter is applied, the view collapses and the groups holding matching
// channels open, as the tree's search box does.
double filterMsPerCharacter(ydTreeModel *tree)
{
    ydTreeModelProxy proxy(true);
    proxy.setFilterMode(1);
    proxy.setSourceModel(tree);
    proxy.update();
    QTreeView view;
    view.setModel(&proxy);
    view.resize(400, 800);
    view.show();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    for (int n = 1; n <= kTyped.size(); ++n) {
        const QString typed = kTyped.left(n);
        proxy.setSearchExp(QRegExp(typed, Qt::CaseInsensitive, QRegExp::FixedString));
        proxy.update();
        view.collapseAll();
        const QMap<QModelIndex, int> open = tree->findChannelsByName(typed);
        for (auto it = open.constBegin(); it != open.constEnd(); ++it)
            for (QModelIndex i = proxy.mapFromSource(it.key()); i.isValid(); i = i.parent())
                view.expand(i);
        QCoreApplication::processEvents();
    }
    return t.nsecsElapsed() / 1e6 / kTyped.size();
}

// Types `kTyped` into the search field of the live page's device panel, one
// character at a time, each followed by the events it causes (the filter,
// the opened rows, the layout and the drawing of the page's tree); then
// clears the field. -1 without such a panel; `shown` says whether its tree
// was on screen.
double panelMsPerCharacter(bool *shown)
{
    ydCustomTreeWidget *panel = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        for (ydCustomTreeWidget *p : top->findChildren<ydCustomTreeWidget *>())
            if (!panel && p->treeView() && p->treeView()->objectName() == QLatin1String("PreviewTree"))
                panel = p;
    *shown = panel && panel->treeView()->isVisible();
    if (!panel)
        return -1;
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    for (int n = 1; n <= kTyped.size(); ++n) {
        panel->searchField()->setText(kTyped.left(n));
        QCoreApplication::processEvents();
    }
    const double ms = t.nsecsElapsed() / 1e6 / kTyped.size();
    panel->searchField()->clear();
    QCoreApplication::processEvents();
    return ms;
}

// The stages after the main window, each reported on its own line.
void runSite(int devices)
{
    static StdinLines input;
    YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
    ydTreeModel *tree = Model_ServiceLocator::treeModel();
    if (!list || !tree) {
        say(QStringLiteral("FAILED no device models"));
        std::_Exit(1);
    }
    const auto onlineCount = [list] {
        int n = 0;
        for (DeviceIteminfo *d : list->allDevices())
            n += d->isOnline() ? 1 : 0;
        return n;
    };
    benchgui::waitFor([&] { return onlineCount() >= devices; }, 60000 + devices * 100);
    say(QStringLiteral("ONLINE %1 %2").arg(onlineCount()).arg(list->allDevices().size()));
    benchgui::waitFor([] { return false; }, 2500); // the tree's refresh after the last login
    say(QStringLiteral("RSS %1").arg(yd::residentKiB()));
    {
        // This runs on the GUI thread: its own processor time while idle.
        const auto cpuMs = [] {
            rusage u{};
            getrusage(RUSAGE_THREAD, &u);
            return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
        };
        constexpr int kIdleMs = 3000;
        const double before = cpuMs();
        benchgui::waitFor([] { return false; }, kIdleMs);
        say(QStringLiteral("IDLE %1").arg((cpuMs() - before) * 100.0 / kIdleMs, 0, 'f', 2));
    }

    say(QStringLiteral("FILTER %1").arg(filterMsPerCharacter(tree), 0, 'f', 3));
    bool panelShown = false;
    const double panelMs = panelMsPerCharacter(&panelShown);
    say(QStringLiteral("PANEL %1 %2").arg(panelMs, 0, 'f', 3).arg(panelShown ? 1 : 0));

    // The burst: the benchmark deals it when asked and says how many went out.
    benchgui::StallMeter meter;
    long long before = -1;
    meter.excluding([&] { before = alarmRows(); });
    meter.start();
    say(QStringLiteral("BURST"));
    benchgui::waitFor([&] { return !input.lines.isEmpty(); }, 120000);
    const long long sent = input.lines.isEmpty() ? 0 : input.lines.takeFirst().section(' ', 1, 1).toLongLong();
    DevMsgDistributor *distributor = Model_ServiceLocator::devMsgDistributor();
    QElapsedTimer settle;
    settle.start();
    long long logged = 0;
    qint64 askedAt = -1;
    benchgui::waitFor(
        [&] {
            if (settle.elapsed() < DevMsgDistributor::kIntervalMs * 2 || settle.elapsed() - askedAt < 250)
                return false;
            if (distributor && distributor->cachedCount() > 0)
                return false;
            askedAt = settle.elapsed();
            meter.excluding([&] { logged = alarmRows() - before; });
            return logged >= sent;
        },
        30000);
    benchgui::waitFor([] { return false; }, 500);
    meter.stop();
    say(QStringLiteral("STALL %1 %2 %3 %4")
            .arg(meter.worstStallMs(), 0, 'f', 1)
            .arg(meter.worstBusyMs(), 0, 'f', 1)
            .arg(logged)
            .arg(sent));

    // The log search over the month: every channel of the site checked, and
    // the channels of one device.
    QList<LogChannel> channels;
    for (const ydChannelData *c : tree->allChannels(0))
        channels << logChannelOf(*c);
    QList<LogChannel> oneDevice;
    if (!list->allDevices().isEmpty())
        for (const ydChannelData *c : tree->channelsOfDeviceAll(quint64(list->allDevices().first()->m_id)))
            oneDevice << logChannelOf(*c);
    LogUser user;
    LogEnv::instance()->currentUser(&user);
    const QDateTime end = QDateTime::fromString(qEnvironmentVariable("ZEZ_SITE_MONTH_END"), Qt::ISODate);
    const QDateTime start = end.addDays(-kMonthDays);
    for (const auto &[tag, checked] : {std::make_pair("SEARCH", channels), std::make_pair("SEARCH1", oneDevice)}) {
        std::vector<double> times;
        int rows = 0;
        for (int r = 0; r < 3; ++r) {
            benchlog::PageReceiver receiver;
            QElapsedTimer t;
            t.start();
            YdAlarmLogTable().searchLogs(&user, checked, AlarmLogAllTypes, start, end, &receiver);
            if (!benchgui::waitFor([&] { return receiver.got; }, 300000))
                break;
            times.push_back(t.nsecsElapsed() / 1e6);
            rows = receiver.rows;
        }
        std::sort(times.begin(), times.end());
        say(QStringLiteral("%1 %2 %3 %4")
                .arg(QLatin1String(tag))
                .arg(times.empty() ? -1.0 : times[times.size() / 2], 0, 'f', 1)
                .arg(rows)
                .arg(checked.size()));
    }
    say(QStringLiteral("DONE"));
    // The teardown of the site is not measured.
    std::_Exit(0);
}

int runProgramChild(const char *argv0)
{
    static QTimer dialogs;
    static bool reported = false;
    const bool firstStart = qEnvironmentVariableIsSet("ZEZ_SITE_FIRST");
    const int devices = envInt("ZEZ_SITE_DEVICES", 0);
    yd::shell::StartupObserver o;
    o.applicationReady = [](QApplication &) { benchprog::answerStartupDialogs(dialogs, kPassword); };
    o.mainWindowReady = [firstStart, devices](MainWindow &w) {
        dialogs.stop();
        QWidget *window = &w;
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, window,
                         [window, firstStart, devices] {
                             if (reported || !window->isVisible())
                                 return;
                             reported = true;
                             say(QStringLiteral("WINDOW %1").arg(yd::residentKiB()));
                             if (firstStart)
                                 std::_Exit(0);
                             QTimer::singleShot(0, window, [devices] { runSite(devices); });
                         });
    };
    yd::shell::setStartupObserver(o);
    char a1[] = "--bench", a2[] = "--child";
    char *args[] = {const_cast<char *>(argv0), a1, a2, nullptr};
    return yd::shell::runProgram(3, args);
}

// --------------------------------------------------------------- the parent

struct Sim {
    std::unique_ptr<yd::test::DevSimProcess> process;
    QList<quint16> ports;
};

// Starts simulators playing `devices` SDK recorders in all, at most
// `perSim` each; empty on failure.
std::vector<Sim> startSims(int devices, int channels, int perSim)
{
    std::vector<Sim> sims;
    for (int first = 0; first < devices; first += perSim) {
        Sim s;
        s.process = std::make_unique<yd::test::DevSimProcess>();
        const int count = std::min(perSim, devices - first);
        const QJsonObject face{{"count", count},
                               {"device", QJsonObject{{"channels", channels},
                                                      {"device_info", QJsonObject{{"ChannelNum", channels}}}}}};
        if (!s.process->start({"sdk_site"}, QJsonObject{{"sdk_site", face}}, 300000)) {
            std::fprintf(stderr, "bench_site_scale: simulator of %d devices: %s\n", count,
                         qPrintable(s.process->error()));
            return {};
        }
        for (const QJsonValue &p : s.process->ready()["sdk_site"].toObject()["ports"].toArray())
            s.ports << quint16(p.toInt());
        sims.push_back(std::move(s));
    }
    return sims;
}

QString profileFolder(const QString &root)
{
    QDirIterator it(root, {"base.db"}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? QFileInfo(it.next()).absolutePath() : QString();
}

// Writes the site into the profile's device list through the program's own
// database code, and a month of alarm log rows (ending at `monthEnd`) of its
// channels into its alarm log. Returns the rows written, -1 on failure.
long long writeSite(const QString &folder, const QList<quint16> &ports, int channels, const QDateTime &monthEnd)
{
    if (!yd::services::loadInstallationKeys(folder))
        return -1;
    DataBaseWrap *base = yddb::baseDb();
    base->open(folder + "/base.db");
    YdEquipmentTable::NewDeviceMap entries;
    for (int i = 0; i < ports.size(); ++i) {
        auto *d = new YdDeviceRecord;
        d->Name = QStringLiteral("Camera %1").arg(i, 4, 10, QChar('0'));
        d->Address = QStringLiteral("127.0.0.1");
        d->Port = ports[i];
        d->MediaPort = ports[i];
        d->WebPort = 80;
        d->LoginPortType = 2;
        d->FactoryType = 0;
        d->User = QStringLiteral("admin");
        d->Password = QStringLiteral("admin");
        d->ChannelNum = uint(channels);
        d->AutoLogin = true;
        QStringList names;
        for (int c = 0; c < channels; ++c)
            names << QStringLiteral("Door %1 lane %2").arg(i).arg(c + 1);
        benchprog::addDeviceEntry(entries, i, d, names);
    }
    YdEquipmentTable table;
    table.addDevices(&entries, nullptr);
    base->sendSql({});

    struct Ids {
        qint64 channel, group, device;
    };
    std::vector<Ids> ids;
    int stored = 0;
    for (const auto &e : qAsConst(entries)) {
        stored += e.device->ID > 0 ? 1 : 0;
        for (const YdChannelRecord *ch : e.channels)
            ids.push_back({qint64(ch->ID), qint64(e.group->ID), qint64(e.device->ID)});
        delete e.device;
        delete e.group;
        qDeleteAll(e.channels);
    }
    DataBaseWrap::release(QStringLiteral("base"));
    if (stored != ports.size()) {
        std::fprintf(stderr, "bench_site_scale: %d of %d devices stored\n", stored, int(ports.size()));
        return -1;
    }

    DataBaseWrap *alarm = DataBaseWrap::instance(QStringLiteral("Alarm"));
    alarm->setCreateKey(false);
    alarm->open(folder + "/Alarm.db");
    YdAlarmLog sample;
    sample.columnSet = 5;
    const QString insert = YdAlarmLogTable::insertStatement(sample).sql;
    const int devices = ports.size();
    const long long total = qint64(devices) * kRowsPerDeviceDay * kMonthDays;
    const qint64 spacing = qint64(kMonthDays) * 86400 / qMax<long long>(1, total);
    const QDateTime first = monthEnd.addDays(-kMonthDays);
    constexpr int kChunk = 20000;
    QVector<QVariantList> rows;
    rows.reserve(kChunk);
    for (long long k = 0; k < total; ++k) {
        // Round-robin over the devices, each row on another of its channels.
        const Ids &c = ids[size_t((k % devices) * channels + (k / devices) % channels)];
        rows << QVariantList{1, c.group, c.device, c.channel,
                             formatDateTime(first.addSecs(qMax<qint64>(1, spacing) * k + 1), kTimeFormat),
                             23 + int(k % 14), 2600 + int(k % 5), QString()};
        if (rows.size() == kChunk || k + 1 == total) {
            alarm->msgSqlBoundList(insert, rows);
            rows.clear();
        }
    }
    long long count = -1;
    alarm->sendSql({}); // the batched rows first
    alarm->sendSql([&](ydDataBase *d) {
        QSqlQuery q(d->database());
        if (q.exec(QStringLiteral("SELECT count(*) FROM TAlarmLog")) && q.next())
            count = q.value(0).toLongLong();
    });
    DataBaseWrap::release(QStringLiteral("Alarm"));
    return count;
}

struct Figures {
    int devices = 0;
    int sims = 0;
    double windowMs = -1, onlineMs = -1;
    int online = 0;
    long rssKiB = -1;
    double filterMs = -1;
    double panelMs = -1;
    double idlePercent = -1;
    bool panelShown = false;
    double stallMs = -1, busyMs = -1;
    long long logged = 0, sent = 0;
    double searchMs = -1;
    int searchRows = 0, searchChannels = 0;
    double search1Ms = -1;
    int search1Rows = 0, search1Channels = 0;
    long long monthRows = 0;
    bool ok = false;
};

// One start of the program in a child process: each stage's line, timed
// from the process start. `onBurst` deals the burst and returns how many
// alarms went out.
bool runChild(const QProcessEnvironment &env, int devices, const std::function<long long()> &onBurst, Figures *f)
{
    QProcess p;
    QProcessEnvironment e = env;
    e.insert("ZEZ_BENCH_CHILD", "site");
    e.insert("ZEZ_SITE_DEVICES", QString::number(devices));
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), QStringList());
    QByteArray out;
    const int limitMs = 600000 + devices * 200;
    while (t.elapsed() < limitMs) {
        if (!p.canReadLine() && !p.waitForReadyRead(1000)) {
            if (p.state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (p.canReadLine()) {
            const QString line = QString::fromUtf8(p.readLine()).trimmed();
            const QStringList w = line.split(' ');
            const double ms = t.nsecsElapsed() / 1e6;
            if (w[0] == "WINDOW") {
                f->windowMs = ms;
            } else if (w[0] == "ONLINE") {
                f->onlineMs = ms;
                f->online = w.value(1).toInt();
            } else if (w[0] == "RSS") {
                f->rssKiB = w.value(1).toLong();
            } else if (w[0] == "FILTER") {
                f->filterMs = w.value(1).toDouble();
            } else if (w[0] == "IDLE") {
                f->idlePercent = w.value(1).toDouble();
            } else if (w[0] == "PANEL") {
                f->panelMs = w.value(1).toDouble();
                f->panelShown = w.value(2) == QLatin1String("1");
            } else if (w[0] == "BURST") {
                const long long sent = onBurst();
                p.write(QStringLiteral("SENT %1\n").arg(sent).toUtf8());
                p.waitForBytesWritten(10000);
            } else if (w[0] == "STALL") {
                f->stallMs = w.value(1).toDouble();
                f->busyMs = w.value(2).toDouble();
                f->logged = w.value(3).toLongLong();
                f->sent = w.value(4).toLongLong();
            } else if (w[0] == "SEARCH") {
                f->searchMs = w.value(1).toDouble();
                f->searchRows = w.value(2).toInt();
                f->searchChannels = w.value(3).toInt();
            } else if (w[0] == "SEARCH1") {
                f->search1Ms = w.value(1).toDouble();
                f->search1Rows = w.value(2).toInt();
                f->search1Channels = w.value(3).toInt();
            } else if (w[0] == "FAILED") {
                std::fprintf(stderr, "bench_site_scale: %s\n", qPrintable(line));
            } else if (w[0] == "DONE") {
                p.waitForFinished(30000);
                return true;
            }
        }
    }
    std::fprintf(stderr, "bench_site_scale: the program (%d devices) did not finish:\n%s\n", devices,
                 p.readAllStandardError().right(3000).constData());
    p.kill();
    p.waitForFinished(10000);
    return false;
}

Figures measureSite(int devices, int channels, int perSim, const QProcessEnvironment &baseEnv)
{
    Figures f;
    f.devices = devices;
    QTemporaryDir dir;
    QProcessEnvironment env = baseEnv;
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    QDir().mkpath(dir.filePath("runtime"));
    QFile::setPermissions(dir.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The first start makes the profile and its administrator.
    {
        QProcess p;
        QProcessEnvironment e = env;
        e.insert("ZEZ_BENCH_CHILD", "site");
        e.insert("ZEZ_SITE_FIRST", "1");
        p.setProcessEnvironment(e);
        p.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!p.waitForFinished(120000) || !p.readAllStandardOutput().contains("WINDOW")) {
            std::fprintf(stderr, "bench_site_scale: the first start did not come up:\n%s\n",
                         p.readAllStandardError().right(3000).constData());
            return f;
        }
    }
    const QString folder = profileFolder(dir.filePath("config"));
    if (folder.isEmpty()) {
        std::fprintf(stderr, "bench_site_scale: no profile after the first start\n");
        return f;
    }

    // The program keeps a week of logs unless told to keep a month.
    {
        QDirIterator it(folder, {"*.ini"}, QDir::Files);
        if (!it.hasNext()) {
            std::fprintf(stderr, "bench_site_scale: no settings file in %s\n", qPrintable(folder));
            return f;
        }
        QSettings settings(it.next(), QSettings::IniFormat);
        settings.setValue("gen/logkeepingtime", 2);
        settings.sync();
    }

    // The simulators start before this process holds the site: a start forks it.
    QElapsedTimer simClock;
    simClock.start();
    std::vector<Sim> sims = startSims(devices, channels, perSim);
    if (sims.empty())
        return f;
    f.sims = int(sims.size());
    QList<quint16> ports;
    for (const Sim &s : sims)
        ports << s.ports;
    const double simMs = simClock.nsecsElapsed() / 1e6;

    // The month searched ends at the start of this hour: the program purges
    // rows older than its keeping time, so the rows are recent.
    QDateTime monthEnd = QDateTime::currentDateTime();
    monthEnd.setTime(QTime(monthEnd.time().hour(), 0));
    env.insert("ZEZ_SITE_MONTH_END", monthEnd.toString(Qt::ISODate));
    f.monthRows = writeSite(folder, ports, channels, monthEnd);
    if (f.monthRows < 0)
        return f;
    std::printf("  %d devices: %zu simulator process(es) up in %.0f ms, %lld alarm log rows written\n", devices,
                sims.size(), simMs, f.monthRows);
    std::fflush(stdout);

    const auto burst = [&]() -> long long {
        long long sent = 0;
        int dealt = 0;
        for (size_t i = 0; i < sims.size(); ++i) {
            // Each simulator's share of the burst, by its devices.
            const int share = i + 1 == sims.size()
                                  ? kBurstAlarms - dealt
                                  : int(std::lround(double(kBurstAlarms) * sims[i].ports.size() / devices));
            dealt += share;
            const QJsonObject r = sims[i].process->command(
                "sdk_site", "alarm_spread", {{"alarms", share}, {"channels", channels}}, 60000);
            sent += r.value("sent").toVariant().toLongLong();
        }
        return sent;
    };
    f.ok = runChild(env, devices, burst, &f);
    for (Sim &s : sims)
        s.process->stop();
    return f;
}

// The growth of a figure from the first size to the last, against the device
// count's: 1.0 grows as the device count does.
double relativeGrowth(double first, double last, int n0, int n1)
{
    if (first <= 0 || last < 0)
        return -1;
    return (last / first) / (double(n1) / n0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qgetenv("ZEZ_BENCH_CHILD") == "site")
        return runProgramChild(argv[0]);

    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (std::atoi(argv[i]) > 0)
            sizes << std::atoi(argv[i]);
    if (sizes.isEmpty())
        sizes = {100, 500, 2000};
    std::sort(sizes.begin(), sizes.end());
    const int channels = qBound(1, envInt("ZEZ_SITE_CHANNELS", 32), 256);
    const int perSim = envInt("ZEZ_SITE_PER_SIM", 500);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "*.debug=false");

    std::printf("site sizes:");
    for (int n : sizes)
        std::printf(" %d", n);
    std::printf(" devices of %d channels; one simulator process plays at most %d devices (one port each), larger "
                "sites are played by several\n",
                channels, perSim);
    std::fflush(stdout);

    std::vector<Figures> all;
    bool ok = true;
    for (int n : sizes) {
        all.push_back(measureSite(n, channels, perSim, env));
        ok = ok && all.back().ok;
    }

    std::printf("\n%-8s %5s %10s %10s %8s %9s %9s %7s %10s %10s %10s %9s %11s %10s %8s %9s %6s\n", "devices", "sims",
                "window ms", "online ms", "online", "RSS MiB", "KiB/dev", "idle %", "filter ms", "panel ms", "stall ms",
                "busy ms", "logged/sent", "search ms", "rows", "1 dev ms", "rows");
    for (const Figures &f : all)
        std::printf("%-8d %5d %10.0f %10.0f %8d %9.1f %9.1f %7.2f %10.2f %9.2f%s %10.1f %9.1f %5lld/%-5lld %10.1f %8d "
                    "%9.1f %6d\n",
                    f.devices, f.sims, f.windowMs, f.onlineMs, f.online, f.rssKiB / 1024.0,
                    f.devices ? double(f.rssKiB) / f.devices : 0.0, f.idlePercent, f.filterMs, f.panelMs,
                    f.panelShown ? " " : "h", f.stallMs, f.busyMs, f.logged, f.sent, f.searchMs, f.searchRows,
                    f.search1Ms, f.search1Rows);
    std::printf("(idle %%: the GUI thread's processor time while idle; panel ms: typed into the live page's device "
                "panel, h when its tree was hidden)\n");

    if (all.size() >= 2 && all.front().ok && all.back().ok) {
        const Figures &a = all.front(), &b = all.back();
        std::printf("\ngrowth from %d to %d devices (x%.1f), relative to the device count (target at most 1.1):\n",
                    a.devices, b.devices, double(b.devices) / a.devices);
        const struct {
            const char *name;
            double first, last;
        } rows[] = {
            {"start-up to the main window", a.windowMs, b.windowMs},
            {"start-up to all devices online", a.onlineMs, b.onlineMs},
            {"resident memory", double(a.rssKiB), double(b.rssKiB)},
            {"tree filter per character", a.filterMs, b.filterMs},
            {"live device panel per character", a.panelMs, b.panelMs},
            {"idle processor time", a.idlePercent, b.idlePercent},
            {"alarm burst, longest stall", a.stallMs, b.stallMs},
            {"log search, every channel", a.searchMs, b.searchMs},
            {"log search, one device", a.search1Ms, b.search1Ms},
        };
        for (const auto &r : rows) {
            const double g = relativeGrowth(r.first, r.last, a.devices, b.devices);
            std::printf("  %-32s x%.2f, relative %.2f%s; per device %.3f -> %.3f\n", r.name,
                        r.first > 0 ? r.last / r.first : 0.0, g, g >= 0 && g <= 1.1 ? "" : " (OVER)",
                        r.first / a.devices, r.last / b.devices);
        }
    }
    // A search over a month that holds rows of the checked channels and
    // finds none failed.
    bool searchFailed = false;
    for (const Figures &f : all)
        if (f.ok && f.monthRows > 0 && (f.searchRows == 0 || f.search1Rows == 0)) {
            searchFailed = true;
            std::printf("log search at %d devices FOUND NO ROWS: every channel (%d checked) %d rows, one device (%d "
                        "checked) %d rows, of %lld in the month\n",
                        f.devices, f.searchChannels, f.searchRows, f.search1Channels, f.search1Rows, f.monthRows);
        }
    double worstStall = 0;
    for (const Figures &f : all)
        worstStall = std::max(worstStall, f.stallMs);
    const Figures &a = all.front(), &b = all.back();
    // What one more device costs: the slope between the smallest and the
    // largest site (the program's own base is in both); with one size, the
    // whole resident memory over its devices.
    const double worstKiB = b.devices > a.devices ? double(b.rssKiB - a.rssKiB) / (b.devices - a.devices)
                                                  : double(a.rssKiB) / qMax(1, a.devices);
    std::printf("memory per added device         %.1f KiB (%s)\n", worstKiB,
                b.devices > a.devices ? "slope from the smallest to the largest site" : "one size: RSS / devices");
    std::printf("bench_site_scale: %d to %d devices; start-up to all online %.0f -> %.0f ms (relative growth %.2f), "
                "longest alarm-burst stall %.1f ms (target < 50%s), memory per added device %.0f KiB (target < "
                "200%s), tree filter %.2f -> %.2f ms/char, live device panel %.2f -> %.2f ms/char, idle GUI thread %.2f -> "
                "%.2f %%, log search %.0f -> %.0f ms (every channel%s), %.0f -> "
                "%.0f ms (one device); reference: the smallest site, same run%s\n",
                a.devices, b.devices, a.onlineMs, b.onlineMs,
                relativeGrowth(a.onlineMs, b.onlineMs, a.devices, b.devices), worstStall,
                worstStall < 50 ? "" : ", OVER", worstKiB, worstKiB < 200 ? "" : ", OVER", a.filterMs, b.filterMs,
                a.panelMs, b.panelMs, a.idlePercent, b.idlePercent,
                a.searchMs, b.searchMs, searchFailed ? ", NO ROWS FOUND" : "", a.search1Ms, b.search1Ms,
                ok ? "" : " (A SIZE FAILED)");
    return ok ? 0 : 1;
}
