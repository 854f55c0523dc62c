// The cloud-storage engine end to end: a client on a real loop, a platform
// stand-in that answers the search, index and presigned-address requests
// from a table of recordings, nginx serving the segment files over HTTPS on
// 127.0.0.1, and a stream that records what it is handed. Frames are checked
// byte for byte against the segment files they were cut from.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QUrl>
#include <QTcpSocket>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>

#include "clock.h"
#include "cloud_storage_http_pool.h"
#include "cloud_storage_net.h"
#include "cloud_test_env.h"
#include "cs_test_media.h"
#include "io_pool.h"
#include "test_stream_loop.h"
#include "test_support.h"
#include "yd_frame_header.h"
#include "ydjson.h"

using namespace yd_cloud;
using namespace cs_test;

namespace {

class CloudStorageEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ydc_test::test_certs().error.isEmpty()) << ydc_test::test_certs().error.toStdString();
        ydc_test::trust_test_ca();
        guard = std::make_unique<work_guard>(ctx.get_executor());
        loop = std::thread([this] { ctx.run(); });
        build_records();
        start_nginx();
        net = std::make_shared<cs_net>(ctx);
        net->set_iot([this](const std::string &path, const std::string &body, uint64_t u1,
                            uint64_t u2) { return answer(path, body, u1, u2); },
                     [](int32_t) {});
        ASSERT_EQ(net->start(js(R"({"cloud_id":"cidE","channel":3,"begin time":"2026-03-01 10:00:00",)"
                                R"("end time":"2026-03-01 11:00:00","record type":0})")),
                  0);
    }
    void TearDown() override
    {
        if (net)
            net->stop();
        net.reset();
        ydc_test::clear_platform_override();
        ydc_test::trust_system_ca();
        guard.reset();
        ctx.stop();
        loop.join();
        nginx.terminate();
        nginx.waitForFinished(5000);
        if (fault_server.state() != QProcess::NotRunning) {
            fault_server.kill();
            fault_server.waitForFinished(5000);
        }
    }
    static Json::Value js(const std::string &text)
    {
        Json::Value v;
        ydjson::parse_object(text, v);
        return v;
    }
    static uint64_t at(int minute, int second = 0)
    {
        return uint64_t(cloud_storage::time_string_to_usec("2026-03-01 10:00:00") / 1000000) + minute * 60 + second;
    }
    // The caller's JSON of the time range `from` to `to`.
    static std::string range_text(const std::string &from, const std::string &to)
    {
        return "{\"begin time\":\"" + from + "\",\"end time\":\"" + to + "\"}";
    }
    static uint64_t record_id(int r) { return r == 2 ? (uint64_t(1) << 32) + 7002 : uint64_t(7000 + r); }
    static std::string text_at(int minute, int second = 0)
    {
        char b[32];
        std::snprintf(b, sizeof b, "2026-03-01 10:%02d:%02d", minute, second);
        return b;
    }

    // Three recordings of ten one-second segments: r1 at minute 1, r2 at
    // minute 3, r3 at minute 5. A segment is a key frame and three others,
    // its second half needing the key frame of its first segment. The
    // platform's record ids run past 32 bits: r3's does.
    void build_records()
    {
        std::mt19937 gen(11);
        uint32_t number = 0;
        for (int r = 0; r < 3; ++r) {
            record_def rec{record_id(r), "dev/r" + std::to_string(r + 1) + "/", at(1 + 2 * r),
                           at(1 + 2 * r, 10), false, {}};
            for (int k = 0; k < 10; ++k)
                rec.segs.push_back(make_seg(std::to_string(k) + ".seg", rec.s_time + k, k >= 5 ? 6 : 0, gen,
                                            number));
            records.push_back(std::move(rec));
        }
    }
    seg_def make_seg(const std::string &name, uint64_t start, uint64_t ref, std::mt19937 &gen, uint32_t &number)
    {
        seg_def s;
        s.name = name;
        s.start = start;
        s.ref = ref;
        for (int f = 0; f < 4; ++f) {
            bytes raw;
            const uint32_t payload = uint32_t(gen() % 3000) + (f == 0 ? 900 : 1);
            s.file += make_frame(f == 0 ? 'I' : 'P', number++, payload, gen, &raw);
            s.frames.push_back(raw);
            if (f == 0)
                s.key_end = s.file.size() - 1;
        }
        return s;
    }
    void start_nginx()
    {
        const auto &c = ydc_test::test_certs();
        {
            QTcpServer s;
            ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
            port = s.serverPort();
        }
        for (const auto &r : records)
            for (const auto &s : r.segs)
                tmp.write(QString::fromStdString("site/" + r.folder + s.name), QByteArray::fromStdString(s.file));
        for (const auto &[name, data] : extra_files)
            tmp.write(QString::fromStdString("site/" + name), QByteArray::fromStdString(data));
        const QString conf = QString(R"(user root;
daemon off;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path %1; proxy_temp_path %1; fastcgi_temp_path %1; uwsgi_temp_path %1; scgi_temp_path %1;
  server { listen 127.0.0.1:%2 ssl; server_name cs.iot.test; ssl_certificate %3; ssl_certificate_key %4;
           root %1/site; keepalive_requests 1000;
           location /fail/ { return 503; } location /expired/ { return 403; } location /slow/ { limit_rate 4k; } }
}
)")
                                 .arg(tmp.path())
                                 .arg(port)
                                 .arg(c.server_cert, c.server_key);
        tmp.write("nginx.conf", conf.toUtf8());
        nginx.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        nginx.start("nginx", {"-p", tmp.path(), "-c", tmp.file("nginx.conf")});
        ASSERT_TRUE(nginx.waitForStarted(yd::test::kProcessStartGuardMs));
        ASSERT_TRUE(yd::test::waitUntil(
            [&] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, port);
                return s.waitForConnected(200);
            },
            10000));
        ydc_test::point_platform_at(port);
    }

    // The platform: every request is answered from the table, by a reply
    // that arrives as the request manager would deliver it.
    int32_t answer(const std::string &path, const std::string &body, uint64_t u1, uint64_t u2)
    {
        std::lock_guard<std::mutex> lock(iot_mutex);
        paths.push_back(path);
        // A request the request manager could not send: no reply follows.
        if (auto r = unsent.find(path); r != unsent.end())
            return r->second;
        const int32_t seq = ++next_seq;
        Json::Value req;
        ydjson::parse_object(body, req);
        Json::Value out(Json::objectValue);
        if (path == "/usr/get_cloud_storage_msg") {
            out["msgs"] = Json::Value(Json::arrayValue);
            // Newest first, as the platform lists them.
            for (auto r = records.rbegin(); r != records.rend(); ++r) {
                Json::Value m;
                m["id"] = Json::UInt64(r->id);
                m["folder"] = r->folder;
                m["s_time"] = Json::UInt64(r->s_time);
                m["e_time"] = Json::UInt64(r->e_time);
                out["msgs"].append(m);
            }
        } else if (path == "/usr/get_msg_index") {
            out["indexs"] = Json::Value(Json::arrayValue);
            for (const auto &id : req["ids"])
                for (const auto &r : records)
                    if (r.id == id.asUInt64()) {
                        Json::Value e;
                        e["id"] = Json::UInt64(r.id);
                        e["is_end"] = r.is_end;
                        for (const auto &s : r.segs)
                            e["index"][s.name] = std::to_string(s.key_end) + "_" + std::to_string(s.start) + "_" +
                                                 std::to_string(s.ref);
                        out["indexs"].append(e);
                    }
        } else if (path == "/usr/get_presigned_url") {
            out["files"] = Json::Value(Json::objectValue);
            const Json::Value &files = req["files"];
            for (const auto &name : files.getMemberNames())
                for (const auto &object : files[name]) {
                    // An address handed out once more than it may be is stale.
                    const std::string o = object.asString();
                    const bool stale = expire_first.count(o) && signed_count[o]++ == 0;
                    out["files"][name].append(url_of(o, stale));
                }
        }
        cs_iot_reply reply;
        auto refused = refuse.find(path);
        reply.head = refused == refuse.end() ? std::string(R"({"ret":"ok"})")
                                             : R"({"ret":")" + refused->second + R"("})";
        reply.body = Json::writeString(Json::StreamWriterBuilder(), out);
        reply.seq = seq;
        reply.user1 = u1;
        reply.user2 = u2;
        if (drop_next) {
            // A request that dies on its way: no head.
            drop_next = false;
            reply.head.clear();
            reply.error = "yd_cloud_timeout";
        }
        net->iot_sess_callback(reply);
        return seq;
    }
    // A stale address is refused with 403: nginx's for objects it serves,
    // the fault server's for those it serves with a fault.
    std::string url_of(const std::string &object, bool stale = false) const
    {
        auto f = fault.find(object);
        if (f != fault.end())
            return "https://cs.iot.test:" + std::to_string(fault_port) + "/" +
                   (stale ? std::string("status403") : f->second) + "/" + object + "?X-Sig=abc";
        auto it = redirect.find(object);
        const std::string path = stale ? "expired/" + object : it == redirect.end() ? object : it->second;
        return "https://cs.iot.test:" + std::to_string(port) + "/" + path + "?X-Sig=abc";
    }
    // The fault server of our tests, serving the same segment files.
    void start_fault_server()
    {
        const auto &c = ydc_test::test_certs();
        fault_log = tmp.file("faults.log");
        fault_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fault_server.start("/usr/bin/python3",
                           {yd::test::sourceDir() + "/tests/yd_cloud_client/cloudstorage/cs_fault_server.py", "--cert",
                            c.server_cert, "--key", c.server_key, "--log", fault_log, "--root", tmp.file("site")});
        ASSERT_TRUE(fault_server.waitForStarted(10000));
        ASSERT_TRUE(fault_server.waitForReadyRead(10000));
        fault_port = quint16(fault_server.readLine().trimmed().toUInt());
        ASSERT_NE(fault_port, 0);
    }
    // The paths the fault server was asked for, in order.
    std::vector<std::string> fault_requests() const
    {
        std::vector<std::string> out;
        QFile f(fault_log);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty()) {
                const QString request = QJsonDocument::fromJson(line).object().value("line").toString();
                const QString target = request.section(' ', 1, 1);
                out.push_back(QUrl(target).path().toStdString());
            }
        return out;
    }

    // `own_loop`: the stream runs on a loop of its own and takes its frames
    // there as posted steps, as the real streams do; otherwise frames land
    // at once and the stream's posted steps never run.
    std::shared_ptr<recording_stream> stream(int32_t kind, bool own_loop = false)
    {
        auto out = std::make_shared<sink>();
        sinks.push_back(out);
        stream_params p;
        p.cloud_storage = true;
        p.status_callback = reinterpret_cast<void *>(&sink::status_cb);
        p.user = out.get();
        auto s = std::make_shared<recording_stream>(own_loop ? stream_loop.ctx : stream_ctx, kind, p, out, own_loop);
        s->start(Json::Value(), p2p_device_info());
        // Resumed when it reports its quota, as the streams do.
        auto n = net;
        s->on_quota = [n, kind] { n->notify_net_frame_status(kind); };
        return s;
    }
    void search()
    {
        ASSERT_EQ(net->start_search(nullptr, nullptr), 0);
        ASSERT_TRUE(yd::test::waitUntil([&] { return on_loop([&] { return net->record_count(); }) == 3; }, 5000));
    }
    template <class F> auto on_loop(F f) -> decltype(f())
    {
        std::packaged_task<decltype(f())()> t(std::move(f));
        auto fut = t.get_future();
        ctx.post_fn([&t] { t(); });
        return fut.get();
    }
    // The frames a stream must get for segments [from, to] of a record.
    std::vector<bytes> frames_of(int rec, int from, int to, bool key_only = false) const
    {
        std::vector<bytes> out;
        for (int k = from; k <= to; ++k)
            for (size_t f = 0; f < (key_only ? 1 : records[size_t(rec)].segs[size_t(k)].frames.size()); ++f)
                out.push_back(records[size_t(rec)].segs[size_t(k)].frames[f]);
        return out;
    }

    using work_guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
    io_context ctx;
    io_context stream_ctx; // the streams' posted steps are never run here
    cloud_test::loop stream_loop;
    std::unique_ptr<work_guard> guard;
    std::thread loop;
    std::vector<record_def> records;
    std::map<std::string, bytes> extra_files;
    std::map<std::string, std::string> redirect;
    std::set<std::string> expire_first;
    std::map<std::string, std::string> fault; // object -> the fault server's kind for it
    QProcess fault_server;
    QString fault_log;
    quint16 fault_port = 0;
    std::map<std::string, int> signed_count;
    yd::test::TempDir tmp;
    QProcess nginx;
    quint16 port = 0;
    std::shared_ptr<cs_net> net;
    std::mutex iot_mutex;
    int32_t next_seq = 0;
    bool drop_next = false;
    std::map<std::string, int32_t> unsent;      // path -> what sending it returns
    std::map<std::string, std::string> refuse;  // path -> the "ret" the platform answers
    std::vector<std::string> paths;
    std::vector<std::shared_ptr<sink>> sinks;
};

