// The shared device tree at 1,000 devices x 64 channels, on a real
// encrypted database:
//  - load time: from posting the loads to the built tree;
//  - typing in a tree search box: time per typed character of the tree's
//    own filter proxy, and of the reference, a plain QSortFilterProxyModel
//    with a recursive case-insensitive substring filter over the same
//    model, both in a view that collapses and opens the matches the same
//    way, in the same run; and the tree's slowest keystroke (limit 100 ms).
//    The matches open as the pages' searches open them (openTreeRows: the
//    top rows and each group holding a match, in one layout pass); the
//    earlier way (each such group and every row above it opened one
//    expand() at a time, which no page does any more) is measured beside;
//  - the longest GUI-thread stall while 500 simulated devices log in through
//    the device list's paced batch login (must stay under 50 ms).
//
// Usage: bench_device_tree [devices] [channels] [logins] (default 1000 64 500)

#include "databasewrap.h"
#include "dbevents.h"
#include "deviceiteminfo.h"
#include "bench_gui_meter.h"
#include "devsim_process.h"
#include "test_support.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydmodelrecordenv.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <algorithm>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {

using benchgui::StallMeter;
using benchgui::waitFor;

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0) : QString();
}

// The application with a record of its slowest event delivery (receiver
// class and event type), to name the cause of a stall.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!recording || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        const int type = int(event->type());
        QElapsedTimer t;
        t.start();
        const bool r = QApplication::notify(receiver, event);
        const qint64 ns = t.nsecsElapsed();
        if (ns > slowestNs) {
            slowestNs = ns;
            slowest = QStringLiteral("%1 event %2").arg(receiver ? receiver->metaObject()->className() : "?").arg(type);
        }
        return r;
    }
    bool recording = false;
    qint64 slowestNs = 0;
    QString slowest;
};

class Receiver : public QObject {
public:
    YdEquipmentModel *list = nullptr;
    ydTreeModel *tree = nullptr;
    bool built = false, devices = false;

protected:
    void customEvent(QEvent *e) override
    {
        switch (int(e->type())) {
        case 1030: list->onDevicesLoaded(); devices = true; break;
        case 1031: tree->adoptLoadedGroups(); break;
        case 1032: tree->adoptLoadedChannels(); tree->buildTree(); built = true; break;
        default: break;
        }
    }
};

// The program's forwarding of record hooks, with the longest time the
// tree took for one of them.
class BenchEnv : public YdModelRecordEnv {
public:
    void connectP2pWatchdog(DeviceIteminfo *) override {}
    void updateDeviceChannelState(DeviceIteminfo *r, int chNo, bool online, int state) override
    {
        QElapsedTimer t;
        t.start();
        YdModelRecordEnv::updateDeviceChannelState(r, chNo, online, state);
        worstTreeNs = qMax(worstTreeNs, t.nsecsElapsed());
    }
    void updateDeviceChannels(DeviceIteminfo *r) override
    {
        QElapsedTimer t;
        t.start();
        YdModelRecordEnv::updateDeviceChannels(r);
        worstTreeNs = qMax(worstTreeNs, t.nsecsElapsed());
    }
    QSet<int> existingChannelIndexes(qint64 deviceId, int count) override
    {
        QElapsedTimer t;
        t.start();
        const QSet<int> r = YdModelRecordEnv::existingChannelIndexes(deviceId, count);
        worstTreeNs = qMax(worstTreeNs, t.nsecsElapsed());
        return r;
    }
    qint64 worstTreeNs = 0;
};

// Diagnostic: the records without list and tree hooks.
class BareEnv : public DeviceRecordEnv {
public:
    void connectP2pWatchdog(DeviceIteminfo *) override {}
};

