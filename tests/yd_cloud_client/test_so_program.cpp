// The shared library in a program of its own, as an installation runs it: no
// test seam, only the public header. The program runs in a network namespace
// whose own hosts file sends the platform's names to the cloud simulator
// (listening on 443 there) and whose CA bundle holds the test CA; a veth link
// leads to a namespace where a simulated device answers the LAN search.
// Skipped where namespaces are not permitted.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTimeZone>
#include <QDateTime>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "../search/netns_lab.h"
#include "date_text.h"
#include "log.h"
#include "record_file.h"
#include "record_test_util.h"
#include "cloud_test_env.h"
#include "cs_nginx_site.h"
#include "cs_video_segments.h"
#include "devsim_process.h"
#include "test_support.h"

using namespace ydc_test;

namespace {

// The files `ip netns exec` puts over /etc inside the namespace: the hosts
// file and /etc/ssl with the given CA bundle (and the system's OpenSSL
// configuration). Removed with the object.
class NetnsEtc {
public:
    NetnsEtc(const QString &ns, const QByteArray &hosts, const QByteArray &ca_bundle) : m_dir("/etc/netns/" + ns)
    {
        QDir().mkpath(m_dir + "/ssl/certs");
        m_ok = write(m_dir + "/hosts", hosts) && write(m_dir + "/ssl/certs/ca-certificates.crt", ca_bundle);
        QFile cnf("/etc/ssl/openssl.cnf");
        if (m_ok && cnf.open(QIODevice::ReadOnly))
            m_ok = write(m_dir + "/ssl/openssl.cnf", cnf.readAll());
    }
    ~NetnsEtc() { QDir(m_dir).removeRecursively(); }
    bool ok() const { return m_ok; }

private:
    static bool write(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
    }
    QString m_dir;
    bool m_ok = false;
};

// The program over its stdin/stdout: command answers in order, callback
// events kept until a test takes them.
class SoProgram {
public:
    ~SoProgram()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(3000);
        }
    }
    // Outside any namespace: for what needs no network.
    bool start_here()
    {
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(YD_CLOUD_SO_PROGRAM, QStringList());
        return m_proc.waitForStarted(10000);
    }
    // Before start: one more variable of the program's environment.
    void set_env(const QString &name, const QString &value)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(name, value);
        m_proc.setProcessEnvironment(env);
    }
    bool start(const QString &ns)
    {
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start("ip", {"netns", "exec", ns, YD_CLOUD_SO_PROGRAM});
        return m_proc.waitForStarted(10000);
    }
    QJsonObject command(const QString &line)
    {
        m_proc.write(line.toUtf8() + "\n");
        m_proc.waitForBytesWritten(5000);
        QJsonObject answer;
        read_until([&](const QJsonObject &o) {
            if (!o.contains("cmd"))
                return false;
            answer = o;
            return true;
        });
        return answer;
    }
    // The first event not taken yet that `match` accepts; empty when none
    // came in time.
    QJsonObject take_event(const std::function<bool(const QJsonObject &)> &match, int timeout_ms = 15000)
    {
        QJsonObject found;
        const auto pick = [&] {
            for (size_t i = 0; i < m_events.size(); ++i)
                if (match(m_events[i])) {
                    found = m_events[i];
                    m_events.erase(m_events.begin() + long(i));
                    return true;
                }
            return false;
        };
        if (!pick())
            read_until([&](const QJsonObject &) { return pick(); }, timeout_ms);
        return found;
    }
    // Every event read so far that `match` accepts, in arrival order, taken.
    std::vector<QJsonObject> take_all(const std::function<bool(const QJsonObject &)> &match)
    {
        std::vector<QJsonObject> out, rest;
        for (const QJsonObject &e : m_events)
            (match(e) ? out : rest).push_back(e);
        m_events.swap(rest);
        return out;
    }
    // Ends the program by closing its input; its exit code, -1 when it hung.
    int finish()
    {
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(10000))
            return -1;
        return m_proc.exitStatus() == QProcess::NormalExit ? m_proc.exitCode() : -1;
    }

private:
    // Reads lines (events kept) until `done` accepts one.
    void read_until(const std::function<bool(const QJsonObject &)> &done, int timeout_ms = 15000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeout_ms) {
            while (m_proc.canReadLine()) {
                const QJsonObject o = QJsonDocument::fromJson(m_proc.readLine()).object();
                if (o.contains("event"))
                    m_events.push_back(o);
                if (done(o))
                    return;
            }
            if (m_proc.state() == QProcess::NotRunning)
                return;
            m_proc.waitForReadyRead(int(std::max<qint64>(1, timeout_ms - t.elapsed())));
        }
    }
    QProcess m_proc;
    std::vector<QJsonObject> m_events;
};

QJsonValue parsed(const QJsonValue &text)
{
    const QJsonDocument d = QJsonDocument::fromJson(text.toString().toUtf8());
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

QString msg_of(const QJsonObject &event)
{
    return parsed(event.value("head")).toObject().value("msg").toString();
}

std::function<bool(const QJsonObject &)> result_of(const QString &msg)
{
    return [msg](const QJsonObject &e) { return e.value("event") == "result" && msg_of(e) == msg; };
}

std::function<bool(const QJsonObject &)> status_notice(const QString &status)
{
    return [status](const QJsonObject &e) {
        return e.value("event") == "notice" && parsed(e.value("json")).toObject().value("status") == status;
    };
}

QString account_device(const QString &did)
{
    return QString(R"({"did":"%1","cloud_id":"c-%1","KI":"a2V5","name":"cam %1",)"
                   R"("dev_info":{"device_info":{"stream_encryption":["AES-128-CBC"]},"channel_info":[]}})")
        .arg(did);
}

QString host_name()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return QString::fromLocal8Bit(name);
}

// What a "watch" of the program saw: each play time shown, in the order
// shown, and when (ms into the watch) it was first seen.
struct Watched {
    std::vector<qint64> times, at;
    qint64 presented = 0;
    // The watch for a failure message: media ms from `base` at wall ms.
    std::string text(qint64 base) const
    {
        std::string out;
        for (size_t i = 0; i < times.size(); ++i)
            out += std::to_string(times[i] - base) + "@" + std::to_string(at[i]) + " ";
        return out + "presented " + std::to_string(presented);
    }
    // Play times that went backwards.
    int backwards() const
    {
        int n = 0;
        for (size_t i = 1; i < times.size(); ++i)
            n += times[i] < times[i - 1] ? 1 : 0;
        return n;
    }
    // Milliseconds of media per millisecond of wall time, over the times
    // that changed during the watch (the first may be a picture shown
    // before it); 0 without three of them.
    double pace() const
    {
        if (times.size() < 4 || at.back() == at[1])
            return 0;
        return double(times.back() - times[1]) / double(at.back() - at[1]);
    }
};

