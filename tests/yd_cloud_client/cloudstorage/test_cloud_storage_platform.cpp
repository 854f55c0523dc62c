// The cloud-storage client over the real request manager, signed in to the
// simulated platform, which answers the search, index and address requests;
// the addresses point at nginx serving the segment files on 127.0.0.1.
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <future>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>

#include "cloud_fixture.h"
#include "cloud_storage_http_pool.h"
#include "cloud_storage_net.h"
#include "cs_nginx_site.h"
#include "cs_test_media.h"
#include "test_support.h"

using namespace yd_cloud;
using namespace ydc_test;
using namespace cs_test;

namespace {

// Owned copies of one search result, so a test can read them after the callback that delivered
// them has returned.
struct search_rec {
    std::string head, body, error;
};

// Passed to start_search as a plain pointer, with the test's Recorder as the user value, so that
// recorder has to outlive the search. head and body are copied by their explicit lengths rather
// than up to a zero byte. A null head, body or reason becomes an empty string, and the tests read
// an empty error as success.
void on_search(const yd_cloud_operate_result *r)
{
    static_cast<Recorder<search_rec> *>(r->user)->add(
        {r->head ? std::string(r->head, size_t(r->head_len)) : std::string(),
         r->body ? std::string(r->body, size_t(r->body_len)) : std::string(), r->reason ? r->reason : ""});
}

// The sign-in needs a callback but nothing from it: SetUp polls the manager's snapshot for
// has_login instead.
void on_login(const yd_cloud_operate_result *) {}

class CloudStoragePlatform : public CloudFixture {
protected:
    // The order matters: the records exist before nginx is given their files, nginx has its port
    // before the list is published, and the sign-in is complete before the storage client gets the
    // manager. A fatal failure in the base SetUp only leaves that function, hence the explicit
    // check before anything is started here.
    void SetUp() override
    {
        CloudFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The guard counts as outstanding work. Without it ctx.run() would return at once on the
        // new thread, because nothing is queued yet, and handlers posted later would have no
        // thread to run them.
        guard = std::make_unique<work_guard>(ctx.get_executor());
        loop = std::thread([this] { ctx.run(); });
        make_records();
        start_nginx();
        // The three requests are the application's to allow.
        global_config::instance().register_msg(
            R"([{"msg":"/usr/get_cloud_storage_msg","auth":true},{"msg":"/usr/get_msg_index","auth":true},)"
            R"({"msg":"/usr/get_presigned_url","auth":true}])");
        iot = make_manager("DE:iot.test");
        ASSERT_TRUE(iot);
        const yd_cloud_operate_call_param login{"/usr/auth_pwd", R"({"usr":"a","pwd":"secret"})", nullptr, 0,
                                                &on_login, nullptr, 0};
        ASSERT_GT(iot->call_impl(&login, nullptr), 0);
        ASSERT_TRUE(yd::test::waitUntil([&] { return iot->take_snapshot().has_login; }, 10000));
        net = std::make_shared<cs_net>(ctx);
        net->set_iot_manager(iot);
    }
    // The client is stopped and let go while its loop still runs, and only then is the loop ended.
    // ctx.stop() makes run() return even with work pending, and the join must come before the
    // std::thread is destroyed. A null guard means SetUp left before starting the thread, so there
    // is nothing to join.
    void TearDown() override
    {
        if (net)
            net->stop();
        net.reset();
        if (guard) {
            guard.reset();
            ctx.stop();
            loop.join();
        }
        CloudFixture::TearDown();
    }
    // Builds records 500 and 501, starting at 1800000000 and 1800000100 and lasting four seconds
    // each, with four segments of three frames. The frame number runs on across segments and
    // records, giving 0 to 23, so a lost or swapped frame shows. The fixed seed makes the payload
    // sizes, 1 to 2000, the same in each run.
    void make_records()
    {
        std::mt19937 gen(21);
        uint32_t number = 0;
        QJsonArray list;
        for (int r = 0; r < 2; ++r) {
            record_def rec{uint64_t(500 + r), "cid9/" + std::to_string(r) + "/", 1800000000ull + 100 * r,
                           1800000000ull + 100 * r + 4, false, {}};
            QJsonObject index;
            for (int k = 0; k < 4; ++k) {
                seg_def s;
                s.name = std::to_string(k) + ".seg";
                for (int f = 0; f < 3; ++f) {
                    bytes raw;
                    s.file += make_frame(f == 0 ? 'I' : 'P', number++, uint32_t(gen() % 2000) + 1, gen, &raw);
                    s.frames.push_back(raw);
                }
                // An index value is the offset of the file's last byte, the segment's start second
                // and a zero: a 3000-byte 1.seg of the second record gives "2999_1800000101_0".
                // This has to be done before the segment is moved into the record, which empties
                // its name and file.
                index.insert(QString::fromStdString(s.name),
                             QString("%1_%2_0").arg(s.file.size() - 1).arg(rec.s_time + uint64_t(k)));
                rec.segs.push_back(std::move(s));
            }
            list.append(QJsonObject{{"id", qint64(rec.id)},
                                    {"folder", QString::fromStdString(rec.folder)},
                                    {"s_time", qint64(rec.s_time)},
                                    {"e_time", qint64(rec.e_time)},
                                    {"index", index}});
            records.push_back(std::move(rec));
        }
        record_list = list;
    }
    void start_nginx()
    {
        for (const auto &r : records)
            for (const auto &s : r.segs)
                site.add(QString::fromStdString(r.folder + s.name), QByteArray::fromStdString(s.file));
        // Addresses are checked against the secret and their expiry.
        site.set_server_extra(QString(R"(location / { secure_link $arg_signature,$arg_expires;
                          secure_link_md5 "$secure_link_expires$uri %1";
                          if ($secure_link != "1") { return 403; } })")
                                  .arg(secret));
        ASSERT_TRUE(site.start()) << site.error().toStdString();
        // The port is known only once nginx has started, and publish puts it into the store
        // address, so this order is fixed.
        port = site.port();
        publish(record_list);
    }
    // The platform's list, its addresses checked by nginx against the
    // secret and their expiry.
    void publish(const QJsonArray &list, const QJsonArray &expire_once = {})
    {
        // The secret sent here must equal the one in nginx's configuration, or the signatures
        // would not match and downloads would get 403. Publishing again before a search, as the
        // playback test does, hands the platform a changed list.
        sim.command("cs_records", QJsonObject{{"records", list},
                                              {"store", QString("https://cs.iot.test:%1/").arg(port)},
                                              {"secret", secret},
                                              {"expire_once", expire_once}});
    }
    // Every frame of the records, in order.
    std::vector<bytes> recorded_frames() const
    {
        std::vector<bytes> out;
        for (const auto &rec : records)
            for (const auto &seg : rec.segs)
                for (const auto &f : seg.frames)
                    out.push_back(f);
        return out;
    }
    // In UTC 08:00:00 on this day is 1800000000, the first record's start. The hour runs to
    // 1800003600 and so holds both records, the second of which ends at 1800000104.
    static constexpr const char *k_whole_hour =
        R"({"begin time":"2027-01-15 08:00:00","end time":"2027-01-15 09:00:00"})";
    // Starts the search of the channel's hour and waits for its first result.
    void search_the_hour(Recorder<search_rec> &found)
    {
        ASSERT_EQ(net->start(js(R"({"cloud_id":"cid9","channel":1,"begin time":"2027-01-15 08:00:00",)"
                                R"("end time":"2027-01-15 09:00:00","record type":2})")),
                  0);
        ASSERT_EQ(net->start_search(reinterpret_cast<void *>(&on_search), &found), 0);
        ASSERT_TRUE(yd::test::waitUntil([&] { return found.size() >= 1; }, 10000));
    }
    std::shared_ptr<recording_stream> stream(int32_t kind)
    {
        // The parameters carry the sink as a bare pointer, so the fixture's list keeps it alive
        // for as long as status_cb may be called with it.
        auto out = std::make_shared<sink>();
        sinks.push_back(out);
        stream_params p;
        p.cloud_storage = true;
        p.status_callback = reinterpret_cast<void *>(&sink::status_cb);
        p.user = out.get();
        auto s = std::make_shared<recording_stream>(stream_ctx, kind, p, out);
        s->start(Json::Value(), p2p_device_info());
        // The callback holds its own shared reference, so the client it notifies exists whenever
        // the stream calls it, even after TearDown has reset the member.
        auto n = net;
        s->on_quota = [n, kind] { n->notify_net_frame_status(kind); };
        return s;
    }
    static Json::Value js(const std::string &text)
    {
        Json::Value v;
        ydjson::parse_object(text, v);
        return v;
    }

