// Record download and file conversion through the facade: downloads by a
// found record and by time produce files ffprobe reads, progress reaches the
// caller, and nothing arrives after a stop returns.

#include "device_fixture.h"

#include "download.h"
#include "playback.h"

#include <QFile>
#include <QProcess>

#include <cstring>

using namespace devtest;
using yd::test::waitUntil;

namespace {

struct DownloadCaller : StatusCaller<DownloadCaller> {};

// "codec_name,duration" of each stream ffprobe finds, or empty when it
// cannot read the file.
QStringList probe(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name", "-of", "csv=p=0", path});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    out.removeDuplicates(); // a transport stream lists its streams once per program too
    out.sort();
    return out;
}

// Length of the video stream in seconds.
double probeDuration(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=duration", "-of", "csv=p=0", path});
    if (!p.waitForFinished(30000))
        return -1;
    // A transport stream names the stream once more under its program.
    return p.readAllStandardOutput().trimmed().split('\n').value(0).toDouble();
}

class Download : public SimDevice {
protected:
    bool startDevice(const QJsonObject &extra = {}) { return startRecordedSim(extra); }

    std::string byTime(const QString &file, const char *begin = "2026-12-01 10:00:00",
                       const char *end = "2026-12-01 10:00:06", const std::string &extra = "")
    {
        return std::string("{\"channel\": 0, \"streamtype\": 1, \"union flag\": 1, \"type\": 1, "
                           "\"New Type\": [1, 2, 3, 4, 5, 6], \"Size\": 0, \"begin time\": \"") +
               begin + "\", \"end time\": \"" + end + "\", \"file name\": \"" + file.toStdString() + "\"" + extra + "}";
    }

    void *downloadByTime(DownloadCaller &c, const std::string &json)
    {
        return sdk_download_record_by_time(0, context, json.c_str(), &DownloadCaller::onStatus, &c);
    }

    // A day search of channel 0; returns its first result.
    // `extra` keys choose the result layout ("count" 2, with "fusion type" 3).
    Json::Value foundRecord(const std::string &extra = "")
    {
        Recorder found;
        std::string json = "{\"channel\": 0, \"begin time\": \"2026-12-01 00:00:00\", \"end time\": \"2026-12-01 23:59:59\"" + extra + "}";
        void *s = sdk_search_record_by_day(0, context, json.c_str(), &Recorder::onResult, &found);
        if (!s || !waitUntil([&] { return found.searchEnded(); }))
            return {};
        sdk_stop_record_search(0, s);
        std::lock_guard<std::mutex> g(found.mu);
        return found.results.size() > 1 ? parse(found.results.front()) : Json::Value();
    }

    QJsonArray downloads() { return stats().value("downloads").toArray(); }

    yd::test::TempDir dir;
};

TEST_F(Download, ByTimeWritesAFileFfprobeReadsWithProgress)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    DownloadCaller c;
    const QString file = dir.file("by_time.ts");
    void *d = downloadByTime(c, byTime(file));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitUntil([&] { return c.rec.sawStatus("download ok"); }, 30000));
    // Progress rises to 100 and every message carries "percent".
    std::vector<unsigned> percents;
    for (const auto &m : c.reports()) {
        ASSERT_TRUE(m.isMember("percent")) << m.toStyledString();
        if (m["status"].asString() == "download percent")
            percents.push_back(m["percent"].asUInt());
    }
    ASSERT_GE(percents.size(), 3u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100u);
    EXPECT_EQ(probe(file), (QStringList{"aac,audio", "h264,video"}));
    EXPECT_NEAR(probeDuration(file), 6.0, 1.0);
    // The device was asked for the range, the stream and the first four types.
    const QJsonObject asked = downloads().last().toObject();
    EXPECT_EQ(asked.value("begin").toString(), "2026-12-01 10:00:00");
    EXPECT_EQ(asked.value("end").toString(), "2026-12-01 10:00:06");
    EXPECT_EQ(asked.value("stream").toInt(), 1);
    EXPECT_EQ(asked.value("new type").toArray(), (QJsonArray{1, 2, 3, 4}));
    EXPECT_EQ(sdk_stop_download(0, d), 0);
}