Watched watch(SoProgram &prog, int ms)
{
    const QJsonObject o = prog.command(QString("watch %1").arg(ms));
    Watched w;
    for (const QJsonValue &v : o.value("times").toArray())
        w.times.push_back(v.toVariant().toLongLong());
    for (const QJsonValue &v : o.value("at").toArray())
        w.at.push_back(v.toVariant().toLongLong());
    w.presented = o.value("presented").toVariant().toLongLong();
    return w;
}

std::function<bool(const QJsonObject &)> stream_status(const QString &src, const QString &status)
{
    return [src, status](const QJsonObject &e) {
        return e.value("event") == "status" && e.value("src") == src &&
               parsed(e.value("json")).toObject().value("status") == status;
    };
}

// The frame times of an H.264 record cut into one-second segments.
struct CloudRecord {
    qint64 id;
    QString folder;
    quint64 s_time;
    std::vector<cs_test::video_segment> segs;
    QJsonObject json() const
    {
        QJsonObject index;
        for (const auto &s : segs)
            index.insert(QString::fromStdString(s.name), QString::fromStdString(s.index_value()));
        return {{"id", id},
                {"folder", folder},
                {"s_time", qint64(s_time)},
                {"e_time", qint64(s_time + segs.size())},
                {"index", index}};
    }
};

// The client namespace's hosts file: `names` on 127.0.0.1 beside
// localhost, then the lines `more`.
QByteArray netns_hosts(const QString &names, const QString &more = QString())
{
    return ("127.0.0.1 localhost\n127.0.0.1 " + names + "\n" + more).toUtf8();
}

// The simulator listens on 443 inside the namespace; the route list sends
// the library to its IoT port there.
void start_platform(CloudSim &sim, const QString &ns)
{
    sim.set_launcher({"ip", "netns", "exec", ns}, 443);
    ASSERT_TRUE(sim.start(QJsonObject{{"host", k_host}, {"app", k_app}})) << sim.error().toStdString();
    sim.command("set_route", {{"area", "eu"},
                              {"country", "DE"},
                              {"status", 200},
                              {"body", QString(R"({"ip_list":["127.0.0.1"],"port":%1})").arg(sim.iot_port())}});
}

} // namespace