TEST_F(CloudStorageEngine, PlaybackOfARangeDeliversEveryFrameInOrderAndEndsOnce)
{
    search();
    auto s = stream(kind_remote_cs);
    // From the start of r1 to the end of r2: r3 lies outside.
    ASSERT_EQ(net->start_playback(js(range_text(text_at(1), text_at(3, 10))), s, "app call <start>"), 0);
    ASSERT_TRUE(s->wait_for(ended));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const seen got = s->snapshot();
    std::vector<bytes> want = frames_of(0, 0, 9);
    for (auto &f : frames_of(1, 0, 9))
        want.push_back(f);
    ASSERT_NO_FATAL_FAILURE(expect_frames(got.frames, want));
    // First data before the first frame; the end exactly once and last; the
    // quota of one second paused delivery and the resumes carried it on.
    ASSERT_FALSE(got.events.empty());
    EXPECT_EQ(got.events.front(), first_data);
    EXPECT_EQ(got.events.back(), end_of_data);
    EXPECT_EQ(std::count(got.events.begin(), got.events.end(), end_of_data), 1);
    EXPECT_GE(std::count(got.events.begin(), got.events.end(), batch_done), 10);
    EXPECT_TRUE(got.percent.empty()) << "a playback tells no percent";
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/usr/get_cloud_storage_msg"), 1);
    EXPECT_GE(std::count(paths.begin(), paths.end(), "/usr/get_msg_index"), 1);
    EXPECT_GE(std::count(paths.begin(), paths.end(), "/usr/get_presigned_url"), 1);
    on_loop([&] {
        auto e = net->playback_engine();
        EXPECT_TRUE(e);
        if (e) {
            EXPECT_EQ(e->read_requests(), 0u);
            EXPECT_EQ(e->active_clients(), 0u);
        }
        return 0;
    });
}