TEST_F(Download, FoundRecordDownloadsThroughItsHandle)
{
    for (const char *codec : {"h264", "h265"}) {
        SCOPED_TRACE(codec);
        ASSERT_TRUE(startDevice({{"codec", codec}}));
        ASSERT_TRUE(login());
        const Json::Value found = foundRecord();
        ASSERT_TRUE(found.isMember("rsp")) << found.toStyledString();
        const size_t copies = wrapper_record_copy_count();
        DownloadCaller c;
        const QString file = dir.file(QString("found_%1.ts").arg(codec));
        Json::Value req;
        req["rsp"] = found["rsp"];
        req["union flag"] = found["union flag"];
        req["file name"] = file.toStdString();
        const std::string json = ydw::write_compact(req);
        void *d = sdk_download_record_file(0, context, json.c_str(), &DownloadCaller::onStatus, &c);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(wrapper_record_copy_count(), copies) << "the download copies the row; the search keeps it";
        ASSERT_TRUE(waitUntil([&] { return c.rec.sawStatus("download ok"); }, 30000));
        const QString video = QString(std::string(codec) == "h265" ? "hevc" : "h264") + ",video";
        EXPECT_EQ(probe(file), (QStringList{"aac,audio", video}));
        const QJsonObject asked = downloads().last().toObject();
        EXPECT_EQ(asked.value("by").toString(), "file");
        EXPECT_EQ(asked.value("begin").toString(), "2026-12-01 10:00:00");
        EXPECT_EQ(asked.value("end").toString(), "2026-12-01 10:10:00");
        // The same row downloads again, to another file.
        DownloadCaller again;
        req["file name"] = dir.file(QString("again_%1.ts").arg(codec)).toStdString();
        void *d2 = sdk_download_record_file(0, context, ydw::write_compact(req).c_str(), &DownloadCaller::onStatus, &again);
        ASSERT_NE(d2, nullptr);
        ASSERT_TRUE(waitUntil([&] { return again.rec.sawStatus("download ok"); }, 30000));
        EXPECT_EQ(downloads().last().toObject().value("by").toString(), "file");
        EXPECT_EQ(sdk_stop_download(0, d2), 0);
        EXPECT_EQ(sdk_stop_download(0, d), 0);
        endRound();
    }
}

TEST_F(Download, ARowDownloadsByFileAfterOtherSearchesOfItsChannel)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    const Json::Value found = foundRecord();
    ASSERT_TRUE(found.isMember("rsp")) << found.toStyledString();
    // Later searches of the same channel, in other layouts too, leave it be.
    for (const char *extra : {"", ", \"count\": 5", ", \"count\": 5, \"fusion type\": 1"})
        ASSERT_TRUE(foundRecord(extra).isMember("rsp")) << extra;
    Json::Value req;
    req["rsp"] = found["rsp"];
    req["union flag"] = found["union flag"];
    req["file name"] = dir.file("after_other_searches.ts").toStdString();
    DownloadCaller c;
    void *d = sdk_download_record_file(0, context, ydw::write_compact(req).c_str(), &DownloadCaller::onStatus, &c);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitUntil([&] { return c.rec.sawStatus("download ok"); }, 30000));
    EXPECT_EQ(downloads().last().toObject().value("by").toString(), "file");
    EXPECT_EQ(sdk_stop_download(0, d), 0);
}

// A layout-3 row also names its record types in its JSON text, which the SDK
// hands out only during the search's callback: a download started later (after
// the search and after others) tells the device the row's own list.
TEST_F(Download, EveryRecordLayoutPassesTheRecordsTypes)
{
    const QJsonObject record{{"channel", 0}, {"begin", "2026-12-01 10:00:00"}, {"end", "2026-12-01 10:00:03"},
                             {"type", 1}, {"new type", QJsonArray{5, 6, 7, 0}},
                             {"record_type_arr", QJsonArray{"motion", QJsonObject{{"alarm", 2}}}}};
    ASSERT_TRUE(startDevice({{"records", QJsonArray{record}}}));
    ASSERT_TRUE(login());
    const struct {
        const char *extra;
        int layout;
        const char *typeList; // what the device is told, "" for nothing
    } cases[] = {{"", 1, ""},
                 {", \"count\": 5", 2, ""},
                 {", \"count\": 5, \"fusion type\": 1", 3, "[\"motion\",{\"alarm\":2}]"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.layout);
        const Json::Value found = foundRecord(k.extra);
        ASSERT_EQ(found["union flag"].asInt(), k.layout) << found.toStyledString();
        Json::Value req;
        req["rsp"] = found["rsp"];
        req["union flag"] = found["union flag"];
        req["file name"] = dir.file(QString("layout%1.ts").arg(k.layout)).toStdString();
        DownloadCaller c;
        void *d = sdk_download_record_file(0, context, ydw::write_compact(req).c_str(), &DownloadCaller::onStatus, &c);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(waitUntil([&] { return c.rec.sawStatus("download ok"); }, 30000));
        const QJsonObject asked = downloads().last().toObject();
        EXPECT_EQ(asked.value("new type").toArray(), (QJsonArray{5, 6, 7, 0}));
        EXPECT_EQ(asked.value("end").toString(), "2026-12-01 10:00:03");
        EXPECT_EQ(asked.value("record type arr").toString().toStdString(), k.typeList);
        EXPECT_EQ(sdk_stop_download(0, d), 0);
    }
}