TEST(SharedLibraryProgram, SignsInFollowsDeviceStatesSearchesTheLanAndEnds)
{
    NetnsLab lab(1);
    REQUIRE_LAB(lab);
    const TestCerts &certs = test_certs();
    ASSERT_TRUE(certs.error.isEmpty()) << certs.error.toStdString();
    const QString platform = QString("%1 info.%1 routeeu.%1 C.%1").arg(k_host);
    // The host's own name gives the LAN search its interface: the client
    // side of the link (x.x.x.1 beside the device's x.x.x.2).
    const QString client_addr = lab.link(1).deviceAddr.chopped(1) + "1";
    const NetnsEtc etc(lab.client(), netns_hosts(platform, client_addr + " " + host_name() + "\n"),
                       certs.ca_pem.toUtf8());
    if (!etc.ok())
        GTEST_SKIP() << "the network namespace's /etc files cannot be written here";

    CloudSim sim;
    ASSERT_NO_FATAL_FAILURE(start_platform(sim, lab.client()));
    sim.command("set_devices", {{"body", R"({"devs":[)" + account_device("D1") + "," + account_device("D2") + "]}"}});

    yd::test::DevSimProcess devices;
    devices.setLauncher({"ip", "netns", "exec", lab.link(1).ns});
    const QJsonArray answering{QJsonObject{{"dev_name", "nvr-a"}, {"mac", "00:11:22:33:44:01"}, {"flag_34", true},
                                           {"channel_num", 8}, {"media_port", 9000}},
                               QJsonObject{{"dev_name", "ipc-b"}, {"mac", "00:11:22:33:44:02"}}};
    ASSERT_TRUE(devices.start({"discovery"}, {{"discovery", QJsonObject{{"iface_addr", lab.link(1).deviceAddr},
                                                                          {"devices", answering}}}}))
        << devices.error().toStdString();

    yd::test::TempDir cache;
    SoProgram prog;
    ASSERT_TRUE(prog.start(lab.client()));
    ASSERT_EQ(prog.command("init " + QJsonDocument(QJsonObject{{"cache_directory", cache.path()}})
                                         .toJson(QJsonDocument::Compact))
                  .value("ret"),
              0);
    const QJsonObject version = prog.command("version");
    EXPECT_EQ(version.value("ret"), 0);
    EXPECT_FALSE(version.value("text").toString().isEmpty());

    // Sign in: discovery over HTTPS by name, then the IoT server; the
    // account's device list and the state subscription follow.
    ASSERT_TRUE(prog.command(QString(R"(queue {"server":"DE:%1","app name":"%2"})").arg(k_host, k_app))
                    .value("ok")
                    .toBool());
    const int login = prog.command(R"(call /usr/auth_pwd {"usr":"a","pwd":"secret"})").value("ret").toInt();
    ASSERT_GT(login, 0);
    const QJsonObject signed_in = prog.take_event(result_of("/usr/auth_pwd"));
    ASSERT_FALSE(signed_in.isEmpty()) << "no answer to the sign-in";
    EXPECT_EQ(parsed(signed_in.value("head")).toObject().value("ret"), "ok");
    const QJsonObject account = prog.take_event(result_of("/usr/sub_usr_info"));
    ASSERT_FALSE(account.isEmpty());
    EXPECT_EQ(account.value("seq").toInt(), login) << "subscriptions answer under the sign-in's number";
    QSet<QString> dids;
    for (const QJsonValue &d : parsed(account.value("body")).toObject().value("devs").toArray())
        dids.insert(d.toObject().value("did").toString());
    EXPECT_EQ(dids, (QSet<QString>{"D1", "D2"}));
    ASSERT_FALSE(prog.take_event(result_of("/usr/sub_dev_state")).isEmpty());
    ASSERT_FALSE(prog.take_event(status_notice("subscribed")).isEmpty());

    QSet<QString> discovery_hosts;
    for (const QJsonValue &e : sim.command("http_log").value("log").toArray())
        discovery_hosts.insert(e.toObject().value("host").toString());
    EXPECT_EQ(discovery_hosts, (QSet<QString>{QString("info.") + k_host, QString("routeeu.") + k_host}));

    // Until a state push names the sign-in, the registry does not hold it:
    // a network change touches no connection.
    EXPECT_EQ(prog.command("network_changed").value("ret"), 0);

    // Pushes: D1 comes online, then goes offline.
    for (const bool online : {true, false}) {
        const QString body = QString(R"([{"did":"D1","online":%1}])").arg(online ? "true" : "false");
        ASSERT_EQ(sim.command("push", {{"body", body}}).value("sent").toInt(), 1);
        const QJsonObject pushed = prog.take_event(result_of("/usr/sub_dev_state"));
        ASSERT_FALSE(pushed.isEmpty()) << "push online=" << online << " not seen";
        EXPECT_EQ(pushed.value("seq").toInt(), login);
        const QJsonObject state = parsed(pushed.value("body")).toArray().at(0).toObject();
        EXPECT_EQ(state.value("did"), "D1");
        EXPECT_EQ(state.value("online").toBool(), online);
    }
    EXPECT_EQ(sim.command("stats").value("connections_total").toInt(), 1);

    // Now the registry knows the sign-in: a network change reconnects it and
    // it subscribes again.
    EXPECT_EQ(prog.command("network_changed").value("ret"), 0);
    ASSERT_FALSE(prog.take_event(result_of("/usr/sub_usr_info")).isEmpty()) << "no new subscription";
    EXPECT_EQ(sim.command("stats").value("connections_total").toInt(), 2);

    // LAN search beside the desktop's full discovery classes.
    ASSERT_TRUE(prog.command(R"(search {"delay":3,"time":60000})").value("ok").toBool());
    QStringList found;
    for (int i = 0; i < 2; ++i) {
        const QJsonObject e = prog.take_event([](const QJsonObject &o) { return o.value("event") == "found"; });
        ASSERT_FALSE(e.isEmpty()) << "device " << i << " not found";
        const QJsonObject report = parsed(e.value("json")).toObject();
        found << report.value("dev name").toString();
        EXPECT_EQ(report.size(), 34) << "the desktop-only field stays unknown to the library";
    }
    found.sort();
    EXPECT_EQ(found, (QStringList{"ipc-b", "nvr-a"}));
    EXPECT_EQ(prog.command("stop_search").value("ret"), 0);
    EXPECT_FALSE(prog.take_event([](const QJsonObject &o) { return o.value("event") == "search_end"; }).isEmpty());
    const QJsonObject full = prog.command("full_classes");
    EXPECT_TRUE(full.value("ok").toBool()) << full.value("why").toString().toStdString();

    // A half-duplex talk to D1 as an application drives it: the floor, its
    // own sound, the voice and the microphone switch, then the stop.
    ASSERT_TRUE(prog.command(R"(talk {"did":"D1","msg_id":"t1","talk mode":"half duplex"})").value("ok").toBool());
    EXPECT_EQ(prog.command("talk_floor").value("ret"), 0);
    EXPECT_EQ(prog.command("talk_data").value("ret"), 0);
    EXPECT_EQ(prog.command(R"(talk_voice {"mode":"old_uncle"})").value("ret"), 0);
    EXPECT_EQ(prog.command("talk_voice not json").value("ret"), -3);
    EXPECT_EQ(prog.command("talk_mic off").value("ret"), 0);
    EXPECT_EQ(prog.command("talk_mic on").value("ret"), 0);
    EXPECT_EQ(prog.command("talk_unfloor").value("ret"), 0);
    EXPECT_EQ(prog.command("stop_talk").value("ret"), 0);
    EXPECT_EQ(prog.command("talk_floor").value("ret"), -16) << "the handle is gone";

    // A clean end: the queue goes, the library stops, the program exits.
    EXPECT_EQ(prog.command("destroy_queue").value("ret"), 0);
    EXPECT_EQ(prog.command("uninit").value("ret"), 0);
    EXPECT_EQ(prog.finish(), 0);
    EXPECT_FALSE(QDir(cache.path()).entryList(QDir::Files).isEmpty()) << "discovery answers are cached";
}