TEST_F(CloudStorageEngine, StartInsideASegmentFetchesItsReferenceKeyFrameFirst)
{
    search();
    auto s = stream(kind_remote_cs);
    // Second 7 of r2: segment 7, whose key frame is in segment 6 (c = 6 is
    // 1-based: the sixth segment, position 5).
    ASSERT_EQ(net->start_playback(js(range_text(text_at(3, 7), text_at(3, 10))), s, "t"), 0);
    ASSERT_TRUE(s->wait_for(ended));
    const seen got = s->snapshot();
    std::vector<bytes> want = frames_of(1, 5, 5, true);
    want[0][yd_frame_header::off_flags] = char(want[0][yd_frame_header::off_flags] | 1);
    for (auto &f : frames_of(1, 7, 9))
        want.push_back(f);
    ASSERT_NO_FATAL_FAILURE(expect_frames(got.frames, want));
}

// A start after the last segment's start but before its file's end lies in
// that segment: it plays from there (with its reference key frame first),
// rather than skipping the file and ending at once or going on at the next.
TEST_F(CloudStorageEngine, StartInsideTheLastSegmentOfAFilePlaysThatSegment)
{
    // r2 and r3 end three seconds after their last segments' starts.
    records[1].e_time = at(3, 12);
    records[2].e_time = at(5, 12);
    search();
    struct row {
        const char *what;
        std::string from, to;
        int rec;
        std::vector<std::pair<int, int>> then; // records' segment ranges after the start segment
    } rows[] = {
        {"the only file of the window", text_at(5, 10), text_at(5, 12), 2, {}},
        {"a file before another", text_at(3, 10), text_at(5, 10), 1, {{2, 9}}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        auto s = stream(kind_remote_cs);
        ASSERT_EQ(net->start_playback(js(range_text(r.from, r.to)), s, "t"), 0);
        ASSERT_TRUE(s->wait_for(ended));
        const seen got = s->snapshot();
        // Segment 9's key frame is segment 6's (1-based): position 5.
        std::vector<bytes> want = frames_of(r.rec, 5, 5, true);
        want[0][yd_frame_header::off_flags] = char(want[0][yd_frame_header::off_flags] | 1);
        for (auto &f : frames_of(r.rec, 9, 9))
            want.push_back(f);
        for (const auto &[rec, to] : r.then)
            for (auto &f : frames_of(rec, 0, to))
                want.push_back(f);
        ASSERT_NO_FATAL_FAILURE(expect_frames(got.frames, want));
        ASSERT_EQ(net->stop_playback("t"), 0);
    }
}

TEST_F(CloudStorageEngine, FastModesFetchOnlyTheKeyFrameOfEachSegment)
{
    search();
    struct row {
        const char *mode;
        bool key_only;
    } rows[] = {{"fast4", true}, {"fast2", false}, {"fast16", true}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.mode);
        auto s = stream(kind_remote_cs);
        ASSERT_EQ(net->start_playback(js(std::string("{\"operation type\":\"") + r.mode + "\",\"begin time\":\"" +
                                         text_at(5) + "\",\"end time\":\"" + text_at(5, 10) + "\"}"),
                                      s, "t"),
                  0);
        ASSERT_TRUE(s->wait_for(ended));
        const seen got = s->snapshot();
        const std::vector<bytes> want = frames_of(2, 0, 9, r.key_only);
        ASSERT_NO_FATAL_FAILURE(expect_frames(got.frames, want));
        ASSERT_EQ(net->stop_playback("t"), 0);
    }
}