TEST_F(Download, RecordTypeListGoesWithLayoutThreeOnly)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    const struct {
        const char *flag;
        const char *list;
        const char *expected; // what the device is told, "" for nothing
    } cases[] = {
        {"3", ", \"record type arr\": [\"motion\", {\"alarm\": 2}]", "[\"motion\",{\"alarm\":2}]"},
        {"3", "", ""},
        {"3", ", \"record type arr\": null", ""},
        {"2", ", \"record type arr\": [\"motion\"]", ""},
    };
    int n = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.flag) + k.list);
        DownloadCaller c;
        std::string json = byTime(dir.file(QString("list%1.ts").arg(n++)), "2026-12-01 10:00:00", "2026-12-01 10:00:01",
                                  k.list);
        json.replace(json.find("\"union flag\": 1"), 15, std::string("\"union flag\": ") + k.flag);
        void *d = downloadByTime(c, json);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(waitUntil([&] { return downloads().size() == n; }));
        const QJsonObject asked = downloads().last().toObject();
        EXPECT_EQ(asked.value("record type arr").toString().toStdString(), k.expected);
        EXPECT_EQ(sdk_stop_download(0, d), 0);
    }
}

TEST_F(Download, RefusedRequestsStartNothing)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    const Json::Value found = foundRecord();
    ASSERT_TRUE(found.isMember("rsp"));
    const std::string rsp = std::to_string(found["rsp"].asUInt64());
    DownloadCaller c;
    const char *byFile[] = {"not json", "{\"rsp\": 0, \"union flag\": 1}", "{\"union flag\": 1}",
                            "{\"rsp\": 999999999, \"union flag\": 1}", "[1]"};
    for (const char *json : byFile) {
        SCOPED_TRACE(json);
        EXPECT_EQ(sdk_download_record_file(0, context, json, &DownloadCaller::onStatus, &c), nullptr);
    }
    for (const char *flag : {"0", "4"}) {
        const std::string json = "{\"rsp\": " + rsp + ", \"union flag\": " + flag + "}";
        EXPECT_EQ(sdk_download_record_file(0, context, json.c_str(), &DownloadCaller::onStatus, &c), nullptr) << flag;
    }
    EXPECT_EQ(downloadByTime(c, "{\"union flag\": 5}"), nullptr);
    EXPECT_EQ(downloadByTime(c, "nonsense"), nullptr);
    EXPECT_EQ(sdk_download_record_by_time(0, nullptr, "{\"union flag\": 1}", &DownloadCaller::onStatus, &c), nullptr);
    EXPECT_EQ(sdk_download_record_by_time(5, context, byTime(dir.file("x.ts")).c_str(), &DownloadCaller::onStatus, &c), nullptr);
    EXPECT_EQ(downloadByTime(c, byTime("")), nullptr) << "no file name";
    EXPECT_EQ(downloads().size(), 0);
    EXPECT_TRUE(c.rec.statuses.empty());
}

TEST_F(Download, DeviceAnswersReachTheCaller)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    struct Case {
        const char *begin, *end;
        QString file;
        const char *status;
    } cases[] = {
        {"2026-12-02 10:00:00", "2026-12-02 11:00:00", dir.file("none.ts"), "no file"},
        {"2026-12-01 10:00:00", "2026-12-01 10:00:02", dir.file("missing/folder/x.ts"), "storage record file err"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.status);
        DownloadCaller c;
        void *d = downloadByTime(c, byTime(k.file, k.begin, k.end));
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(waitUntil([&] { return c.rec.sawStatus(k.status); }, 20000));
        EXPECT_EQ(sdk_stop_download(0, d), 0);
    }
}

