// Recordings of a device of login type 3 through the facade: the record
// search, the remote playback and the download, all on the ONVIF library's
// replay of the device's recording, served by the GStreamer RTSP server
// behind the simulator's replay address.

#include "onvif_fixture.h"

#include "date_text.h"
#include "onvif_device.h"
#include "yddev.h"
#include "yddevregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace onviftest;

namespace {

constexpr const char *kBegin = "2024-03-05 08:00:00";
constexpr const char *kEnd = "2024-03-05 08:00:01";
// The RTSP server's /clip: 25 pictures at 25 a second, the range from kBegin
// to kEnd; the server ends its stream after the last one. Its pipeline loses
// the first picture while it starts up.
constexpr int kClipPictures = 25;

// A download request of channel 0 from 08:00:00 of the recording's day.
std::string downloadByTimeJson(const QString &file, const char *end)
{
    return std::string("{\"channel\": 0, \"begin time\": \"") + kBegin + "\", \"end time\": \"" + end +
           "\", \"file name\": \"" + file.toStdString() + "\"}";
}

std::string rangeJson(int channel, const char *begin = kBegin, const char *end = kEnd)
{
    return "{\"channel\": " + std::to_string(channel) + ", \"stream type\": \"main stream\", \"begin time\": \"" +
           begin + "\", \"end time\": \"" + end + "\"}";
}

// The presentation times of a file's video packets, in file order, in
// seconds; empty when ffprobe cannot read it.
std::vector<double> videoPacketTimes(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time", "-of", "csv=p=0",
                        path});
    std::vector<double> out;
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return out;
    // One "time," line per packet; packets with side data add empty lines.
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double t = line.section(',', 0, 0).trimmed().toDouble(&ok);
        if (ok)
            out.push_back(t);
    }
    return out;
}

// Downloads' status reports, in order.
struct DownloadProgress : StatusCaller<DownloadProgress> {
    bool saw(const std::string &status)
    {
        for (const auto &v : reports())
            if (v["status"].asString() == status)
                return true;
        return false;
    }
};

class OnvifRoadRecordings : public OnvifRoad {
protected:
    // A camera whose one recording the RTSP server replays; `recordings` an
    // empty array for a camera without any.
    void startRecordingCamera(QJsonArray recordings = QJsonArray{"Rec1"}, const QString &mount = "/h264-unshared")
    {
        ASSERT_TRUE(startRecordingSim(recordings, mount));
        ASSERT_EQ(login(), 0);
        ASSERT_TRUE(loggedIn());
        onvifCmd("clear");
    }

    // `mount` is the RTSP server's stream the device replays. A pipeline per
    // replay, as a recorder replays to each client on its own: on the shared
    // stream, a replay that starts while the last one's stream is being torn
    // down is refused by the test server with 503.
    bool startRecordingSim(QJsonArray recordings = QJsonArray{"Rec1"}, const QString &mount = "/h264-unshared")
    {
        if (!server.start())
            return false;
        const QString replay = QString("rtsp://127.0.0.1:%1%2?a=1&starttime=2024-01-01T00:00:00Z"
                                       "&endtime=2024-01-01T23:59:59Z")
                                   .arg(server.port())
                                   .arg(mount);
        return startSim({{"replay_uri", replay}, {"recordings", recordings}});
    }

    // Searches a day; the results in order, the end of the search as "".
    std::vector<std::string> search(const std::string &json, void **instance = nullptr)
    {
        Recorder found;
        void *s = sdk_search_record_by_day(kOnvif, context, json.c_str(), &Recorder::onResult, &found);
        if (instance) {
            *instance = s;
        } else if (s) {
            EXPECT_EQ(sdk_stop_record_search(kOnvif, s), 0);
        }
        std::lock_guard<std::mutex> g(found.mu);
        return found.results;
    }

    static void countPictures(Viewer &viewer, void *playback)
    {
        YdPlayPictureInfo info;
        std::memset(&info, 0, sizeof info);
        info.callback = &Viewer::onPicture;
        info.user = &viewer;
        YdPlayRegisterPictureCallback(static_cast<ydo::onvif_base_instance *>(playback)->player_port(), &info);
    }

    void *play(Viewer &viewer, const std::string &json)
    {
        remote_playback_request r{};
        r.context = context;
        r.json = json.c_str();
        r.status = &Viewer::onStatus;
        r.user = &viewer;
        void *p = sdk_start_remote_playback(kOnvif, &r);
        if (p)
            countPictures(viewer, p);
        return p;
    }

    // Rising "download percent" reports below 100, then "download ok" and
    // "download close" at 100; the file holds the replayed pictures.
    static void expectFinishedDownload(DownloadProgress &progress, const QString &file)
    {
        const auto reports = progress.reports();
        int last = -1;
        for (size_t i = 0; i + 2 < reports.size(); ++i) {
            EXPECT_EQ(reports[i]["status"].asString(), "download percent");
            EXPECT_GT(reports[i]["percent"].asInt(), last) << "progress rises, report " << i;
            EXPECT_LT(reports[i]["percent"].asInt(), 100);
            last = reports[i]["percent"].asInt();
        }
        ASSERT_GE(reports.size(), 2u);
        EXPECT_EQ(reports[reports.size() - 2]["status"].asString(), "download ok");
        EXPECT_EQ(reports.back()["status"].asString(), "download close");
        EXPECT_EQ(reports.back()["percent"].asInt(), 100);
        EXPECT_EQ(probeVideo(file), "h264,320,240");
    }