TEST_F(CloudStorageEngine, DownloadByFileTellsRisingPercentAndEnds)
{
    search();
    for (int rec : {1, 2}) {
        SCOPED_TRACE(rec);
        {
            std::lock_guard<std::mutex> lock(iot_mutex);
            paths.clear();
        }
        auto s = stream(kind_download_file);
        ASSERT_EQ(net->start_download(js("{\"id\":" + std::to_string(record_id(rec)) + "}"), s, "t"), 0);
        ASSERT_TRUE(s->wait_for(ended));
        const seen got = s->snapshot();
        const std::vector<bytes> want = frames_of(rec, 0, 9);
        ASSERT_NO_FATAL_FAILURE(expect_frames(got.frames, want));
        ASSERT_EQ(got.percent.size(), 10u) << "one per delivered request";
        for (size_t i = 1; i < got.percent.size(); ++i)
            EXPECT_GT(got.percent[i], got.percent[i - 1]);
        EXPECT_EQ(got.percent.back(), 100);
        // A download asks for no address before the whole range is indexed.
        const auto first_sign = std::find(paths.begin(), paths.end(), "/usr/get_presigned_url");
        EXPECT_EQ(std::find(first_sign, paths.end(), "/usr/get_msg_index"), paths.end());
        ASSERT_EQ(net->stop_download(), 0);
    }
}