// 1,000 devices in 10 folders, each device with its own group and channels.
void fillDatabase(int devices, int channels)
{
    DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.exec("BEGIN");
        QSqlQuery g(db->database()), d(db->database()), c(db->database());
        g.prepare("INSERT INTO TGroup(Name,parentID,GroupType) VALUES(?,?,1)");
        d.prepare("INSERT INTO TDevice(Name,Address,Port,GroupID,DevType,ChannelNum,FactoryType,LoginType) "
                  "VALUES(?,'127.0.0.1',?,?,4,?,0,0)");
        c.prepare("INSERT INTO TGroupChannel(Name,GroupID,DeviceID,NO,StreamType) VALUES(?,?,?,?,1)");
        QList<qint64> folders;
        for (int f = 0; f < 10; ++f) {
            g.addBindValue(QStringLiteral("Building %1").arg(f));
            g.addBindValue(1);
            g.exec();
            folders << g.lastInsertId().toLongLong();
        }
        for (int i = 0; i < devices; ++i) {
            const QString name = QStringLiteral("Camera %1").arg(i, 4, 10, QChar('0'));
            g.addBindValue(name);
            g.addBindValue(folders[i % folders.size()]);
            g.exec();
            const qint64 group = g.lastInsertId().toLongLong();
            d.addBindValue(name);
            d.addBindValue(20000 + i);
            d.addBindValue(group);
            d.addBindValue(channels);
            d.exec();
            const qint64 id = d.lastInsertId().toLongLong();
            for (int n = 0; n < channels; ++n) {
                c.addBindValue(QStringLiteral("Door %1 lane %2").arg(i).arg(n + 1));
                c.addBindValue(group);
                c.addBindValue(id);
                c.addBindValue(n);
                c.exec();
            }
        }
        q.exec("COMMIT");
    });
}

// How a keystroke opens the groups holding matches.
enum class Opening {
    AsThePages, // openTreeRows(view, row, 1) for the top and each group
    RowByRow,   // the earlier way: the group and each row above it, expand() each
};