    using work_guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
    // Declared ahead of guard, loop and net, and therefore destroyed after them; the guard and the
    // client are both built on this context.
    io_context ctx;
    io_context stream_ctx;
    std::unique_ptr<work_guard> guard;
    std::thread loop;
    std::vector<record_def> records;
    QJsonArray record_list;
    NginxSite site;
    quint16 port = 0;
    const QString secret = "cs-store-key";
    std::shared_ptr<client_mng_iot> iot;
    std::shared_ptr<cs_net> net;
    std::vector<std::shared_ptr<sink>> sinks;
};

TEST_F(CloudStoragePlatform, SearchAndDownloadThroughTheSignedInRequestManager)
{
    Recorder<search_rec> found;
    ASSERT_NO_FATAL_FAILURE(search_the_hour(found));
    const search_rec r = found.all()[0];
    EXPECT_TRUE(r.error.empty()) << r.error;
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
    EXPECT_EQ(body.value("msgs").toArray().size(), 2) << r.body;

    // What the platform was asked, as it received it.
    const QJsonArray asked = sim.command("cs_requests").value("requests").toArray();
    ASSERT_FALSE(asked.isEmpty());
    const QJsonObject search = asked[0].toObject().value("body").toObject();
    // The channel filter has the shape [{"cid9":[1]}]: each object maps a cloud id to the list of
    // its channels.
    EXPECT_EQ(search.value("nch_cloud_id").toArray()[0].toObject().value("cid9").toArray()[0].toInt(), 1);
    EXPECT_EQ(search.value("begin_time").toVariant().toLongLong(), 1800000000);
    EXPECT_EQ(search.value("end_time").toVariant().toLongLong(), 1800003600);
    EXPECT_EQ(search.value("type").toInt(), 2);

    // The whole range downloaded: every frame of both records, in order.
    auto s = stream(kind_download_time);
    ASSERT_EQ(net->start_download(js(k_whole_hour), s, "app call <start>"), 0);
    ASSERT_TRUE(s->wait_for(ended));
    const seen got = s->snapshot();
    const std::vector<bytes> want = recorded_frames();
    // Compares content and order of all 24 frames, two records of four segments with three frames
    // each.
    ASSERT_NO_FATAL_FAILURE(expect_frames(got.frames, want));
    ASSERT_FALSE(got.percent.empty());
    EXPECT_EQ(got.percent.back(), 100);
}