TEST_F(CloudStorageEngine, StartsThatFindNothingToFetch)
{
    search();
    struct row {
        std::string json;
        int code;
    } rows[] = {
        {R"({"id":1234})", -58},
        {range_text(text_at(20), text_at(30)), -57},
        {R"({"begin time":"2026-03-01 09:00:00","end time":"2026-03-01 09:59:00"})", -57},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.json);
        auto s = stream(kind_download_time);
        EXPECT_EQ(net->start_download(js(r.json), s, "t"), r.code);
        // The slot stays free for the next try.
        on_loop([&] {
            EXPECT_FALSE(net->download_engine());
            return 0;
        });
    }
    auto s = stream(kind_download_time);
    EXPECT_EQ(net->start_download(js(range_text(text_at(5, 2), text_at(5, 4))), s, "t"), 0);
    ASSERT_TRUE(s->wait_for(ended));
    // Segments 2 to 4 of r3 (the window ends at the start of segment 4).
    const std::vector<bytes> want = frames_of(2, 2, 4);
    EXPECT_EQ(s->snapshot().frames.size(), want.size());
}

TEST_F(CloudStorageEngine, GuessedContinuationPlaysUntilTheFirstMissingSegment)
{
    records[2].is_end = true;
    std::mt19937 gen(3);
    uint32_t number = 90000;
    // The recording goes on past what the index knew: 10.seg and 11.seg.
    std::vector<seg_def> more = {make_seg("10.seg", 0, 0, gen, number), make_seg("11.seg", 0, 0, gen, number)};
    for (const auto &m : more)
        tmp.write(QString::fromStdString("site/" + records[2].folder + m.name), QByteArray::fromStdString(m.file));
    search();
    auto s = stream(kind_remote_cs);
    ASSERT_EQ(net->start_playback(js(range_text(text_at(5), text_at(5, 10))), s, "t"), 0);
    ASSERT_TRUE(s->wait_for(ended));
    const seen got = s->snapshot();
    std::vector<bytes> want = frames_of(2, 0, 9);
    for (const auto &m : more)
        for (const auto &f : m.frames)
            want.push_back(f);
    ASSERT_NO_FATAL_FAILURE(expect_frames(got.frames, want));
}

TEST_F(CloudStorageEngine, GuessedSegmentsWhoseAddressesExpireAreSignedAgainAndEndAtTheFirstMissingOne)
{
    // Every guessed address is stale when first handed out; a playback and a
    // download run over the continuation at the same time, each re-signing
    // its own refused reads.
    struct row {
        const char *what;
        std::vector<std::string> stored; // guessed segments that exist
        size_t delivered;                // of them, the ones before the first gap
    } rows[] = {
        {"two more segments, then the end", {"10.seg", "11.seg"}, 2},
        {"a gap ends the data before a later segment", {"10.seg", "12.seg"}, 1},
    };
    int round = 0;
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        records[2].is_end = true;
        const std::string folder = "dev/c" + std::to_string(round++) + "/";
        records[2].folder = folder;
        std::mt19937 gen(5);
        uint32_t number = 50000;
        std::vector<seg_def> more;
        for (const auto &name : r.stored)
            more.push_back(make_seg(name, 0, 0, gen, number));
        for (const auto &s : records[2].segs)
            tmp.write(QString::fromStdString("site/" + folder + s.name), QByteArray::fromStdString(s.file));
        for (const auto &m : more)
            tmp.write(QString::fromStdString("site/" + folder + m.name), QByteArray::fromStdString(m.file));
        for (int k = 10; k < 40; ++k)
            expire_first.insert(folder + std::to_string(k) + ".seg");
        search();
        auto play = stream(kind_remote_cs);
        auto down = stream(kind_download_time);
        const std::string range = range_text(text_at(5), text_at(5, 10));
        ASSERT_EQ(net->start_playback(js(range), play, "t"), 0);
        ASSERT_EQ(net->start_download(js(range), down, "t"), 0);
        std::vector<bytes> want = frames_of(2, 0, 9);
        for (size_t m = 0; m < r.delivered; ++m)
            for (const auto &f : more[m].frames)
                want.push_back(f);
        for (auto *s : {&play, &down}) {
            ASSERT_TRUE((*s)->wait_for(ended, 30000));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const seen got = (*s)->snapshot();
            ASSERT_NO_FATAL_FAILURE(expect_frames(got.frames, want));
            EXPECT_EQ(std::count(got.events.begin(), got.events.end(), end_of_data), 1);
            EXPECT_EQ(got.events.back(), end_of_data);
            EXPECT_TRUE(got.statuses.empty()) << got.statuses.front();
        }
        // Both engines signed the first guessed segment, one of them afresh
        // after its stale address was refused.
        EXPECT_GE(signed_count[folder + "10.seg"], 3);
        ASSERT_EQ(net->stop_playback("t"), 0);
        ASSERT_EQ(net->stop_download(), 0);
    }
}