    // Downloads channel 0 of a camera whose recording the RTSP server's
    // `mount` replays, from kBegin to `end`, into `file`, to its end; the
    // reports must be those of a finished download.
    void downloadToTheEnd(const QString &mount, const QString &file, const char *end)
    {
        ASSERT_NO_FATAL_FAILURE(startRecordingCamera(QJsonArray{"Rec1"}, mount));
        const std::string json = downloadByTimeJson(file, end);
        DownloadProgress progress;
        awaitFinishedDownload(
            sdk_download_record_by_time(kOnvif, context, json.c_str(), &DownloadProgress::onStatus, &progress),
            progress, file);
    }

    // Waits for the download `d` reporting to `progress` to end, checks the
    // reports of a finished one and the file, and stops it.
    static void awaitFinishedDownload(void *d, DownloadProgress &progress, const QString &file)
    {
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(waitUntil([&] { return progress.saw("download close"); }, 15000))
            << progress.reports().size() << " reports, the last "
            << (progress.reports().empty() ? std::string() : progress.reports().back().toStyledString());
        expectFinishedDownload(progress, file);
        EXPECT_EQ(sdk_stop_download(kOnvif, d), 0);
        progress.stopped = true;
    }

    // Downloads and plays a 20 s range of the logged-in camera, cuts the
    // replay off with `cut` after the first pictures, and checks the ends.
    void cutOffReplay(const std::function<void()> &cut)
    {
        const QString file = dir.filePath("cut-off.ts");
        const std::string json = downloadByTimeJson(file, "2024-03-05 08:00:20");
        DownloadProgress progress;
        void *d = sdk_download_record_by_time(kOnvif, context, json.c_str(), &DownloadProgress::onStatus, &progress);
        ASSERT_NE(d, nullptr);
        Viewer viewer;
        void *p = play(viewer, rangeJson(0, kBegin, "2024-03-05 08:00:20"));
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(waitUntil(
            [&] {
                return viewer.pics.count >= 5 && progress.saw("download percent") &&
                       progress.reports().back()["percent"].asInt() >= 5;
            },
            15000));

        cut();
        ASSERT_TRUE(waitUntil([&] { return progress.saw("download close") && viewer.rec.sawStatus("open stream failed"); },
                              10000))
            << progress.reports().size() << " download reports";

        const auto reports = progress.reports();
        ASSERT_GE(reports.size(), 3u);
        int last = -1;
        for (size_t i = 0; i + 2 < reports.size(); ++i) {
            EXPECT_EQ(reports[i]["status"].asString(), "download percent") << "report " << i;
            EXPECT_GT(reports[i]["percent"].asInt(), last) << "report " << i;
            last = reports[i]["percent"].asInt();
        }
        EXPECT_LT(last, 100);
        for (size_t i : {reports.size() - 2, reports.size() - 1})
            EXPECT_EQ(reports[i]["percent"].asInt(), last) << "the end reports where the download stopped";
        EXPECT_EQ(reports[reports.size() - 2]["status"].asString(), "net error");
        EXPECT_EQ(reports.back()["status"].asString(), "download close");
        EXPECT_FALSE(viewer.rec.sawStatus("file play end"));

        // The file plays up to the loss: one run of pictures a frame time apart
        // (a second start would follow the first at a tick's distance).
        EXPECT_EQ(probeVideo(file), "h264,320,240");
        const std::vector<double> times = videoPacketTimes(file);
        ASSERT_GE(times.size(), 5u);
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_GT(times[i] - times[i - 1], 0.02) << "packet " << i;
        EXPECT_LT(times.back() - times.front(), 20.0);

        EXPECT_EQ(sdk_stop_download(kOnvif, d), 0);
        progress.stopped = true;
        EXPECT_EQ(sdk_stop_playback(kOnvif, p), 0);
        viewer.stopped = true;
        EXPECT_EQ(progress.late.load(), 0);
        EXPECT_EQ(viewer.late.load(), 0);
        EXPECT_EQ(progress.reports().size(), reports.size()) << "nothing after the end";
    }