// The changed list is published first, then the hour is searched and played. Playback has to run
// through the indexed segments, go on to guessed names, get refused addresses signed again, and
// stop at the first name that nginx does not have.
TEST_F(CloudStoragePlatform, GuessedSegmentsWhoseAddressesExpiredPlayAfterAFreshSigningAndEndAtTheFirstMissingOne)
{
    // The second recording goes on past what its index knew: 4.seg and
    // 5.seg are stored, 6.seg is not. Every guessed address the platform
    // hands out first has expired already.
    std::mt19937 gen(8);
    // Numbers from 70000 keep the added frames apart from the recorded ones, which use 0 to 23.
    uint32_t number = 70000;
    std::vector<seg_def> more(2);
    for (size_t k = 0; k < more.size(); ++k) {
        more[k].name = std::to_string(4 + k) + ".seg";
        for (int f = 0; f < 3; ++f) {
            bytes raw;
            more[k].file += make_frame(f == 0 ? 'I' : 'P', number++, uint32_t(gen() % 2000) + 1, gen, &raw);
            more[k].frames.push_back(raw);
        }
        site.add(QString::fromStdString(records[1].folder + more[k].name), QByteArray::fromStdString(more[k].file));
    }
    QJsonArray list = record_list;
    // toObject() returns a copy, so the changed record has to be written back into the array.
    QJsonObject last = list[1].toObject();
    last.insert("is_end", true);
    list[1] = last;
    QJsonArray expire;
    for (int k = 4; k < 24; ++k)
        expire.append(QString::fromStdString(records[1].folder + std::to_string(k) + ".seg"));
    publish(list, expire);

    Recorder<search_rec> found;
    ASSERT_NO_FATAL_FAILURE(search_the_hour(found));
    auto s = stream(kind_remote_cs);
    ASSERT_EQ(net->start_playback(js(k_whole_hour), s, "app call <start>"), 0);
    ASSERT_TRUE(s->wait_for(ended, 30000));
    // Leaves time for a surplus frame or a second end event to arrive. A snapshot taken right at
    // the first end could not show that there is exactly one.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const seen got = s->snapshot();
    std::vector<bytes> want = recorded_frames();
    for (const auto &seg : more)
        for (const auto &f : seg.frames)
            want.push_back(f);
    ASSERT_NO_FATAL_FAILURE(expect_frames(got.frames, want));
    EXPECT_EQ(std::count(got.events.begin(), got.events.end(), end_of_data), 1);
    EXPECT_EQ(got.events.back(), end_of_data);
    EXPECT_TRUE(got.statuses.empty()) << got.statuses.front();

    // The first guessed record was signed in its batch and once more, by its
    // synthetic id, after nginx refused the expired address.
    const std::string guessed = std::to_string(records[1].id + 18000000000000000000ull + 1);
    int signings = 0;
    for (const auto &v : sim.command("cs_requests").value("requests").toArray()) {
        const QJsonObject r = v.toObject();
        if (r.value("path").toString() == "/usr/get_presigned_url" &&
            r.value("body").toObject().value("files").toObject().contains(QString::fromStdString(guessed)))
            ++signings;
    }
    EXPECT_GE(signings, 2);
}

} // namespace