TEST_F(CloudStorageEngine, EveryServerFaultLosesNoFrame)
{
    // Each segment of r1 comes through another of the server's ways of
    // answering; the passing faults (a dropped connection, a 503, an
    // expired address) are asked for again and lose nothing.
    start_fault_server();
    const char *kinds[] = {"chunked", "http10", "close",        "split",          "lower",
                           "lowerchunked", "once-drop", "once-status503", "ok", "ok"};
    for (int k = 0; k < 10; ++k)
        fault[records[0].folder + std::to_string(k) + ".seg"] = kinds[k];
    const std::string expired = records[0].folder + "8.seg";
    expire_first.insert(expired);
    search();
    for (int32_t kind : {kind_remote_cs, kind_download_time}) {
        SCOPED_TRACE(kind);
        auto s = stream(kind);
        const std::string range = range_text(text_at(1), text_at(1, 10));
        ASSERT_EQ(kind == kind_remote_cs ? net->start_playback(js(range), s, "t") : net->start_download(js(range), s, "t"),
                  0);
        ASSERT_TRUE(s->wait_for(ended, 30000));
        const seen got = s->snapshot();
        const std::vector<bytes> want = frames_of(0, 0, 9);
        ASSERT_NO_FATAL_FAILURE(expect_frames(got.frames, want));
        EXPECT_EQ(std::count(got.events.begin(), got.events.end(), end_of_data), 1);
        EXPECT_TRUE(got.statuses.empty()) << got.statuses.front();
        if (kind == kind_remote_cs)
            ASSERT_EQ(net->stop_playback("t"), 0);
        else
            ASSERT_EQ(net->stop_download(), 0);
    }
    // The passing faults were met, and asked for again.
    const auto asked = fault_requests();
    auto count = [&](const std::string &path) { return std::count(asked.begin(), asked.end(), path); };
    EXPECT_EQ(count("/once-drop/" + records[0].folder + "6.seg"), 3);
    EXPECT_EQ(count("/once-status503/" + records[0].folder + "7.seg"), 3);
    EXPECT_EQ(count("/status403/" + expired), 1);
    EXPECT_EQ(count("/ok/" + expired), 2);
}