    // A download and a playback of the range from kBegin to kEnd.
    struct OneSecondReplays {
        QString file;
        DownloadProgress progress;
        Viewer viewer;
        void *download = nullptr;
        void *playback = nullptr;
    };
    void startBoth(OneSecondReplays &r, const char *fileName)
    {
        r.file = dir.filePath(fileName);
        const std::string json = downloadByTimeJson(r.file, kEnd);
        r.download = sdk_download_record_by_time(kOnvif, context, json.c_str(), &DownloadProgress::onStatus, &r.progress);
        ASSERT_NE(r.download, nullptr);
        r.playback = play(r.viewer, rangeJson(0));
        ASSERT_NE(r.playback, nullptr);
    }
    // Nothing is reported once the stops have returned.
    static void stopBoth(OneSecondReplays &r)
    {
        EXPECT_EQ(sdk_stop_download(kOnvif, r.download), 0);
        r.progress.stopped = true;
        EXPECT_EQ(sdk_stop_playback(kOnvif, r.playback), 0);
        r.viewer.stopped = true;
        EXPECT_EQ(r.progress.late.load(), 0);
        EXPECT_EQ(r.viewer.late.load(), 0);
    }

    rtsp_test::rtsp_server server;
    QTemporaryDir dir;
};

} // namespace

TEST_F(OnvifRoadRecordings, DaySearchFindsTheRecordingTheDeviceReplays)
{
    startRecordingCamera();
    void *s = nullptr;
    const auto results = search(rangeJson(0), &s);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(results.size(), 2u) << "one record and the end of the search";
    EXPECT_EQ(results[1], "");
    const Json::Value r = parse(results[0]);
    EXPECT_EQ(r["time"].asString(), "2024-03-05 08:00:00 - 2024-03-05 08:00:01");
    EXPECT_GT(r["index"].asUInt(), 10u);
    EXPECT_TRUE(r["size"].isIntegral());
    // The device was asked for its recordings and for their replay address.
    for (const char *op : {"FindRecordings", "GetRecordingSearchResults", "GetReplayUri"})
        EXPECT_TRUE(ops().contains(op)) << op;
    // A search is not a playback: nothing to seek.
    EXPECT_EQ(sdk_play_seek(kOnvif, s, ("{\"curDateTime\": \"" + std::string(kBegin) + "\"}").c_str()), -1);
    EXPECT_EQ(sdk_stop_record_search(kOnvif, s), 0);

    // A second search replaces the first one's records: a new index.
    const auto again = search(rangeJson(0));
    ASSERT_EQ(again.size(), 2u);
    EXPECT_NE(parse(again[0])["index"].asUInt(), r["index"].asUInt());
    DownloadProgress gone;
    const std::string old = "{\"index\": " + std::to_string(r["index"].asUInt()) + ", \"file name\": \"" +
                            dir.filePath("old.ts").toStdString() + "\"}";
    EXPECT_EQ(sdk_download_record_file(kOnvif, context, old.c_str(), &DownloadProgress::onStatus, &gone), nullptr);

    // Fields without leading zeros read as the maker's devices read them.
    const auto unpadded = search(rangeJson(0, "2024-3-5 8:0:0", kEnd));
    ASSERT_EQ(unpadded.size(), 2u);
    EXPECT_EQ(parse(unpadded[0])["time"].asString(), "2024-03-05 08:00:00 - 2024-03-05 08:00:01");

    // The camera's one recording is its first channel's: another channel
    // finds nothing rather than that channel's pictures.
    EXPECT_EQ(search(rangeJson(1)), std::vector<std::string>{""});
}

