// An alarm storm: 100 simulated devices (logins of the simulator's SDK face)
// send 1,000 alarms a second in all for 60 s, each a start or an end of one
// of their four channels. The alarms go the program's whole way: device
// objects, the alarm handling's decoding worker, the distributor's cache and
// batches on the GUI thread, the live alarm list (its 500 rows) and the alarm
// log writer on its connection. Reported:
// - alarms logged against alarms sent, the logged ones counted as rows of the
//   alarm log after the list took the last cached entry (each start and end
//   has its row, the ones the distributor shed too);
// - the longest GUI-thread stall from the first alarm until the cache is
//   empty (target under 50 ms), with the GUI thread's own CPU over the same
//   worst gap;
// - CPU per alarm of this process (every thread) from the storm's start until
//   the rows are written, against a bare loop in the same run that writes the
//   same rows (the statements the distributor handed to the log writer, in
//   the same batches, one transaction each) through the sqlite3 C API into a
//   fresh copy of the same database (the CPU of the loop's own thread).
//
// Usage: bench_alarm_storm [devices] [alarms per second] [seconds]
//        (default 100 1000 60)

#include "bench_gui_meter.h"

#include "alarm_modelitem.h"
#include "alarm_tablemodel.h"
#include "alarmenv.h"
#include "databasewrap.h"
#include "devevents.h"
#include "devicereport.h"
#include "devmsgdistributor.h"
#include "devsim_process.h"
#include "logenv.h"
#include "ydalarmhandling.h"
#include "ydalarmkinds.h"
#include "ydalarmlogtable.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "ydlog.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

using benchgui::StallMeter;

// Waits in the GUI thread's event loop, checking `done` every 20 ms, so that
// the waiting itself spends no CPU (a loop of processEvents calls would spin
// and be counted as the program's).
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer check;
    check.setInterval(20);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start();
    loop.exec();
    return done();
}

constexpr int kChannels = 4;

double processCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class LoginSink : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::Type(DevEventType::LoginResult)) {
            const QJsonObject o = QJsonDocument::fromJson(static_cast<QDevDataEvent *>(e)->payload()).object();
            if (o.value("status").toString() == QLatin1String("success"))
                ++loggedIn;
            return true;
        }
        return QObject::event(e);
    }
    int loggedIn = 0;
};

// The rows' view of the program: each channel's own ids in its log row.
class BenchAlarmEnv : public AlarmEnv {
public:
    AlarmLogStatement alarmLogStatement(int kind, const ydChannelData *channel, const QDateTime &time,
                                        int state) override
    {
        if (!channel)
            return {};
        const LogStatement s = YdLog::instance()->buildAlarmLog(kind, logChannelOf(*channel), time, state);
        return {s.sql, s.values};
    }
};

// One value bound by the reference, converted before the clock runs.
struct BareValue {
    enum { Null, Int, Real, Text } type = Null;
    sqlite3_int64 i = 0;
    double d = 0;
    std::string text;
};
struct BareRow {
    std::string sql;
    std::vector<BareValue> values;
};

BareValue bareValue(const QVariant &v)
{
    BareValue out;
    if (v.isNull())
        return out;
    switch (v.type()) {
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
    case QVariant::Bool:
        out.type = BareValue::Int;
        out.i = v.toLongLong();
        break;
    case QVariant::Double:
        out.type = BareValue::Real;
        out.d = v.toDouble();
        break;
    default:
        out.type = BareValue::Text;
        out.text = v.toString().toStdString();
    }
    return out;
}