TEST_F(CloudStorageEngine, AFailingSegmentIsAskedAgainLaterEachTimeUpToItsLimitOnTheManualClock)
{
    // The engine's retry timer and its HTTP clients are made on the manual
    // clock: a segment the server keeps refusing with 503 is asked for again
    // one, two, then three seconds after each failure, and after its last
    // try the application hears of the loss.
    const cloud_test::manual_time manual;
    const auto clk = manual.clock;
    start_fault_server();
    const std::string failing = records[0].folder + "3.seg";
    fault[failing] = "status503";
    search();
    auto s = stream(kind_download_time, true);
    ASSERT_EQ(net->start_download(js(range_text(text_at(1), text_at(1, 10))), s, "t"), 0);
    const std::string path = "/status503/" + failing;
    auto tries = [&] {
        const auto asked = fault_requests();
        return size_t(std::count(asked.begin(), asked.end(), path));
    };
    // The server logs a request before it answers: a try counts once the
    // engine has had its answer (no client of it is busy any more).
    auto answered = [&](size_t n) {
        return tries() == n && on_loop([&] {
                   auto e = net->download_engine();
                   return e && e->active_clients() == 0;
               });
    };
    ASSERT_TRUE(yd::test::waitUntil([&] { return answered(1); }, 10000));
    // Every segment before it is delivered; the ones after it wait.
    ASSERT_TRUE(s->wait_for([&](const seen &x) { return x.frames.size() == frames_of(0, 0, 2).size(); }, 10000));
    const size_t want[] = {2, 2, 3, 3, 3, 4}; // tries after seconds 1 to 6
    for (size_t t = 0; t < sizeof want / sizeof want[0]; ++t) {
        SCOPED_TRACE("second " + std::to_string(t + 1));
        clk->advance(1000);
        EXPECT_TRUE(yd::test::waitUntil([&] { return answered(want[t]); }, 5000)) << tries();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(tries(), want[t]) << "no try before its time";
    }
    // The stream's first status is the success of its first data.
    ASSERT_TRUE(s->wait_for([](const seen &x) { return x.statuses.size() >= 2; }, 10000));
    stream_loop.drain();
    const seen got = s->snapshot();
    EXPECT_EQ(got.statuses.front(), "success");
    EXPECT_EQ(got.statuses.back(), "cloud storage fetch failed");
    EXPECT_EQ(got.statuses.size(), 2u);
    EXPECT_EQ(got.frames.size(), frames_of(0, 0, 2).size()) << "what came before the loss stays, nothing after it";
    EXPECT_FALSE(ended(got));
    // No further try, however long the engine waits.
    for (int t = 0; t < 5; ++t)
        clk->advance(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(tries(), 4u);
}

TEST_F(CloudStorageEngine, ASegmentThatKeepsFailingIsToldAndWhatCameBeforeStays)
{
    redirect[records[0].folder + "3.seg"] = "fail/3.seg";
    search();
    // The stream takes its frames on its own loop, as the real ones do.
    auto s = stream(kind_remote_cs, true);
    ASSERT_EQ(net->start_playback(js(range_text(text_at(1), text_at(1, 10))), s, "t"), 0);
    const std::string lost = "status: cloud storage fetch failed";
    auto told = [&](const seen &x) {
        return std::any_of(x.trail.begin(), x.trail.end(), [&](const auto &e) { return e.first == lost; });
    };
    ASSERT_TRUE(s->wait_for(told, 30000));
    stream_loop.drain();
    const seen got = s->snapshot();
    EXPECT_EQ(got.statuses.back(), "cloud storage fetch failed");
    const std::vector<bytes> want = frames_of(0, 0, 2);
    ASSERT_NO_FATAL_FAILURE(
        expect_frames(got.frames, want, "segments before the lost one are delivered, nothing after"));
    EXPECT_FALSE(ended(got)) << "a lost segment is no end of data";
    // The loss is told on the stream's loop, like its other statuses, and
    // after every frame that came before it.
    const std::thread::id stream_thread = stream_loop.thread.get_id();
    ASSERT_FALSE(got.trail.empty());
    EXPECT_EQ(got.trail.back().first, lost) << "nothing after the loss";
    for (const auto &[what, thread] : got.trail)
        EXPECT_EQ(thread, stream_thread) << what;
}

TEST_F(CloudStorageEngine, IndexAndAddressRequestsThatFailAreAskedAgainLaterEachTimeThenToldAsALoss)
{
    // A request the request manager cannot send (0, or -14 for a path it
    // does not know) fails at once, one the platform refuses a moment
    // later. Either way the engine asks again on its retry timer one, two,
    // then three seconds after each failure, never at once, and after the
    // fourth failure the application hears of the loss.
    struct row {
        const char *what;
        const char *path;
        int32_t unsent; // what sending returns; 1: sent, and refused by the platform
        int32_t kind;
    } rows[] = {
        {"index request not sent", "/usr/get_msg_index", 0, kind_remote_cs},
        {"index request of an unknown path", "/usr/get_msg_index", -14, kind_download_time},
        {"index request refused", "/usr/get_msg_index", 1, kind_download_time},
        {"address request not sent", "/usr/get_presigned_url", 0, kind_download_time},
        {"address request refused", "/usr/get_presigned_url", 1, kind_remote_cs},
    };
    search();
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        const cloud_test::manual_time manual;
        const auto clk = manual.clock;
        {
            std::lock_guard<std::mutex> lock(iot_mutex);
            unsent.clear();
            refuse.clear();
            if (r.unsent == 1)
                refuse[r.path] = "e_busy";
            else
                unsent[r.path] = r.unsent;
            paths.clear();
        }
        auto tries = [&] {
            std::lock_guard<std::mutex> lock(iot_mutex);
            return size_t(std::count(paths.begin(), paths.end(), r.path));
        };
        auto engine = [&] { return r.kind == kind_remote_cs ? net->playback_engine() : net->download_engine(); };
        auto s = stream(r.kind, true);
        const std::string range = range_text(text_at(1), text_at(1, 10));
        ASSERT_EQ(r.kind == kind_remote_cs ? net->start_playback(js(range), s, "t") : net->start_download(js(range), s, "t"),
                  0);
        // What the failure set off has run: a refusal's reply, and anything
        // the engine would do at once about it.
        for (int k = 0; k < 4; ++k)
            on_loop([] { return 0; });
        EXPECT_EQ(tries(), 1u) << "asked again before any pause";
        const size_t want[] = {2, 2, 3, 3, 3, 4, 4}; // tries after seconds 1 to 7
        for (size_t t = 0; t < sizeof want / sizeof want[0]; ++t) {
            SCOPED_TRACE("second " + std::to_string(t + 1));
            clk->advance(1000);
            ASSERT_TRUE(yd::test::waitUntil(
                [&] { return on_loop([&] { return engine() ? engine()->timer_ticks() : 0; }) == t + 1; }, 5000));
            for (int k = 0; k < 4; ++k)
                on_loop([] { return 0; });
            EXPECT_EQ(tries(), want[t]);
        }
        ASSERT_TRUE(s->wait_for([](const seen &x) { return !x.statuses.empty(); }, 10000));
        stream_loop.drain();
        const seen got = s->snapshot();
        ASSERT_EQ(got.statuses.size(), 1u);
        EXPECT_EQ(got.statuses.back(), "cloud storage fetch failed");
        EXPECT_EQ(got.trail.back().second, stream_loop.thread.get_id()) << "told on the stream's loop";
        EXPECT_TRUE(got.frames.empty());
        EXPECT_FALSE(ended(got)) << "a loss is no end of data";
        // Nothing more is asked for, however long the engine runs.
        for (int t = 0; t < 5; ++t) {
            clk->advance(1000);
            ASSERT_TRUE(yd::test::waitUntil(
                [&] { return on_loop([&] { return engine() ? engine()->timer_ticks() : 0; }) == 8u + t; }, 5000));
        }
        for (int k = 0; k < 4; ++k)
            on_loop([] { return 0; });
        EXPECT_EQ(tries(), 4u);
        if (r.kind == kind_remote_cs)
            ASSERT_EQ(net->stop_playback("t"), 0);
        else
            ASSERT_EQ(net->stop_download(), 0);
    }
}