// The camera keeps its recording's times in UTC, as ONVIF's times are; the
// operator picks and reads times on the computer's own clock. A search shows
// the recording where that clock had it, and every replay asks the camera
// for the very moment picked: the camera refuses a replay that does not
// start inside its recording, and tells which range it was asked for.
TEST_F(OnvifRoadRecordings, ReplaysAskTheCameraForTheMomentTheOperatorPicked)
{
    // One hour recorded from 08:00 UTC of 5 March 2024.
    const qint64 recorded = QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
    rtsp_test::rtsp_server camera(
        {"--recording-begin", QString::number(recorded), "--recording-end", QString::number(recorded + 3600)});
    ASSERT_TRUE(camera.start());
    const QString replay =
        QString("rtsp://127.0.0.1:%1/recording?a=1&starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z")
            .arg(camera.port());
    ASSERT_TRUE(startSim({{"recordings", QJsonArray{QJsonObject{{"token", "Rec1"},
                                                                {"replay_uri", replay},
                                                                {"earliest", recorded},
                                                                {"latest", recorded + 3600}}}}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());
    // A moment as the operator's clock reads it.
    const auto operatorTime = [](qint64 utc) {
        return formatDateTime(QDateTime::fromSecsSinceEpoch(utc), "yyyy-MM-dd hh:mm:ss").toStdString();
    };
    const std::string begin = operatorTime(recorded), end = operatorTime(recorded + 3600);

    // A search before it finds nothing; one around it, the hour the camera holds.
    EXPECT_EQ(search(rangeJson(0, operatorTime(recorded - 7200).c_str(), operatorTime(recorded - 3600).c_str())),
              std::vector<std::string>{""});
    const auto found = search(rangeJson(0, operatorTime(recorded - 6 * 3600).c_str(),
                                        operatorTime(recorded + 6 * 3600).c_str()));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(parse(found[0])["time"].asString(), begin + " - " + end);

    // A download of the recording's first second has its pictures.
    const QString file = dir.filePath("picked.ts");
    const std::string json = "{\"channel\": 0, \"begin time\": \"" + begin + "\", \"end time\": \"" +
                             operatorTime(recorded + 1) + "\", \"file name\": \"" + file.toStdString() + "\"}";
    DownloadProgress progress;
    ASSERT_NO_FATAL_FAILURE(awaitFinishedDownload(
        sdk_download_record_by_time(kOnvif, context, json.c_str(), &DownloadProgress::onStatus, &progress), progress,
        file));
    EXPECT_EQ(camera.replays().join(" | ").toStdString(), "2024-3-5T8:0:0Z 2024-3-5T8:0:1Z");

    // The found record plays from its start, shown on the operator's clock;
    // a seek asks for the moment sought.
    Viewer viewer;
    void *p = play(viewer, "{\"record name\": \"Rec1\", \"index\": " + std::to_string(parse(found[0])["index"].asUInt()) +
                               "}");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitUntil([&] { return viewer.pics.count >= 3; }, 15000)) << "pictures of the recording";
    char played[64] = {};
    ASSERT_EQ(sdk_get_played_time_text(kOnvif, p, played, sizeof played), 0);
    EXPECT_EQ(std::string(played), begin);
    EXPECT_EQ(sdk_play_seek(kOnvif, p, ("{\"curDateTime\": \"" + operatorTime(recorded + 1800) + "\"}").c_str()), 0);
    ASSERT_TRUE(waitUntil([&] { return camera.replays().size() == 3; }, 15000));
    EXPECT_EQ(camera.replays().mid(1).join(" | ").toStdString(),
              "2024-3-5T8:0:0Z 2024-3-5T9:0:0Z | 2024-3-5T8:30:0Z 2024-3-5T9:0:0Z");
    EXPECT_EQ(sdk_stop_playback(kOnvif, p), 0);
    viewer.stopped = true;
    EXPECT_FALSE(viewer.rec.sawStatus("open stream failed"));
}

TEST_F(OnvifRoadRecordings, CameraWithoutRecordingsFindsNothing)
{
    startRecordingCamera(QJsonArray{});
    EXPECT_EQ(search(rangeJson(0)), std::vector<std::string>{""});
    Viewer viewer;
    EXPECT_EQ(play(viewer, rangeJson(0)), nullptr);
    DownloadProgress progress;
    const QString file = dir.filePath("none.ts");
    const std::string json = "{\"channel\": 0, \"begin time\": \"" + std::string(kBegin) + "\", \"end time\": \"" +
                             kEnd + "\", \"file name\": \"" + file.toStdString() + "\"}";
    EXPECT_EQ(sdk_download_record_by_time(kOnvif, context, json.c_str(), &DownloadProgress::onStatus, &progress), nullptr);
    EXPECT_FALSE(QFileInfo::exists(file)) << "no empty file is left behind";
}

TEST_F(OnvifRoadRecordings, RefusedRequests)
{
    startRecordingCamera();
    void *offline = sdk_create_device_context(kOnvif);
    struct Case {
        const char *name;
        void *context;
        std::string json;
    } cases[] = {
        {"not JSON", context, "{bad"},
        {"an array", context, "[1]"},
        {"end before begin", context, rangeJson(0, kEnd, kBegin)},
        {"no end time", context, "{\"channel\": 0, \"begin time\": \"2024-03-05 08:00:00\"}"},
        {"month 13", context, rangeJson(0, "2024-13-05 08:00:00", kEnd)},
        // Fields too large for the date's parts must not wrap onto a valid time.
        {"hour 264", context, rangeJson(0, "2024-03-05 264:00:00", kEnd)},
        {"month 259", context, rangeJson(0, "2024-259-05 08:00:00", kEnd)},
        {"30 February", context, rangeJson(0, "2024-02-30 08:00:00", kEnd)},
        {"letters for the hour", context, rangeJson(0, "2024-03-05 xx:00:00", kEnd)},
        {"negative channel", context, rangeJson(-1)},
        {"channel as text", context, "{\"channel\": \"0\", \"begin time\": \"2024-03-05 08:00:00\", \"end time\": "
                                     "\"2024-03-05 08:00:01\"}"},
        {"not logged in", offline, rangeJson(0)},
        {"no context", nullptr, rangeJson(0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder found;
        EXPECT_EQ(sdk_search_record_by_day(kOnvif, c.context, c.json.c_str(), &Recorder::onResult, &found), nullptr);
        EXPECT_TRUE(found.results.empty());
        Viewer viewer;
        remote_playback_request r{};
        r.context = c.context;
        r.json = c.json.c_str();
        r.status = &Viewer::onStatus;
        r.user = &viewer;
        EXPECT_EQ(sdk_start_remote_playback(kOnvif, &r), nullptr);
    }
    EXPECT_TRUE(ops().filter("Recording").isEmpty()) << "nothing refused reached the device";
    // Months are not searched: the library tells no recording times.
    Recorder month;
    EXPECT_EQ(sdk_search_record_by_month(kOnvif, context, "{\"channel\": 0, \"time\": \"2024-03\"}",
                                         &Recorder::onResult, &month),
              nullptr);
    EXPECT_EQ(sdk_stop_playback(kOnvif, nullptr), -5);
    EXPECT_EQ(sdk_stop_download(kOnvif, nullptr), -5);
    EXPECT_EQ(sdk_stop_record_search(kOnvif, nullptr), -5);
    EXPECT_EQ(sdk_destroy_device_context(kOnvif, offline), 0);
}

TEST_F(OnvifRoadRecordings, PlaybackDecodesTheRangeAndSeeksWithinIt)
{
    startRecordingCamera();
    Viewer viewer;
    void *p = play(viewer, rangeJson(0));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitUntil([&] { return viewer.pics.count >= 5; }, 15000)) << "decoded pictures";
    EXPECT_EQ(viewer.pics.width.load(), 320);
    EXPECT_EQ(viewer.pics.height.load(), 240);
    EXPECT_TRUE(viewer.rec.sawStatus("network frame arrieved"));
    // The time line shows the recording's own time.
    char played[64] = {};
    ASSERT_EQ(sdk_get_played_time_text(kOnvif, p, played, sizeof played), 0);
    EXPECT_EQ(std::string(played), kBegin);
    // Snapshots come from the picture shown, as for a live view.
    const QString shot = dir.filePath("playback.jpg");
    EXPECT_EQ(sdk_play_capture_picture(kOnvif, p, ("{\"picture name\": \"" + shot.toStdString() + "\"}").c_str()), 0);
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(shot).size() > 0; }, 5000));
    // The range ends the playback.
    ASSERT_TRUE(waitUntil([&] { return viewer.rec.sawStatus("file play end"); }, 15000));

    // A seek replays from the asked time; times outside the range are refused.
    onvifCmd("clear");
    const int before = viewer.pics.count;
    EXPECT_EQ(sdk_play_seek(kOnvif, p, "{\"curDateTime\": \"2024-03-05 08:00:00\"}"), 0);
    EXPECT_TRUE(ops().contains("GetReplayUri"));
    EXPECT_TRUE(waitUntil([&] { return viewer.pics.count >= before + 3; }, 15000)) << "pictures after the seek";
    EXPECT_EQ(sdk_play_seek(kOnvif, p, "{\"curDateTime\": \"2024-03-05 08:00:01\"}"), -1) << "the range's end";
    EXPECT_EQ(sdk_play_seek(kOnvif, p, "{\"curDateTime\": \"2024-03-05 07:59:59\"}"), -1);
    EXPECT_EQ(sdk_play_seek(kOnvif, p, "[]"), -3);
    EXPECT_EQ(sdk_play_control(kOnvif, p, "{\"operation type\": \"pause\"}"), -1) << "no pause in the library";
    EXPECT_EQ(sdk_switch_stream(kOnvif, p, "{\"stream type\": \"sub stream\"}"), -1);

    EXPECT_EQ(sdk_stop_playback(kOnvif, p), 0);
    viewer.stopped = true;
    const int after = viewer.pics.count;
    EXPECT_EQ(viewer.late.load(), 0);
    EXPECT_EQ(viewer.pics.count.load(), after);

    // A found record plays by its index; one the search did not find is refused.
    const auto found = search(rangeJson(0));
    ASSERT_EQ(found.size(), 2u);
    const uint32_t index = parse(found[0])["index"].asUInt();
    Viewer byRecord;
    void *q = play(byRecord, "{\"record name\": \"Rec1\", \"index\": " + std::to_string(index) + "}");
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(waitUntil([&] { return byRecord.pics.count >= 3; }, 15000));
    Viewer unknown;
    EXPECT_EQ(play(unknown, "{\"record name\": \"Rec1\", \"index\": " + std::to_string(index + 1000) + "}"), nullptr);
    Viewer otherChannel;
    EXPECT_EQ(play(otherChannel, rangeJson(1)), nullptr);

    // A logout stops the playback; its handle is then left alone.
    EXPECT_EQ(sdk_stop_connection(kOnvif, context), 0);
    byRecord.stopped = true;
    EXPECT_EQ(sdk_stop_playback(kOnvif, q), 0);
    EXPECT_EQ(byRecord.late.load(), 0);
}