// The reference: the same batches of rows, one transaction each, through
// prepared statements. Returns the CPU seconds of the writes, -1 on failure:
// the CPU of this thread alone, since the logged-in devices' threads keep
// running meanwhile and the process figure would charge them to the loop.
double bareLoop(const QString &path, const std::vector<std::vector<BareRow>> &batches, long long *stored)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return -1;
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    std::map<std::string, sqlite3_stmt *> prepared;
    bool ok = true;
    const qint64 cpu0 = benchgui::threadCpuNs();
    for (const auto &batch : batches) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const BareRow &row : batch) {
            sqlite3_stmt *&st = prepared[row.sql];
            if (!st && sqlite3_prepare_v2(db, row.sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
                ok = false;
                break;
            }
            for (size_t k = 0; k < row.values.size(); ++k) {
                const BareValue &v = row.values[k];
                const int at = int(k) + 1;
                if (v.type == BareValue::Int)
                    sqlite3_bind_int64(st, at, v.i);
                else if (v.type == BareValue::Real)
                    sqlite3_bind_double(st, at, v.d);
                else if (v.type == BareValue::Text)
                    sqlite3_bind_text(st, at, v.text.data(), int(v.text.size()), SQLITE_STATIC);
                else
                    sqlite3_bind_null(st, at);
            }
            ok = ok && sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const double cpu = (benchgui::threadCpuNs() - cpu0) / 1e9;
    for (auto &kv : prepared)
        sqlite3_finalize(kv.second);
    sqlite3_stmt *count = nullptr;
    *stored = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM TAlarmLog", -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW)
        *stored = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    sqlite3_close(db);
    return ok ? cpu : -1;
}

bool copyTemplate(const QString &to)
{
    if (!QFile::copy(QStringLiteral(ZEZ_TEMPLATE_DIR "/Alarm.db"), to))
        return false;
    return QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

long long loggedRows(DataBaseWrap *db)
{
    long long rows = -1;
    db->sendSql({}); // flushes the batched rows
    db->sendSql([&](ydDataBase *d) {
        QSqlQuery q(d->database());
        if (q.exec(QStringLiteral("SELECT count(*) FROM TAlarmLog")) && q.next())
            rows = q.value(0).toLongLong();
    });
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int devices = argc > 1 ? qBound(1, atoi(argv[1]), 1000) : 100;
    const int perSecond = argc > 2 ? qBound(1, atoi(argv[2]), 100000) : 1000;
    const int seconds = argc > 3 ? qBound(1, atoi(argv[3]), 3600) : 60;

    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("Alarm.db"));
    const QString barePath = dir.filePath(QStringLiteral("Bare.db"));
    if (!copyTemplate(dbPath) || !copyTemplate(barePath)) {
        std::fprintf(stderr, "no alarm database template under %s\n", ZEZ_TEMPLATE_DIR);
        return 1;
    }
    DataBaseWrap *alarmDb = DataBaseWrap::instance(QStringLiteral("Alarm"));
    alarmDb->setCreateKey(false);
    alarmDb->open(dbPath);
    BenchAlarmEnv env;
    AlarmEnv::install(&env);
    installAlarmHandling();
    YdAlarmHandling *handling = YdAlarmHandling::instance();
    handling->startWorker();

    yd::test::DevSimProcess sim;
    const QJsonObject face{{"channels", kChannels}, {"device_info", QJsonObject{{"ChannelNum", kChannels}}}};
    if (!sim.start({"sdk"}, QJsonObject{{"sdk", face}}, 60000)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.error()));
        return 1;
    }

    // The devices: their records stand in as addresses, their channels are
    // real channel data with ids of their own.
    constexpr quint64 kFirstKey = 700000;
    std::vector<std::unique_ptr<ydChannelData[]>> channels;
    std::map<quint64, DeviceIteminfo *> recordOfKey;
    std::map<DeviceIteminfo *, int> indexOfRecord;
    for (int i = 0; i < devices; ++i) {
        auto *record = reinterpret_cast<DeviceIteminfo *>(quintptr(0x100000 + 0x100 * i));
        recordOfKey[kFirstKey + quint64(i)] = record;
        indexOfRecord[record] = i;
        channels.emplace_back(new ydChannelData[kChannels]);
        for (int c = 0; c < kChannels; ++c) {
            ydChannelData &ch = channels.back()[c];
            ch.row.ID = 10000 + i * kChannels + c;
            ch.row.GroupID = 5000 + i;
            ch.row.DeviceID = 1000 + i;
            ch.row.NO = c + 1;
        }
    }
    const auto channelOf = [&](DeviceIteminfo *record, int channel) -> ydChannelData * {
        const auto it = indexOfRecord.find(record);
        if (it == indexOfRecord.end() || channel < 0 || channel >= kChannels)
            return nullptr;
        return &channels[size_t(it->second)][channel];
    };

    alarm_tablemodel list;
    AlarmListHooks &lh = list.hooks();
    lh.channelsForAlarm = [&](DeviceIteminfo *record, int channel) {
        ydChannelData *c = channelOf(record, channel);
        return c ? QList<ydChannelData *>{c} : QList<ydChannelData *>{};
    };

    DevMsgDistributor distributor;
    // The statements of each log write, made into the reference's rows only
    // after the storm, so that the GUI thread's figures are the program's.
    std::vector<QList<AlarmLogStatement>> written;
    long long entries = 0;
    DistributorHooks &dh = distributor.hooks();
    // The device record's part: its report handler's reader of alarm lists,
    // each report of it to the distributor.
    dh.deliver = [&](quint64 id, int type, const QJsonObject &json) {
        const auto it = recordOfKey.find(id);
        if (it == recordOfKey.end() || type != 0)
            return false;
        const devreport::AlarmList list = devreport::readAlarmList(json, kChannels);
        for (const devreport::AlarmAction &a : list.actions)
            if (a.what == devreport::AlarmAction::Report) {
                ++entries;
                distributor.pushAlarm(it->second, a.kind, a.channel, a.value, list.time);
            }
        return true;
    };
    dh.addAlarm = [&](DeviceIteminfo *record, const AlarmCacheEntry &entry) { return list.addAlarm(record, entry); };
    dh.logStatement = [&](DeviceIteminfo *record, const AlarmCacheEntry &entry) {
        return alarm_modelitem(record, entry, channelOf(record, entry.channel)).logStatement;
    };
    dh.writeLog = [&](const QList<AlarmLogStatement> &statements) {
        QList<LogStatement> out;
        for (const AlarmLogStatement &s : statements)
            out.append({s.sql, s.values});
        written.push_back(statements);
        YdAlarmLogTable::postAlarmDbJob(out);
    };

    LoginSink sink;
    std::vector<ydDev *> objects;
    const quint16 port = sim.port(QStringLiteral("sdk"));
    for (int i = 0; i < devices; ++i) {
        ydDev *dev = yd_dev_create(0);
        ydLoginParam p;
        p.receiver = &sink;
        p.json = QStringLiteral("{\"ip or id\": \"127.0.0.1\", \"port\": %1, \"user\": \"admin\", \"password\": \"admin\"}")
                     .arg(port)
                     .toUtf8();
        p.deviceKey = kFirstKey + quint64(i);
        dev->login(p);
        objects.push_back(dev);
    }
    if (!waitFor([&] { return sink.loggedIn == devices; }, 120000)) {
        std::fprintf(stderr, "only %d of %d devices logged in\n", sink.loggedIn, devices);
        return 1;
    }
    waitFor([] { return false; }, 500); // the registrations reach the alarm worker

    // What the logged-in devices cost without alarms (their connections'
    // threads), over a quiet stretch: the per-alarm figure is also given
    // above this.
    double idleCpuPerSec = 0;
    {
        const double c0 = processCpu();
        QElapsedTimer t;
        t.start();
        waitFor([] { return false; }, 3000);
        idleCpuPerSec = (processCpu() - c0) / (t.nsecsElapsed() / 1e9);
    }

    StallMeter meter;
    const double cpu0 = processCpu();
    QElapsedTimer wall;
    wall.start();
    const QJsonObject started = sim.command(QStringLiteral("sdk"), QStringLiteral("alarm_storm"),
                                            {{"per_second", perSecond}, {"seconds", seconds}, {"channels", kChannels}});
    meter.start();
    if (!started.value("started").toBool()) {
        std::fprintf(stderr, "the storm did not start\n");
        return 1;
    }
    // The status is asked only after the storm's time (each ask is a round
    // trip on the GUI thread).
    waitFor([&] { return wall.elapsed() >= qint64(seconds) * 1000 + 500; }, seconds * 1000 + 1000);
    QJsonObject status;
    qint64 askedAt = -1;
    waitFor(
        [&] {
            if (askedAt >= 0 && wall.elapsed() - askedAt < 250)
                return false;
            askedAt = wall.elapsed();
            // The simulator answers on its own time: not a stall of the program.
            meter.excluding([&] { status = sim.command(QStringLiteral("sdk"), QStringLiteral("alarm_storm_status")); });
            return !status.value("running").toBool();
        },
        120000);
    const double stormCpu = processCpu() - cpu0;
    const double stormSecs = wall.nsecsElapsed() / 1e9;
    const long long sent = status.value("sent").toVariant().toLongLong();
    // Every sent alarm reaches the distributor, then its cache drains.
    waitFor([&] { return entries >= sent; }, 60000);
    waitFor([&] { return distributor.cachedCount() == 0; }, 600000);
    waitFor([] { return false; }, DevMsgDistributor::kIntervalMs + 100); // the last batch's write is posted
    meter.stop();
    long long logged = -1;
    waitFor(
        [&] {
            logged = loggedRows(alarmDb);
            return logged >= sent;
        },
        30000);
    const double cpu = processCpu() - cpu0;
    const double drainSecs = wall.nsecsElapsed() / 1e9;

    std::vector<std::vector<BareRow>> batches;
    for (const QList<AlarmLogStatement> &statements : written) {
        std::vector<BareRow> batch;
        for (const AlarmLogStatement &s : statements) {
            if (s.isEmpty())
                continue;
            BareRow row;
            row.sql = s.sql.toStdString();
            for (const QVariant &v : s.values)
                row.values.push_back(bareValue(v));
            batch.push_back(std::move(row));
        }
        batches.push_back(std::move(batch));
    }
    long long bareStored = 0;
    size_t bareRows = 0;
    for (const auto &b : batches)
        bareRows += b.size();
    const double bareCpu = bareLoop(barePath, batches, &bareStored);

    const double usPerAlarm = logged > 0 ? cpu * 1e6 / double(logged) : -1;
    const double aboveIdle = cpu - idleCpuPerSec * drainSecs;
    const double usAboveIdle = logged > 0 ? aboveIdle * 1e6 / double(logged) : -1;
    const double usPerBareRow = bareRows ? bareCpu * 1e6 / double(bareRows) : -1;
    std::printf("devices                         %d (logins of one simulated SDK face), %d channels each\n", devices,
                kChannels);
    std::printf("storm                           %d alarms/s in all for %d s, late by at most %.1f ms\n", perSecond,
                seconds, status.value("late_ms").toDouble());
    std::printf("alarms sent                     %lld (%d messages to %d links)\n", sent,
                status.value("messages").toInt(), status.value("links").toInt());
    std::printf("entries decoded                 %lld (short messages %llu)\n", entries,
                static_cast<unsigned long long>(handling->shortMessageCount()));
    std::printf("alarm log rows                  %lld\n", logged);
    std::printf("shed by the distributor         %llu (logged, not listed)\n",
                static_cast<unsigned long long>(distributor.shedCount()));
    std::printf("longest GUI-thread stall        %.1f ms, %.1f s into the storm, of it %.1f ms waiting for a CPU (its "
                "own CPU over a gap at most %.1f ms)\n",
                meter.worstStallMs(), meter.worstAtMs() / 1000, meter.worstGapRunQueueWaitMs(), meter.worstBusyMs());
    std::printf("process CPU, storm              %.2f s over %.1f s\n", stormCpu, stormSecs);
    std::printf("process CPU, until rows written %.2f s over %.1f s: %.2f us per alarm\n", cpu, drainSecs, usPerAlarm);
    std::printf("process CPU with no alarms      %.2f s per s: above it %.2f us per alarm\n", idleCpuPerSec,
                usAboveIdle);
    std::printf("bare sqlite3 loop               %zu rows in %zu transactions, %.3f s CPU: %.2f us per row (%lld "
                "stored)\n",
                bareRows, batches.size(), bareCpu, usPerBareRow, bareStored);

    const bool allLogged = logged == sent && sent > 0;
    const bool bareOk = bareCpu >= 0 && bareStored == (long long)bareRows;
    std::printf("bench_alarm_storm: %lld of %lld alarms logged%s, longest GUI stall %.1f ms (target < 50%s), "
                "CPU %.1f us per alarm (%.1f above the idle devices) against %.2f us per row of the reference bare "
                "sqlite3 C API loop (ratio %.0f, above idle %.0f)%s\n",
                logged, sent, allLogged ? "" : " (ROWS MISSING)", meter.worstStallMs(),
                meter.worstStallMs() < 50 ? "" : ", OVER", usPerAlarm, usAboveIdle, usPerBareRow,
                usPerBareRow > 0 ? usPerAlarm / usPerBareRow : 0.0, usPerBareRow > 0 ? usAboveIdle / usPerBareRow : 0.0,
                bareOk ? "" : " (REFERENCE FAILED)");

    for (ydDev *dev : objects) {
        devBase *b = dev;
        yd_dev_destroy(&b);
    }
    for (int i = 0; i < devices; ++i)
        handling->postUnregisterDevice(kFirstKey + quint64(i));
    AlarmEnv::install(nullptr);
    DataBaseWrap::release(QStringLiteral("Alarm"));
    installAlarmHandling(false);
    sim.stop();
    return allLogged && bareOk ? 0 : 1;
}