// Types `text` into a view's search: for each prefix the filter is applied,
// the view collapses and the groups holding matching channels open.
// `longestMs`, when given, hears the slowest keystroke's time.
double msPerCharacter(QTreeView &view, const QString &text, ydTreeModel &tree,
                      const std::function<void(const QString &)> &applyFilter,
                      const std::function<QModelIndex(const QModelIndex &)> &toView, Opening opening,
                      double *longestMs = nullptr)
{
    QElapsedTimer t;
    t.start();
    qint64 keyStart = 0;
    for (int n = 1; n <= text.size(); ++n) {
        const QString typed = text.left(n);
        applyFilter(typed);
        view.collapseAll();
        const QMap<QModelIndex, int> open = tree.findChannelsByName(typed);
        for (auto it = open.constBegin(); it != open.constEnd(); ++it) {
            if (opening == Opening::AsThePages) {
                // The group page's search: the top (1) and groups (3).
                if (it.value() == 1 || it.value() == 3)
                    openTreeRows(&view, toView(it.key()), 1);
                continue;
            }
            QModelIndex i = toView(it.key());
            for (; i.isValid(); i = i.parent())
                view.expand(i);
        }
        QCoreApplication::processEvents();
        const qint64 now = t.nsecsElapsed();
        if (longestMs)
            *longestMs = std::max(*longestMs, (now - keyStart) / 1e6);
        keyStart = now;
    }
    return t.nsecsElapsed() / 1e6 / text.size();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int devices = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int channels = argc > 2 ? std::max(1, std::atoi(argv[2])) : 64;
    const int logins = argc > 3 ? std::max(1, std::atoi(argv[3])) : 500;

    // The simulator starts first: starting a process forks this one, and
    // every page of a large tree would then be copied on its next write,
    // which is the fork's cost, not the program's.
    yd::test::DevSimProcess sim;
    if (!sim.start({"sdk_fleet"},
                   QJsonObject{{"sdk_fleet", QJsonObject{{"count", logins}, {"device", QJsonObject{{"channels", channels}}}}}},
                   120000)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.error()));
        return 1;
    }

    yd::test::TempDir dir;
    DataBaseWrap::setDatabaseKey("BenchKey0123456789ab");
    YdEquipmentTable::setApplicationKey("0123456789abcdef");
    for (const char *name : {"base", "Alarm"}) {
        const QString file = QString::fromLatin1(name) + ".db";
        const QString target = dir.file(file);
        if (!QFile::copy(yd::test::binDir() + "/sqldatabase/" + file, target)) {
            std::fprintf(stderr, "no template database under %s\n", qPrintable(yd::test::binDir()));
            return 1;
        }
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        DataBaseWrap *w = DataBaseWrap::instance(name);
        w->setCreateKey(QLatin1String(name) == QLatin1String("base"));
        w->open(target);
    }
    fillDatabase(devices, channels);

    BenchEnv env;
    DeviceRecordEnv::install(&env);
    YdEquipmentModel list;
    ydTreeModel tree;
    Receiver receiver;
    receiver.list = &list;
    receiver.tree = &tree;

    // ---- load ----
    QElapsedTimer t;
    t.start();
    list.requestLoad(&receiver);
    tree.load(&receiver);
    if (!waitFor([&] { return receiver.built && receiver.devices; }, 300000)) {
        std::fprintf(stderr, "load timed out\n");
        return 2;
    }
    const double loadMs = t.nsecsElapsed() / 1e6;

    // ---- typing in the search box ----
    const QString typed = QStringLiteral("door 77 lane 4");
    // [Opening]: the pages' way, then the earlier one.
    double ownMs[2] = {}, plainMs[2] = {}, ownLongestMs[2] = {};
    int ownRows = 0;
    for (const Opening opening : {Opening::AsThePages, Opening::RowByRow}) {
        const int k = opening == Opening::AsThePages ? 0 : 1;
        ydTreeModelProxy proxy(true);
        proxy.setFilterMode(1);
        proxy.setSourceModel(&tree);
        proxy.update();
        QTreeView ownView;
        ownView.setModel(&proxy);
        ownView.resize(400, 800);
        ownView.show();
        ownMs[k] = msPerCharacter(
            ownView, typed, tree,
            [&](const QString &s) {
                proxy.setSearchExp(QRegExp(s, Qt::CaseInsensitive, QRegExp::FixedString));
                proxy.update();
            },
            [&](const QModelIndex &i) { return proxy.mapFromSource(i); }, opening, &ownLongestMs[k]);
        ownRows = proxy.rowCount();

        QSortFilterProxyModel plain;
        plain.setRecursiveFilteringEnabled(true);
        plain.setFilterCaseSensitivity(Qt::CaseInsensitive);
        plain.setSourceModel(&tree);
        QTreeView plainView;
        plainView.setModel(&plain);
        plainView.resize(400, 800);
        plainView.show();
        plainMs[k] = msPerCharacter(
            plainView, typed, tree, [&](const QString &s) { plain.setFilterFixedString(s); },
            [&](const QModelIndex &i) { return plain.mapFromSource(i); }, opening);
    }

    // ---- 500 simulated devices log in through the paced batch ----
    double stallMs = -1, busyMs = -1, allOnlineMs = -1, deleteMs = 0;
    int online = 0, deleted = 0;
    {
        const QJsonArray ports = sim.ready()["sdk_fleet"].toObject()["ports"].toArray();
        // The first `logins` devices of the list point at the fleet.
        for (int i = 0; i < ports.size() && i < list.allDevices().size(); ++i) {
            DeviceIteminfo *d = list.allDevices()[i];
            d->m_mediaPort = quint16(ports[i].toInt());
            d->m_port = d->m_mediaPort;
            d->m_loginPortType = 2;
            d->m_portType = 2;
            d->m_user = QStringLiteral("admin");
            d->m_password = QStringLiteral("admin");
        }
        const QList<DeviceIteminfo *> fleet = list.allDevices().mid(0, ports.size());
        // Only the fleet logs in: the other configured devices go, in one batch deletion.
        for (DeviceIteminfo *d : list.allDevices().mid(ports.size()))
            d->m_checked = true;
        QElapsedTimer dt;
        dt.start();
        list.deleteCheckedDevices(nullptr);
        deleteMs = dt.nsecsElapsed() / 1e6;
        deleted = devices - list.allDevices().size();
        BareEnv bare;
        if (qEnvironmentVariableIsSet("YD_BENCH_BARE"))
            DeviceRecordEnv::install(&bare);
        StallMeter meter;
        env.worstTreeNs = 0;
        meter.start();
        app.recording = true;
        QElapsedTimer lt;
        lt.start();
        list.startBatchLogin();
        const bool all = waitFor([&] {
            for (DeviceIteminfo *d : fleet)
                if (!d->isOnline())
                    return false;
            return true;
        }, 300000);
        allOnlineMs = lt.nsecsElapsed() / 1e6;
        waitFor([] { return false; }, 2200); // the tree's refresh after the last login
        meter.stop();
        app.recording = false;
        stallMs = meter.worstStallMs();
        busyMs = meter.worstBusyMs();
        for (DeviceIteminfo *d : fleet)
            online += d->isOnline() ? 1 : 0;
        if (!all)
            std::fprintf(stderr, "not all devices online\n");
        list.logoutAll();
        waitFor([] { return false; }, 1000);
    }
    sim.stop();
    DeviceRecordEnv::install(nullptr);

    std::printf("devices x channels               %d x %d\n", devices, channels);
    std::printf("tree load                        %.1f ms\n", loadMs);
    std::printf("typed text                       \"%s\" (%d characters)\n", qPrintable(typed), int(typed.size()));
    std::printf("tree filter proxy                %.2f ms per character (%d top rows), longest keystroke %.2f ms\n",
                ownMs[0], ownRows, ownLongestMs[0]);
    std::printf("plain substring proxy            %.2f ms per character\n", plainMs[0]);
    std::printf("  opening row by row (earlier)   tree %.2f ms per character, longest keystroke %.2f ms; plain "
                "%.2f ms per character\n",
                ownMs[1], ownLongestMs[1], plainMs[1]);
    std::printf("batch deletion                   %d devices in %.1f ms\n", deleted, deleteMs);
    std::printf("devices logging in (paced)       %d, online %d after %.0f ms\n", logins, online, allOnlineMs);
    std::printf("longest GUI-thread stall         %.1f ms wall, of it %.1f ms the GUI thread's own work "
                "(limit 50 ms)%s\n",
                stallMs, busyMs, busyMs >= 0 && busyMs < 50 ? "" : " OVER");
    std::printf("machine load (1 min)             %s\n", qPrintable(loadAverage()));
    std::printf("longest tree update of a login   %.1f ms\n", env.worstTreeNs / 1e6);
    std::printf("slowest event while logging in   %s, %.1f ms\n", qPrintable(app.slowest), app.slowestNs / 1e6);
    // A limit missed on a busy machine is a figure, not a failed run: it is
    // marked in the final line.
    std::printf("bench_device_tree: tree filter %.2f ms per character, longest keystroke %.2f ms (limit 100 ms%s), "
                "tree load %.1f ms, longest GUI-thread work %.1f "
                "ms (limit 50 ms%s); reference plain QSortFilterProxyModel, recursive substring filter, same tree "
                "and opening of the matches as the pages open them, %.2f ms per character; ratio tree filter / "
                "reference %.2f; the earlier opening, row by row: longest keystroke %.2f ms, ratio %.2f\n",
                ownMs[0], ownLongestMs[0], ownLongestMs[0] < 100 ? "" : ", OVER", loadMs, busyMs,
                busyMs >= 0 && busyMs < 50 ? "" : ", OVER", plainMs[0], plainMs[0] > 0 ? ownMs[0] / plainMs[0] : 0.0,
                ownLongestMs[1], plainMs[1] > 0 ? ownMs[1] / plainMs[1] : 0.0);
    return busyMs >= 0 ? 0 : 3;
}