// A camera of two channels keeps a recording of each: every channel finds,
// plays and downloads its own, chosen by the video source the recording
// names, or by its place in the list on a device that names none. The
// recording that is not the channel's points at a stream the server does
// not have: playing it would show nothing.
TEST_F(OnvifRoadRecordings, EachChannelFindsPlaysAndDownloadsItsOwnRecording)
{
    ASSERT_TRUE(server.start());
    const auto replay = [&](const char *mount) {
        return QString("rtsp://127.0.0.1:%1%2?a=1&starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z")
            .arg(server.port())
            .arg(mount);
    };
    const QString live = replay("/h264-unshared"), absent = replay("/absent");
    const auto recording = [](const char *token, const char *source, const QString &uri) {
        QJsonObject r{{"token", token}, {"replay_uri", uri}};
        if (source)
            r.insert("source", source);
        return r;
    };
    // The sources are the profiles' (VS1, VS2).
    ASSERT_TRUE(startSim({{"video_sources", 2}, {"recordings", QJsonArray{}}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());
    struct Case {
        const char *what;
        QJsonArray recordings;
        int channel;
        bool found;
    } cases[] = {
        {"the second channel, by place", {recording("Rec1", nullptr, absent), recording("Rec2", nullptr, live)}, 1, true},
        {"the first channel, by place", {recording("Rec1", nullptr, live), recording("Rec2", nullptr, absent)}, 0, true},
        {"the second channel, by source, listed first",
         {recording("RecB", "VS2", live), recording("RecA", "VS1", absent)}, 1, true},
        {"the first channel, by source, listed second",
         {recording("RecB", "VS2", absent), recording("RecA", "VS1", live)}, 0, true},
        {"a channel without a recording of its own", {recording("RecA", "VS1", live)}, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        onvifCmd("set", {{"values", QJsonObject{{"recordings", c.recordings}}}});
        const auto found = search(rangeJson(c.channel));
        Viewer viewer;
        void *p = play(viewer, rangeJson(c.channel));
        if (!c.found) {
            EXPECT_EQ(found, std::vector<std::string>{""});
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_EQ(found.size(), 2u);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(waitUntil([&] { return viewer.pics.count >= 3; }, 15000)) << "pictures of the channel's recording";
        EXPECT_EQ(sdk_stop_playback(kOnvif, p), 0);
        // The found record plays the same recording.
        Viewer byRecord;
        void *q = play(byRecord, "{\"record name\": \"R\", \"index\": " +
                                     std::to_string(parse(found[0])["index"].asUInt()) + "}");
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(waitUntil([&] { return byRecord.pics.count >= 3; }, 15000));
        EXPECT_EQ(sdk_stop_playback(kOnvif, q), 0);
        // And so does a download of the channel's range.
        const QString file = dir.filePath(QString("channel-%1.ts").arg(c.channel));
        const std::string json = "{\"channel\": " + std::to_string(c.channel) + ", \"begin time\": \"" + kBegin +
                                 "\", \"end time\": \"" + kEnd + "\", \"file name\": \"" + file.toStdString() + "\"}";
        DownloadProgress progress;
        void *d = sdk_download_record_by_time(kOnvif, context, json.c_str(), &DownloadProgress::onStatus, &progress);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(waitUntil([&] { return progress.saw("download close"); }, 15000));
        EXPECT_TRUE(progress.saw("download ok"));
        EXPECT_EQ(sdk_stop_download(kOnvif, d), 0);
        EXPECT_EQ(probeVideo(file), "h264,320,240");
    }
}

TEST_F(OnvifRoadRecordings, DownloadsWriteFilesFfprobeReads)
{
    startRecordingCamera();
    const auto found = search(rangeJson(0));
    ASSERT_EQ(found.size(), 2u);
    const std::string index = std::to_string(parse(found[0])["index"].asUInt());
    struct Case {
        const char *name;
        bool byRecord;
        std::string json;
    } cases[] = {
        {"by time", false,
         "{\"channel\": 0, \"begin time\": \"2024-03-05 08:00:00\", \"end time\": \"2024-03-05 08:00:01\", "
         "\"file name\": \"%1\"}"},
        {"by found record", true, "{\"index\": " + index + ", \"file name\": \"%1\"}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString("%1.ts").arg(c.byRecord ? "record" : "time"));
        const std::string json = QString::fromStdString(c.json).arg(file).toStdString();
        DownloadProgress progress;
        void *d = c.byRecord ? sdk_download_record_file(kOnvif, context, json.c_str(), &DownloadProgress::onStatus, &progress)
                             : sdk_download_record_by_time(kOnvif, context, json.c_str(), &DownloadProgress::onStatus, &progress);
        ASSERT_NO_FATAL_FAILURE(awaitFinishedDownload(d, progress, file));
        EXPECT_EQ(progress.late.load(), 0);
    }

    // Requests that cannot become a file.
    struct Bad {
        const char *name;
        std::string json;
    } bad[] = {
        {"no file name", "{\"index\": " + index + "}"},
        {"folder missing", "{\"index\": " + index + ", \"file name\": \"" +
                               dir.filePath("missing/x.ts").toStdString() + "\"}"},
        {"not JSON", "{"},
    };
    for (const Bad &b : bad) {
        DownloadProgress progress;
        EXPECT_EQ(sdk_download_record_file(kOnvif, context, b.json.c_str(), &DownloadProgress::onStatus, &progress), nullptr)
            << b.name;
    }
    EXPECT_EQ(sdk_download_record_by_time(kOnvif, nullptr, "{}", nullptr, nullptr), nullptr);
}

// A camera's 32-bit RTP clock passes 2^32 once in 13 hours, so a replay may
// cross it: the download still ends at the range's end, with its progress
// rising all the way and the file's pictures in order over the whole range.
TEST_F(OnvifRoadRecordings, DownloadAcrossTheRtpClockWrapEndsWithTheRange)
{
    const QString file = dir.filePath("wrap.ts");
    ASSERT_NO_FATAL_FAILURE(downloadToTheEnd("/h264-wrap", file, "2024-03-05 08:00:05"));
    const std::vector<double> times = videoPacketTimes(file);
    ASSERT_FALSE(times.empty());
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_NEAR(times.back() - times.front(), 5.0, 0.5);
}

// A download stopped before its first picture leaves no empty file behind;
// one stopped later keeps a file players read.
TEST_F(OnvifRoadRecordings, DownloadStoppedAtOnceLeavesNoEmptyFile)
{
    startRecordingCamera();
    const QString file = dir.filePath("at-once.ts");
    const std::string json = downloadByTimeJson(file, "2024-03-05 08:00:20");
    DownloadProgress progress;
    void *d = sdk_download_record_by_time(kOnvif, context, json.c_str(), &DownloadProgress::onStatus, &progress);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(sdk_stop_download(kOnvif, d), 0);
    progress.stopped = true;
    if (QFileInfo::exists(file)) {
        EXPECT_EQ(probeVideo(file), "h264,320,240") << "a file left behind holds pictures";
    }
}

// Sound frames between the pictures do not pull the reported progress back.
TEST_F(OnvifRoadRecordings, DownloadOfARecordingWithSoundReportsRisingProgress)
{
    ASSERT_NO_FATAL_FAILURE(downloadToTheEnd("/h264aac", dir.filePath("sound.ts"), "2024-03-05 08:00:01"));
}

// A download stopped before its end keeps what arrived, readable; nothing
// is reported after the stop returned.
TEST_F(OnvifRoadRecordings, StoppedDownloadKeepsAReadableFile)
{
    startRecordingCamera();
    const QString file = dir.filePath("cut.ts");
    const std::string json = downloadByTimeJson(file, "2024-03-05 08:00:20");
    DownloadProgress progress;
    void *d = sdk_download_record_by_time(kOnvif, context, json.c_str(), &DownloadProgress::onStatus, &progress);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitUntil([&] { return progress.saw("download percent") && progress.reports().back()["percent"].asInt() >= 5; },
                          15000));
    EXPECT_EQ(sdk_stop_download(kOnvif, d), 0);
    progress.stopped = true;
    EXPECT_FALSE(progress.saw("download ok"));
    EXPECT_EQ(progress.late.load(), 0);
    EXPECT_EQ(probeVideo(file), "h264,320,240");
}

// A file that cannot take the pictures (a full disk) ends the download with
// one "storage record file err", as the maker's devices end theirs: nothing
// follows it, "download close" least of all, which would read as finished.
TEST_F(OnvifRoadRecordings, DownloadThatCannotBeStoredEndsWithTheStorageErrorAlone)
{
    startRecordingCamera();
    // A link, so that nothing this test does can remove the device itself.
    const QString file = dir.filePath("full.ts");
    ASSERT_TRUE(QFile::link("/dev/full", file));
    const std::string json = downloadByTimeJson(file, kEnd);
    DownloadProgress progress;
    void *d = sdk_download_record_by_time(kOnvif, context, json.c_str(), &DownloadProgress::onStatus, &progress);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitUntil([&] { return progress.saw("storage record file err"); }, 15000));
    // Returns once a report under way has ended.
    EXPECT_EQ(sdk_stop_download(kOnvif, d), 0);
    progress.stopped = true;
    const auto reports = progress.reports();
    for (size_t i = 0; i + 1 < reports.size(); ++i)
        EXPECT_EQ(reports[i]["status"].asString(), "download percent") << "report " << i;
    EXPECT_EQ(reports.back()["status"].asString(), "storage record file err");
    EXPECT_LT(reports.back()["percent"].asInt(), 100);
    EXPECT_EQ(progress.late.load(), 0);
}

// A camera of login type 3 searches, plays back and downloads through the
// same device-object code as the maker's devices.
TEST_F(OnvifRoadRecordings, DeviceObjectSearchesPlaysAndDownloads)
{
    ASSERT_TRUE(startRecordingSim());
    AlarmRecorder alarms;
    yd_dev_set_alarm_handling(&alarms);
    EventSink sink;
    ydDev *d = yd_dev_create(kOnvif);
    ydLoginParam login;
    login.receiver = &sink;
    login.user = &sink;
    login.json = QString("{\"ip or id\": \"127.0.0.1\", \"media port\": %1, \"user\": \"admin\", \"password\": \"admin\"}")
                     .arg(sim.port("onvif"))
                     .toUtf8();
    ASSERT_EQ(d->login(login), 0);
    auto statuses = [&](int type) {
        QStringList out;
        for (const auto &e : sink.ofType(type))
            out << QJsonDocument::fromJson(e.payload).object().value("status").toString();
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return statuses(DevEventType::LoginResult).contains("success"); }, 10000));

    void *search = d->searchRecordByDay({&sink, &alarms, QByteArray::fromStdString(rangeJson(0))});
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sink.ofType(DevEventType::RecordSearchByDay).size() >= 2; }));
    const auto found = sink.ofType(DevEventType::RecordSearchByDay);
    EXPECT_EQ(QJsonDocument::fromJson(found[0].payload).object().value("time").toString(),
              "2024-03-05 08:00:00 - 2024-03-05 08:00:01");
    EXPECT_FALSE(found[1].hasData) << "the end of the search";
    d->stopRecordSearch(search);

    ydSessionParam p;
    p.receiver = &sink;
    p.user = &alarms;
    p.json = QByteArray::fromStdString(rangeJson(0));
    void *playback = d->openRemotePlayback(p);
    ASSERT_NE(playback, nullptr);
    EXPECT_TRUE(waitUntil([&] { return statuses(DevEventType::RemotePlaybackStatus).contains("file play end"); }, 15000));
    d->closeRemotePlayback(playback);
    EXPECT_FALSE(yd_dev_session_exists(playback));

    const QString file = dir.filePath("object.ts");
    const QByteArray json = QString("{\"channel\": 0, \"begin time\": \"%1\", \"end time\": \"%2\", \"file name\": \"%3\"}")
                                .arg(kBegin, kEnd, file)
                                .toUtf8();
    void *download = d->downloadByTime({&sink, &alarms, json});
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(waitUntil([&] { return statuses(DevEventType::DownloadByTime).contains("download ok"); }, 15000));
    d->stopDownload(download);
    EXPECT_EQ(probeVideo(file), "h264,320,240");

    devBase *b = d;
    yd_dev_destroy(&b);
    alarms.release();
    yd_dev_set_alarm_handling(nullptr);
}