TEST_F(CloudStorageEngine, AnExpiredAddressIsSignedAgainAndTheSegmentFetched)
{
    expire_first.insert(records[0].folder + "4.seg");
    search();
    auto s = stream(kind_download_time);
    ASSERT_EQ(net->start_download(js(range_text(text_at(1), text_at(1, 10))), s, "t"), 0);
    ASSERT_TRUE(s->wait_for(ended));
    const seen got = s->snapshot();
    const std::vector<bytes> want = frames_of(0, 0, 9);
    ASSERT_NO_FATAL_FAILURE(expect_frames(got.frames, want));
    EXPECT_EQ(signed_count[records[0].folder + "4.seg"], 2) << "signed once more after the refusal";
    EXPECT_TRUE(got.statuses.empty());
}

TEST_F(CloudStorageEngine, ASlowEarlySegmentHoldsBackTheFramesOfLaterOnes)
{
    // The second segment comes at a crawl; the ones after it finish first.
    const std::string slow = records[0].folder + "1.seg";
    redirect[slow] = "slow/" + slow;
    tmp.write(QString::fromStdString("site/slow/" + slow), QByteArray::fromStdString(records[0].segs[1].file));
    search();
    auto s = stream(kind_download_time);
    ASSERT_EQ(net->start_download(js(range_text(text_at(1), text_at(1, 10))), s, "t"), 0);
    // While the slow one runs, only the first segment's frames are out.
    ASSERT_TRUE(s->wait_for([](const seen &x) { return !x.frames.empty(); }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(s->snapshot().frames.size(), records[0].segs[0].frames.size());
    ASSERT_TRUE(s->wait_for(ended, 30000));
    const seen got = s->snapshot();
    const std::vector<bytes> want = frames_of(0, 0, 9);
    ASSERT_NO_FATAL_FAILURE(expect_frames(got.frames, want));
}

TEST_F(CloudStorageEngine, AnIndexReplyWithoutHeadIsRetriedNotSilent)
{
    search();
    drop_next = true;
    auto s = stream(kind_remote_cs);
    ASSERT_EQ(net->start_playback(js(range_text(text_at(1), text_at(1, 10))), s, "t"), 0);
    ASSERT_TRUE(s->wait_for(ended));
    EXPECT_EQ(s->snapshot().frames.size(), frames_of(0, 0, 9).size());
    EXPECT_GE(std::count(paths.begin(), paths.end(), "/usr/get_msg_index"), 2) << "the lost request was asked again";
}

} // namespace