TEST_F(Download, NothingArrivesAfterStopReturns)
{
    // The device sends half of every download and then waits: each stop meets
    // a download in the middle.
    ASSERT_TRUE(startDevice({{"download_hold", true}, {"download_chunks", 64}}));
    ASSERT_TRUE(login());
    for (int i = 0; i < 20; ++i) {
        DownloadCaller c;
        void *d = downloadByTime(c, byTime(dir.file(QString("stop%1.ts").arg(i))));
        ASSERT_NE(d, nullptr);
        if (i % 2)
            waitUntil([&] { return c.rec.countStatus("download percent") > 2; }, 10000);
        ASSERT_EQ(sdk_stop_download(0, d), 0);
        c.stopped = true;
        EXPECT_EQ(c.late.load(), 0) << "cycle " << i;
        EXPECT_FALSE(c.rec.sawStatus("download ok"));
    }
    // Downloads the logout ends report nothing afterwards either.
    DownloadCaller a;
    ASSERT_NE(downloadByTime(a, byTime(dir.file("logout.ts"))), nullptr);
    waitUntil([&] { return a.rec.countStatus("download percent") > 2; }, 10000);
    ASSERT_EQ(sdk_stop_connection(0, context), 0);
    a.stopped = true;
    EXPECT_EQ(a.late.load(), 0);
}

TEST_F(Download, DownloadedFileConvertsIntoMp4)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    DownloadCaller c;
    const QString ts = dir.file("download.ts");
    void *d = downloadByTime(c, byTime(ts));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitUntil([&] { return c.rec.sawStatus("download ok"); }, 30000));
    sdk_stop_download(0, d);

    ConversionProgress progress;
    const QString mp4 = dir.file("download.mp4");
    const std::string json = "{\"source file\": \"" + ts.toStdString() + "\", \"target file\": \"" + mp4.toStdString() + "\"}";
    void *conv = sdk_convert_file(0, json.c_str(), &ConversionProgress::cb, &progress);
    ASSERT_NE(conv, nullptr);
    ASSERT_TRUE(waitUntil([&] { return progress.last() == 100 || progress.last() == -1; }, 30000));
    EXPECT_EQ(progress.last(), 100);
    {
        std::lock_guard<std::mutex> g(progress.mu);
        EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
    }
    EXPECT_EQ(sdk_release_standalone_instance(0, conv), 0);
    EXPECT_EQ(probe(mp4), (QStringList{"aac,audio", "h264,video"}));
    EXPECT_NEAR(probeDuration(mp4), 6.0, 1.0);
}

TEST(FileConversion, RefusedRequestsLeaveNothingRunning)
{
    yd::test::TempDir dir;
    ConversionProgress progress;
    QFile text(dir.file("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a recording\n");
    text.close();
    const std::string notes = dir.file("notes.txt").toStdString(), out = dir.file("out.mp4").toStdString();
    const std::string refused[] = {
        "nonsense",
        "[1]",
        "{\"source file\": \"" + dir.file("missing.ts").toStdString() + "\", \"target file\": \"" + out + "\"}",
        "{\"source file\": \"" + notes + "\", \"target file\": \"" + out + "\"}",
        "{\"source file\": \"" + notes + "\"}",
    };
    for (const std::string &json : refused) {
        SCOPED_TRACE(json);
        EXPECT_EQ(sdk_convert_file(0, json.c_str(), &ConversionProgress::cb, &progress), nullptr);
    }
    EXPECT_EQ(sdk_convert_file(3, "{}", &ConversionProgress::cb, &progress), nullptr);
    EXPECT_TRUE(progress.values.empty());
    EXPECT_FALSE(QFile::exists(dir.file("out.mp4")));
}

TEST(DownloadTables, StatusTextsAndBlockSizes)
{
    EXPECT_STREQ(ydw::download_status_text(293), "unknown error");
    EXPECT_STREQ(ydw::download_status_text(291), "download ok");
    EXPECT_EQ(ydw::download_block_size(1), 64u);
    EXPECT_EQ(ydw::download_block_size(2), 84u);
    EXPECT_EQ(ydw::download_block_size(3), 92u);
    EXPECT_EQ(ydw::download_block_size(4), 0u);
}

} // namespace