// The link of a replay lost before the range's end, whether the device's
// stream server goes away or the whole device: the download ends at once with
// the loss and keeps what arrived, one run of the recording that never starts
// over. A playback reports its failure, never the range's end.
TEST_F(OnvifRoadRecordings, ReplayCutOffMidRangeEndsWithTheLoss)
{
    struct Cut {
        const char *name;
        std::function<void()> apply;
    } cuts[] = {
        {"stream server gone", [&] { server.kill(); }},
        {"device gone", [&] { sim.kill(); }},
    };
    for (const Cut &cut : cuts) {
        SCOPED_TRACE(cut.name);
        sim.stop();
        rec.clear();
        // A pipeline per replay: two replays that join one shared stream at
        // once can stop the test server (a race of the server's own).
        startRecordingCamera(QJsonArray{"Rec1"}, "/h264-unshared");
        cutOffReplay(cut.apply);
        EXPECT_EQ(sdk_destroy_device_context(kOnvif, context), 0);
        context = nullptr;
    }
}

// A recording that ends where the range does, the device ending the replay
// itself after its last picture: the download finishes with every picture
// and the playback with the recording's end, at once rather than after the
// link's 10 s watchdog, and neither reports a failure.
TEST_F(OnvifRoadRecordings, ReplayTheDeviceEndsAtTheRangeEndFinishes)
{
    startRecordingCamera(QJsonArray{"Rec1"}, "/clip");
    OneSecondReplays r;
    ASSERT_NO_FATAL_FAILURE(startBoth(r, "clip.ts"));
    // The clip lasts one second; the watchdog would end it ten seconds later.
    ASSERT_TRUE(waitUntil([&] { return r.progress.saw("download close") && r.viewer.rec.sawStatus("file play end"); },
                          7000))
        << r.progress.reports().size() << " download reports";
    expectFinishedDownload(r.progress, r.file);
    EXPECT_FALSE(r.progress.saw("net error"));
    EXPECT_GE(videoPacketTimes(r.file).size(), size_t(kClipPictures - 1)) << "the last picture too";
    EXPECT_FALSE(r.viewer.rec.sawStatus("open stream failed"));
    stopBoth(r);
}

// A replay address that does not parse (a colon missing): the download and
// the playback end with their failure instead of waiting for ever, and the
// download leaves no empty file.
TEST_F(OnvifRoadRecordings, UnparsableReplayAddressEndsWithTheFailure)
{
    ASSERT_TRUE(startSim({{"replay_uri", "rtsp//127.0.0.1/x?a=1&starttime=2024-01-01T00:00:00Z"
                                         "&endtime=2024-01-01T23:59:59Z"},
                          {"recordings", QJsonArray{"Rec1"}}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());

    OneSecondReplays r;
    ASSERT_NO_FATAL_FAILURE(startBoth(r, "unparsable.ts"));
    ASSERT_TRUE(waitUntil(
        [&] { return r.progress.saw("download close") && r.viewer.rec.sawStatus("open stream failed"); }, 5000));
    const auto reports = r.progress.reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["status"].asString(), "net error");
    EXPECT_EQ(reports[0]["percent"].asInt(), 0);
    EXPECT_EQ(reports[1]["status"].asString(), "download close");
    EXPECT_FALSE(QFileInfo::exists(r.file)) << "no empty file is left behind";
    EXPECT_FALSE(r.viewer.rec.sawStatus("file play end"));
    stopBoth(r);
}