// The program plays a local record file as an application does: pictures
// reach its memory window, the play time follows a seek, a pause holds it,
// and a recording made on request reads back, with its times and cover.
TEST(SharedLibraryProgram, PlaysSeeksPausesAndRecordsALocalFile)
{
    record_test::temp_dir dir;
    const std::string path = dir.path("four_seconds.ydf");
    constexpr uint64_t base = 1700000000000000ull;
    {
        const auto units = record_test::make_video(dir, "libx264", 20, 5, 176, 144);
        ASSERT_FALSE(units.empty());
        // The desktop player's writer: the library plays what it records.
        ydplay::RecordWriter w;
        ASSERT_TRUE(w.create(path));
        for (size_t i = 0; i < 100; ++i) {
            const auto &u = units[i % units.size()];
            std::vector<uint8_t> f =
                record_test::video_frame(1, u.key, base + i * 40000, u.payload, 176, 144);
            yd_cloud::yd_frame_header::put(f.data(), yd_cloud::yd_frame_header::off_sequence, 4, i + 1);
            yd_cloud::yd_frame_header::put(f.data(), yd_cloud::yd_frame_header::off_time_stamp, 8, i * 40000);
            ASSERT_TRUE(w.write(f.data(), f.size()));
        }
        ASSERT_TRUE(w.close());
    }
    yd::test::TempDir cache;
    SoProgram prog;
    ASSERT_TRUE(prog.start_here());
    ASSERT_EQ(prog.command("init " + QJsonDocument(QJsonObject{{"cache_directory", cache.path()}})
                                         .toJson(QJsonDocument::Compact))
                  .value("ret"),
              0);
    const QString start = QJsonDocument(QJsonObject{{"file name", QString::fromStdString(path)}})
                              .toJson(QJsonDocument::Compact);
    ASSERT_TRUE(prog.command("local " + start).value("ok").toBool());
    const auto status = [](const char *text) {
        return [text](const QJsonObject &e) {
            return e.value("event") == "status" && parsed(e.value("json")).toObject().value("status") == text;
        };
    };
    EXPECT_FALSE(prog.take_event(status("network frame arrieved")).isEmpty());
    const auto time_ms = [&] { return prog.command("time_ms").value("ret").toVariant().toLongLong(); };
    ASSERT_TRUE(yd::test::waitUntil([&] { return time_ms() != 0; }));
    EXPECT_TRUE(yd::test::waitUntil([&] { return prog.command("presented").value("ret").toInt() > 0; }));
    const QJsonObject t = prog.command("time");
    EXPECT_EQ(t.value("ret"), 0);
    EXPECT_EQ(t.value("text").toString().size(), 19);

    const qint64 target_ms = qint64(base / 1000) + 3000;
    const QString seek_text = QString::fromStdString(yd_cloud::usec_to_time_string(target_ms * 1000));
    EXPECT_EQ(prog.command("seek " + seek_text).value("ret"), 0);
    EXPECT_TRUE(yd::test::waitUntil([&] { return time_ms() >= target_ms; }, 1500));

    EXPECT_EQ(prog.command(R"(mode {"operation type":"pause"})").value("ret"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const qint64 held = time_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(time_ms(), held) << "a pause holds the picture";
    EXPECT_EQ(prog.command(R"(mode {"operation type":"no such mode"})").value("ret"), -8);

    // From the start again at normal speed, recorded for a while.
    EXPECT_EQ(prog.command(R"(mode {"operation type":"normal"})").value("ret"), 0);
    // The recording taps what arrives: asked before the seek, it takes the
    // frames read from the new place on.
    const std::string out = dir.path("recorded.ydf");
    const QString rec = QJsonDocument(QJsonObject{{"file name", QString::fromStdString(out)}})
                            .toJson(QJsonDocument::Compact);
    // A recording that could never be written is refused at once.
    QDir().mkpath(QString::fromStdString(dir.path("a_folder.ydf")));
    const struct {
        std::string name;
        int ret;
    } refused[] = {{dir.path("no_extension"), -21}, {dir.path("a_folder.ydf"), -20}};
    for (const auto &r : refused) {
        const QString json = QJsonDocument(QJsonObject{{"file name", QString::fromStdString(r.name)}})
                                 .toJson(QJsonDocument::Compact);
        EXPECT_EQ(prog.command("record " + json).value("ret"), r.ret) << r.name;
    }
    EXPECT_EQ(prog.command("record " + rec).value("ret"), 0);
    EXPECT_EQ(prog.command("seek " + QString::fromStdString(yd_cloud::usec_to_time_string(int64_t(base)))).value("ret"), 0);
    EXPECT_FALSE(prog.take_event([](const QJsonObject &e) { return e.value("event") == "recorded"; }).isEmpty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(prog.command("stop_record").value("ret"), 0);
    // The player's reader finds the recording's key frames and their times.
    ydplay::RecordReader rd;
    ASSERT_EQ(rd.open(out), ydplay::OpenError::None);
    const uint64_t recorded_from = rd.beginTime();
    EXPECT_GE(recorded_from, base);
    EXPECT_GT(rd.endTime(), rd.beginTime());
    std::vector<uint8_t> first;
    ASSERT_TRUE(rd.readFrame(first));
    ASSERT_GT(first.size(), yd_cloud::yd_frame_header::size);
    EXPECT_EQ(first[yd_cloud::yd_frame_header::off_frame_type], 'I') << "a recording begins with a key frame";
    rd.close();
    // The application reads the recording's times and a cover picture.
    const QJsonObject info = prog.command(
        "file_info " + QJsonDocument(QJsonObject{{"file name", QString::fromStdString(out)},
                                                 {"enable video cover", true},
                                                 {"video cover type", "png"}})
                           .toJson(QJsonDocument::Compact));
    EXPECT_EQ(info.value("ret"), 0);
    const QJsonObject times = parsed(info.value("info")).toObject();
    EXPECT_EQ(times.value("begin time millisecond").toVariant().toLongLong(), qint64((recorded_from + 500) / 1000));
    const QImage cover = QImage::fromData(QByteArray::fromHex(info.value("cover_hex").toString().toLatin1()), "png");
    EXPECT_EQ(cover.size(), QSize(176, 144)) << "no cover of the recording";

    EXPECT_EQ(prog.command("stop_play").value("ret"), 0);
    EXPECT_EQ(prog.command("uninit").value("ret"), 0);
    EXPECT_EQ(prog.finish(), 0);
}

// Cloud storage as an application drives it through the exports: the
// request manager signs in to the simulated platform, which lists two
// recordings of a channel and signs addresses on the object store (nginx on
// 443, by name); the playback draws into its window at the pace of each play
// mode, follows a seek, holds a pause, gives captures, and ends; a download
// writes an MP4 file that ffprobe reads whole.
TEST(SharedLibraryProgram, SearchesPlaysCapturesAndDownloadsACloudStorageChannel)
{
    NetnsLab lab(0);
    REQUIRE_LAB(lab);
    const TestCerts &certs = test_certs();
    ASSERT_TRUE(certs.error.isEmpty()) << certs.error.toStdString();
    // The platform's names on the simulator, the store's on nginx beside it.
    const QString platform = QString("%1 info.%1 routeeu.%1").arg(k_host);
    const NetnsEtc etc(lab.client(), netns_hosts(platform, QString("127.0.0.2 cs.%1\n").arg(k_host)),
                       certs.ca_pem.toUtf8());
    if (!etc.ok())
        GTEST_SKIP() << "the network namespace's /etc files cannot be written here";

    // Two recordings back to back, four seconds each, 25 frames a second
    // and a key frame at every second.
    record_test::temp_dir media;
    const quint64 s_time = 1800000000;
    std::vector<CloudRecord> records{{700, "cid7/0/a/", s_time, {}}, {701, "cid7/0/b/", s_time + 4, {}}};
    cs_test::NginxSite store;
    store.set_launcher({"ip", "netns", "exec", lab.client()});
    for (auto &r : records) {
        r.segs = cs_test::h264_segments(media, 100, 25, r.s_time);
        ASSERT_EQ(r.segs.size(), 4u);
        for (const auto &seg : r.segs)
            store.add(r.folder + QString::fromStdString(seg.name), QByteArray::fromStdString(seg.file));
    }
    ASSERT_TRUE(store.start("127.0.0.2", 443, true)) << store.error().toStdString();

    CloudSim sim;
    ASSERT_NO_FATAL_FAILURE(start_platform(sim, lab.client()));
    sim.command("cs_records", {{"records", QJsonArray{records[0].json(), records[1].json()}},
                               {"store", QString("https://cs.%1/").arg(k_host)}});

    yd::test::TempDir cache;
    SoProgram prog;
    // The application's clock shows another zone than the platform's UTC:
    // play times come to it, and go back from it, as its local times.
    const QTimeZone zone("Asia/Tokyo");
    ASSERT_TRUE(zone.isValid());
    prog.set_env("TZ", "Asia/Tokyo");
    ASSERT_TRUE(prog.start(lab.client()));
    ASSERT_EQ(prog.command("init " + QJsonDocument(QJsonObject{{"cache_directory", cache.path()}})
                                         .toJson(QJsonDocument::Compact))
                  .value("ret"),
              0);
    // The cloud-storage requests are the application's to allow.
    EXPECT_EQ(prog.command(R"(register [{"msg":"/usr/get_cloud_storage_msg","auth":true},)"
                           R"({"msg":"/usr/get_msg_index","auth":true},{"msg":"/usr/get_presigned_url","auth":true}])")
                  .value("ret"),
              0);
    ASSERT_TRUE(prog.command(QString(R"(queue {"server":"DE:%1","app name":"%2"})").arg(k_host, k_app))
                    .value("ok")
                    .toBool());
    ASSERT_GT(prog.command(R"(call /usr/auth_pwd {"usr":"a","pwd":"secret"})").value("ret").toInt(), 0);
    ASSERT_FALSE(prog.take_event(result_of("/usr/auth_pwd")).isEmpty()) << "no answer to the sign-in";

    // The search lists both recordings of the channel. Every time the
    // application gives is on its own clock: 17:00 in Tokyo is 08:00 UTC,
    // when the recordings begin.
    ASSERT_TRUE(prog.command(R"(cs_create {"cloud_id":"cid7","channel":0,"begin time":"2027-01-15 17:00:00",)"
                             R"("end time":"2027-01-15 18:00:00","record type":1})")
                    .value("ok")
                    .toBool());
    ASSERT_EQ(prog.command("cs_search").value("ret"), 0);
    const QJsonObject found = prog.take_event([](const QJsonObject &e) { return e.value("event") == "cs_found"; });
    ASSERT_FALSE(found.isEmpty()) << "no search answer";
    QSet<qint64> ids;
    for (const QJsonValue &m : parsed(found.value("body")).toObject().value("msgs").toArray())
        ids.insert(m.toObject().value("id").toVariant().toLongLong());
    EXPECT_EQ(ids, (QSet<qint64>{700, 701}));

    // Playback from the first second on: pictures in frame order at the
    // frames' own pace.
    const qint64 base_ms = qint64(s_time) * 1000;
    const auto frame_time = [&](qint64 t, qint64 step) { return t >= base_ms && (t - base_ms) % step == 0; };
    ASSERT_EQ(prog.command("cs_play {}").value("ret"), 0);
    EXPECT_FALSE(prog.take_event(stream_status("cs", "network frame arrieved")).isEmpty());
    ASSERT_TRUE(yd::test::waitUntil([&] { return prog.command("time_ms").value("ret").toVariant().toLongLong() > 0; }));
    struct Stretch {
        const char *mode; // the play mode the stretch runs in
        int ms;           // how long it is watched
        qint64 step;      // the media time between two pictures shown
        double min_pace, max_pace;
    };
    const Stretch normal{"normal", 1200, 40, 0.6, 1.5}, fast2{"2 times faster", 800, 40, 1.4, 3.0};
    const auto run_stretch = [&](const Stretch &st) {
        SCOPED_TRACE(st.mode);
        EXPECT_EQ(prog.command(QString(R"(mode {"operation type":"%1"})").arg(st.mode)).value("ret"), 0);
        const Watched w = watch(prog, st.ms);
        EXPECT_EQ(w.backwards(), 0) << "pictures out of order";
        // A restarted delivery has no time until its first picture (0).
        for (qint64 t : w.times)
            EXPECT_TRUE(t == 0 || frame_time(t, st.step)) << t - base_ms << " ms is no time of a picture shown in this mode";
        EXPECT_GE(w.pace(), st.min_pace) << w.text(base_ms);
        EXPECT_LE(w.pace(), st.max_pace);
        EXPECT_GT(w.presented, 0);
        return w;
    };
    const Watched at_normal = run_stretch(normal);
    ASSERT_GE(at_normal.times.size(), 10u) << "too few pictures at normal speed";
    run_stretch(fast2);

    // A pause holds the picture; normal speed goes on from it.
    EXPECT_EQ(prog.command(R"(mode {"operation type":"pause"})").value("ret"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Watched held = watch(prog, 400);
    EXPECT_EQ(held.times.size(), 1u) << "a pause shows no other picture";
    const Watched resumed = run_stretch(normal);
    ASSERT_FALSE(resumed.times.empty());
    EXPECT_GE(resumed.times.front(), held.times.front());

    // A seek back into the first recording plays on from there.
    const qint64 seek_ms = base_ms + 1000;
    const QString seek_text = formatDateTime(QDateTime::fromMSecsSinceEpoch(seek_ms, zone), "yyyy-MM-dd hh:mm:ss");
    EXPECT_EQ(prog.command("seek " + seek_text).value("ret"), 0);
    ASSERT_TRUE(yd::test::waitUntil([&] {
        const qint64 t = prog.command("time_ms").value("ret").toVariant().toLongLong();
        return t >= seek_ms && t < resumed.times.back();
    })) << "the play time did not follow the seek";
    const Watched after_seek = run_stretch(normal);
    ASSERT_FALSE(after_seek.times.empty());
    EXPECT_LT(after_seek.times.back(), seek_ms + 3000);

    // Captures of the picture on show, at its size and scaled down.
    struct Capture {
        QString name;
        int width, height; // asked for; 0: the picture's own
        QSize size;        // of the file written
        const char *format;
    };
    const std::vector<Capture> captures{{"shot.png", 0, 0, {176, 144}, "png"},
                                        {"small.jpg", 88, 72, {88, 72}, "jpeg"},
                                        {"big.bmp", 352, 288, {176, 144}, "bmp"}};
    for (const Capture &c : captures) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = QString::fromStdString(media.path(c.name.toStdString()));
        const QJsonObject ask{{"picture name", path}, {"picture name width", c.width}, {"picture name height", c.height}};
        ASSERT_TRUE(prog.command("capture " + QJsonDocument(ask).toJson(QJsonDocument::Compact)).value("ok").toBool());
        const QJsonObject done = prog.take_event([](const QJsonObject &e) { return e.value("event") == "captured"; });
        EXPECT_EQ(parsed(done.value("json")).toObject().value("result"), "save picture success");
        EXPECT_EQ(prog.command("capture_stop").value("ret"), 0);
        QImage shot;
        ASSERT_TRUE(shot.load(path, c.format)) << "the capture is no " << c.format << " image";
        EXPECT_EQ(shot.size(), c.size);
    }

    // Four times faster: only the key frames, one a second, four a second.
    const Stretch fast4{"4 times faster", 1500, 1000, 2.5, 6.0};
    run_stretch(fast4);
    // The end of the second recording ends the playback.
    EXPECT_FALSE(prog.take_event(stream_status("cs", "file net end"), 20000).isEmpty());
    EXPECT_FALSE(prog.take_event(stream_status("cs", "file play end"), 20000).isEmpty());
    EXPECT_EQ(prog.command("cs_stop_play").value("ret"), 0);
    EXPECT_EQ(prog.command("time_ms").value("ret").toVariant().toLongLong(), 0) << "no playback, no time";

    // A download of both recordings into an MP4 file: every frame reads back.
    const std::string file = media.path("cloud.mp4");
    const QJsonObject down{{"begin time", "2027-01-15 17:00:00"},
                           {"end time", "2027-01-15 18:00:00"},
                           {"file name", QString::fromStdString(file)}};
    ASSERT_EQ(prog.command("cs_download " + QJsonDocument(down).toJson(QJsonDocument::Compact)).value("ret"), 0);
    EXPECT_NE(prog.command("cs_download " + QJsonDocument(down).toJson(QJsonDocument::Compact)).value("ret"), 0)
        << "one download at a time";
    ASSERT_FALSE(prog.take_event(stream_status("download", "download ok"), 30000).isEmpty());
    EXPECT_EQ(prog.command("cs_stop_download").value("ret"), 0);
    // Its percents rise to 100, then the source's end: "download ok" came
    // last, once the file was written.
    std::vector<QJsonObject> told =
        prog.take_all([](const QJsonObject &e) { return e.value("event") == "status" && e.value("src") == "download"; });
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(parsed(told.back().value("json")).toObject().value("status"), "file net end");
    int last_percent = -1;
    for (size_t i = 0; i + 1 < told.size(); ++i) {
        const QJsonObject st = parsed(told[i].value("json")).toObject();
        if (st.value("status") != "download percent")
            continue;
        EXPECT_GE(st.value("percent").toInt(), last_percent);
        last_percent = st.value("percent").toInt();
    }
    EXPECT_EQ(last_percent, 100);
    const auto packets = record_test::probe_packets(file, "v");
    EXPECT_EQ(packets.size(), 200u) << "every frame of both recordings";
    EXPECT_EQ(std::count_if(packets.begin(), packets.end(), [](const auto &p) { return p.key; }), 8);

    // A download into a file that cannot be opened fails, as a status, and
    // never says "download ok".
    const QString taken = QString::fromStdString(media.path("taken.mp4"));
    QDir().mkpath(taken);
    const QJsonObject blocked{{"begin time", "2027-01-15 17:00:00"}, {"end time", "2027-01-15 18:00:00"}, {"file name", taken}};
    ASSERT_EQ(prog.command("cs_download " + QJsonDocument(blocked).toJson(QJsonDocument::Compact)).value("ret"), 0);
    EXPECT_FALSE(prog.take_event(stream_status("download", "download failed"), 30000).isEmpty());
    EXPECT_EQ(prog.command("cs_stop_download").value("ret"), 0);
    EXPECT_TRUE(prog.take_all(stream_status("download", "download ok")).empty());

    EXPECT_EQ(prog.command("cs_destroy").value("ret"), 0);
    EXPECT_EQ(prog.command("destroy_queue").value("ret"), 0);
    EXPECT_EQ(prog.command("uninit").value("ret"), 0);
    EXPECT_EQ(prog.finish(), 0);
    // Every segment came from the store by name.
    EXPECT_FALSE(store.served("cid7/0/a/").empty());
    EXPECT_FALSE(store.served("cid7/0/b/").empty());
}

// A live view and a recording as an application starts them: the signed-in
// account's device comes online, the library punches a path to the
// simulated device (its punch servers and the device beside the platform),
// asks it for the channel's live stream and draws the H.264 pictures it
// sends; the play time follows them, a capture shows one, the sub stream
// is asked for, and the view stops. Then a recording of the device plays at each pace, pauses, seeks
// (the device is asked again from the new time) and ends, and a talk sends
// the program's microphone to the device.
TEST(SharedLibraryProgram, PlaysALiveViewAndARecordingAndTalksOverAPunchedPathToTheDevice)
{
    NetnsLab lab(0);
    REQUIRE_LAB(lab);
    const TestCerts &certs = test_certs();
    ASSERT_TRUE(certs.error.isEmpty()) << certs.error.toStdString();
    const QString platform = QString("%1 info.%1 routeeu.%1").arg(k_host);
    const NetnsEtc etc(lab.client(), netns_hosts(platform), certs.ca_pem.toUtf8());
    if (!etc.ok())
        GTEST_SKIP() << "the network namespace's /etc files cannot be written here";

    CloudSim sim;
    ASSERT_NO_FATAL_FAILURE(start_platform(sim, lab.client()));
    const QString key = QString::fromLatin1(QByteArray(40, 'k').toBase64());
    sim.command("set_devices",
                {{"body", QString(R"({"devs":[{"did":"D1","cloud_id":"c-D1","KI":"%1","name":"cam D1",)"
                                  R"("dev_info":{"device_info":{"stream_encryption":["AES-128-CBC"]},)"
                                  R"("channel_info":[{"channel":1,"stream_encryption":["AES-128-CBC"]}]}}]})")
                              .arg(key)}});

    // The punch servers and the device on this side; the platform hands out
    // their addresses and the device's own.
    const QJsonObject site = sim.command("punch_site").value("site").toObject();
    const QJsonArray servers = site.value("servers").toArray();
    ASSERT_EQ(servers.size(), 2) << QJsonDocument(site).toJson().toStdString();
    const QString settings =
        QString(R"({"server_list":[{"ip":"127.0.0.1","port":%1},{"ip":"127.0.0.1","port":%2}],)"
                R"("retransmit":[50],"create_time":5000,"pair_timeout":3000,"heartbeat_time":1000,)"
                R"("client_heartbeat_timeout":20000,"work_heartbeat_timeout":30000,"uuid":"att-so",)"
                R"("random":99,"report_log":true,"socket_number":2,"times_per_ip":4})")
            .arg(servers[0].toInt())
            .arg(servers[1].toInt());
    const QString candidate = QString(R"({"candidate":[{"ip":"127.0.0.1","port":%1}]})").arg(site.value("device").toInt());
    sim.command("set_punch", {{"replies", QJsonArray{QJsonObject{{"ret", "ok"}, {"body", settings}},
                                                     QJsonObject{{"ret", "ok"}, {"body", candidate}}}}});
    // The device answers a live request with two seconds of H.264, its key
    // frames encrypted under the account's stream key.
    record_test::temp_dir media;
    const auto units = record_test::make_video(media, "libx264", 50, 25, 176, 144);
    ASSERT_EQ(units.size(), 50u);
    const qint64 base_us = 1800000000000000ll;
    QJsonArray frames;
    for (int i = 0; i < 50; ++i)
        frames.append(QJsonObject{
            {"frame", QJsonObject{{"mark", units[size_t(i)].key ? "J" : "P"},
                                  {"key_hex", QString::fromLatin1(QByteArray(40, 'k').toHex())},
                                  {"codec", int(yd_cloud::frame_codec::h264_a)},
                                  {"no", i + 1},
                                  {"stamp", base_us + i * 40000},
                                  {"payload_hex", QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(
                                                                                     units[size_t(i)].payload.data()),
                                                                                 int(units[size_t(i)].payload.size()))
                                                                          .toHex())}}}});
    sim.command("punch_site", {{"channel_plan", QJsonObject{{"1", frames}}}});

    yd::test::TempDir cache;
    // The program's microphone: a tone in a file.
    yd::test::TempDir sound;
    {
        QByteArray pcm;
        for (int i = 0; i < 16000; ++i) {
            const qint16 v = qint16(i % 20 < 10 ? 6000 : -6000);
            pcm.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
        }
        sound.write("capture.pcm", pcm);
    }
    SoProgram prog;
    prog.set_env("YD_CLOUD_AUDIO", "file:" + sound.path());
    ASSERT_TRUE(prog.start(lab.client()));
    ASSERT_EQ(prog.command("init " + QJsonDocument(QJsonObject{{"cache_directory", cache.path()}})
                                         .toJson(QJsonDocument::Compact))
                  .value("ret"),
              0);
    ASSERT_TRUE(prog.command(QString(R"(queue {"server":"DE:%1","app name":"%2"})").arg(k_host, k_app))
                    .value("ok")
                    .toBool());
    ASSERT_GT(prog.command(R"(call /usr/auth_pwd {"usr":"a","pwd":"secret"})").value("ret").toInt(), 0);
    ASSERT_FALSE(prog.take_event(result_of("/usr/sub_usr_info")).isEmpty());
    ASSERT_FALSE(prog.take_event(result_of("/usr/sub_dev_state")).isEmpty());
    // The device comes online: the library punches a path to it.
    ASSERT_EQ(sim.command("push", {{"body", R"([{"did":"D1","online":true}])"}}).value("sent").toInt(), 1);
    const auto heads_for = [&](const QString &msg) {
        int n = 0;
        for (const QJsonValue &h : sim.command("heads").value("heads").toArray())
            n += h.toObject().value("msg").toString() == msg ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/punch/log") > 0; }, 20000))
        << "the punching attempt never ended";

    ASSERT_TRUE(prog.command(R"(live {"did":"D1","channel":1,"msg_id":"m-live","stream type":"main"})")
                    .value("ok")
                    .toBool());
    EXPECT_FALSE(prog.take_event(stream_status("live", "network frame arrieved"), 20000).isEmpty());
    const qint64 base_ms = base_us / 1000;
    ASSERT_TRUE(yd::test::waitUntil([&] { return prog.command("time_ms").value("ret").toVariant().toLongLong() > 0; },
                                    10000))
        << "no live picture was shown";
    const Watched w = watch(prog, 600);
    EXPECT_GT(w.presented, 0);
    EXPECT_EQ(w.backwards(), 0) << w.text(base_ms);
    for (qint64 t : w.times)
        EXPECT_TRUE(t >= base_ms && t < base_ms + 2000 && (t - base_ms) % 40 == 0) << t - base_ms;

    const QString shot = QString::fromStdString(media.path("live.png"));
    ASSERT_TRUE(prog.command("capture " + QJsonDocument(QJsonObject{{"picture name", shot}}).toJson(QJsonDocument::Compact))
                    .value("ok")
                    .toBool());
    const QJsonObject done = prog.take_event([](const QJsonObject &e) { return e.value("event") == "captured"; });
    EXPECT_EQ(parsed(done.value("json")).toObject().value("result"), "save picture success");
    EXPECT_EQ(prog.command("capture_stop").value("ret"), 0);
    EXPECT_EQ(QImage(shot, "png").size(), QSize(176, 144));

    // The sub stream: the device is asked again for it, and its pictures
    // come.
    const auto live_ms = [&] { return prog.command("time_ms").value("ret").toVariant().toLongLong(); };
    const qint64 last_picture = base_ms + 49 * 40;
    ASSERT_TRUE(yd::test::waitUntil([&] { return live_ms() == last_picture; }, 10000)) << "the live view stalled";
    EXPECT_EQ(prog.command(R"(switch {"stream type":"sub"})").value("ret"), 0);
    EXPECT_FALSE(prog.take_event(stream_status("live", "network frame arrieved"), 20000).isEmpty());
    QStringList live_asked;
    for (const QJsonValue &conv : sim.command("punch_site").value("channels").toObject())
        for (const QJsonValue &m : conv.toObject().value("messages").toArray())
            if (m.toObject().value("type").toInt() == 1)
                live_asked << QString::fromUtf8(QByteArray::fromHex(m.toObject().value("hex").toString().toLatin1()));
    ASSERT_EQ(live_asked.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(live_asked[1].toUtf8()).object().value("stream_type"), "sub") << live_asked[1].toStdString();
    // The sub stream's pictures, from the device's first again.
    EXPECT_TRUE(yd::test::waitUntil(
        [&] {
            const qint64 t = live_ms();
            return t > 0 && t < last_picture;
        },
        10000));
    EXPECT_EQ(prog.command("stop_live").value("ret"), 0);
    EXPECT_EQ(prog.command("time_ms").value("ret").toVariant().toLongLong(), 0);

    // A recording of the device's over the same path: the device sends it in
    // one packet and ends it.
    QJsonArray recording = frames;
    recording.append(QJsonObject{{"msg", 4}, {"json", QJsonObject{}}});
    recording.append(QJsonObject{{"msg", 5}, {"json", QJsonObject{}}});
    sim.command("punch_site", {{"channel_plan", QJsonObject{{"2", recording}}}});
    ASSERT_TRUE(prog.command(R"(remote {"did":"D1","channel":1,"msg_id":"m-rec","stream type":"main",)"
                             R"("begin time":"2027-01-15 08:00:00","end time":"2027-01-15 08:00:02","record type":1})")
                    .value("ok")
                    .toBool());
    EXPECT_FALSE(prog.take_event(stream_status("remote", "network frame arrieved"), 20000).isEmpty());
    ASSERT_TRUE(yd::test::waitUntil([&] { return prog.command("time_ms").value("ret").toVariant().toLongLong() > 0; },
                                    10000))
        << "no recorded picture was shown";
    struct Stretch {
        const char *mode;
        int ms;
        double min_pace, max_pace;
    };
    for (const Stretch &st : {Stretch{"normal", 500, 0.6, 1.5}, Stretch{"2 times faster", 400, 1.4, 3.0}}) {
        SCOPED_TRACE(st.mode);
        EXPECT_EQ(prog.command(QString(R"(mode {"operation type":"%1"})").arg(st.mode)).value("ret"), 0);
        const Watched r = watch(prog, st.ms);
        EXPECT_EQ(r.backwards(), 0) << r.text(base_ms);
        EXPECT_GE(r.pace(), st.min_pace) << r.text(base_ms);
        EXPECT_LE(r.pace(), st.max_pace) << r.text(base_ms);
    }
    EXPECT_EQ(prog.command(R"(mode {"operation type":"pause"})").value("ret"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(watch(prog, 300).times.size(), 1u) << "a pause shows no other picture";
    EXPECT_EQ(prog.command(R"(mode {"operation type":"normal"})").value("ret"), 0);

    // A seek asks the device again, from the new time, on a new conversation.
    const QString seek_text = QString::fromStdString(yd_cloud::usec_to_time_string((base_ms + 1000) * 1000));
    EXPECT_EQ(prog.command("seek " + seek_text).value("ret"), 0);
    EXPECT_FALSE(prog.take_event(stream_status("remote", "network frame arrieved"), 20000).isEmpty())
        << "the sought delivery never came";
    QStringList asked;
    for (const QJsonValue &conv : sim.command("punch_site").value("channels").toObject())
        for (const QJsonValue &m : conv.toObject().value("messages").toArray())
            if (m.toObject().value("type").toInt() == 2)
                asked << QString::fromUtf8(QByteArray::fromHex(m.toObject().value("hex").toString().toLatin1()));
    ASSERT_EQ(asked.size(), 2) << asked.join(" | ").toStdString();
    EXPECT_FALSE(asked[0].contains(seek_text));
    EXPECT_TRUE(asked[1].contains(seek_text)) << asked[1].toStdString();
    // The device's end of the recording ends the playback.
    EXPECT_FALSE(prog.take_event(stream_status("remote", "file net end"), 20000).isEmpty());
    EXPECT_FALSE(prog.take_event(stream_status("remote", "file play end"), 20000).isEmpty());
    EXPECT_EQ(prog.command("stop_remote").value("ret"), 0);

    // A full-duplex talk: the device's first sound opens it (encrypted, as
    // the device's stream is), and the microphone goes to the device as
    // A-law frames of 1008 bytes, numbered from 2, encrypted (AES-128 marks
    // them "B").
    QJsonArray device_sound;
    for (int i = 0; i < 10; ++i) {
        const QJsonObject f{{"mark", "B"},
                            {"key_hex", QString::fromLatin1(QByteArray(40, 'k').toHex())},
                            {"codec", int(yd_cloud::frame_codec::alaw)},
                            {"no", i + 1},
                            {"stamp", base_us + i * 40000},
                            {"payload_hex", QString("d5").repeated(320)},
                            // 8000 Hz, one channel, 16 bits, 320 a unit
                            {"format_hex", "401f000001104001"}};
        device_sound.append(QJsonObject{{"frame", f}});
    }
    sim.command("punch_site", {{"channel_plan", QJsonObject{{"6", device_sound}}}});
    ASSERT_TRUE(prog.command(R"(talk {"did":"D1","msg_id":"t-1","talk mode":"full duplex"})").value("ok").toBool());
    // The talk frames the device received, on the talk's conversation.
    const auto talk_frames = [&] {
        std::vector<QByteArray> out;
        for (const QJsonValue &conv : sim.command("punch_site").value("channels").toObject()) {
            const QJsonArray msgs = conv.toObject().value("messages").toArray();
            if (msgs.isEmpty() || msgs[0].toObject().value("type").toInt() != 6)
                continue;
            for (const QJsonValue &m : msgs)
                if (m.toObject().value("type").toInt() == 9)
                    out.push_back(QByteArray::fromHex(m.toObject().value("hex").toString().toLatin1()));
        }
        return out;
    };
    ASSERT_TRUE(yd::test::waitUntil([&] { return talk_frames().size() >= 3; }, 15000))
        << talk_frames().size() << " talk frames reached the device";
    const std::vector<QByteArray> sent = talk_frames();
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        const QByteArray &f = sent[i];
        ASSERT_EQ(f.size(), 1008);
        const auto h = yd_cloud::yd_frame_header::from(reinterpret_cast<const uint8_t *>(f.constData()));
        EXPECT_EQ(f.left(4), QByteArray("YDFm"));
        EXPECT_EQ(h.frame_type(), uint8_t('B'));
        EXPECT_EQ(h.codec(), yd_cloud::frame_codec::alaw);
        EXPECT_EQ(h.sequence(), uint32_t(i + 2));
    }
    // The device's sound was played.
    EXPECT_TRUE(yd::test::waitUntil([&] { return QFileInfo(sound.file("play.pcm")).size() > 0; }))
        << "the device's sound was not played";
    EXPECT_EQ(prog.command("stop_talk").value("ret"), 0);
    EXPECT_EQ(prog.command("destroy_queue").value("ret"), 0);
    EXPECT_EQ(prog.command("uninit").value("ret"), 0);
    EXPECT_EQ(prog.finish(), 0);
}
