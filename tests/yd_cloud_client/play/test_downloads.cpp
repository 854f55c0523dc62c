// The download stream: the percent of a peer download, the end texts in
// their order, the output file finished before "download ok", and the
// failures (a file that cannot be opened, a disk that fills mid-download)
// told as failures.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "json_util.h"
#include "p2p_types.h"
#include "record_test_util.h"
#include "recorder.h"
#include "stream_download.h"
#include "stream_test_util.h"
#include "test_stream_loop.h"

using namespace yd_cloud;
using namespace stream_test;

namespace {

// Drives stream_download by hand on a test loop and checks the status texts it tells. A test
// starts a download from a JSON text, feeds it media frames and events through input_frame, drains
// the loop so that the work put there has run, and compares what the status log caught. The
// fixture's loop, log and temporary folder are shared by the streams of one test; where a second
// log or another callback is needed, the test builds the stream itself on the same loop. The end
// texts are waited for with wait_for, not expected right after a drain.
class Download : public ::testing::Test {
protected:
    // The answer of start goes out through result, as callers expect refusals as well as 0, and
    // the stream is returned either way. Draining before the return lets what start put on the
    // loop run before the caller feeds frames. With the default kind and channel 2 the stream's id
    // is "download_time_2".
    std::shared_ptr<stream_download> make(bool cloud, const std::string &json, int32_t *result, int32_t kind = 9)
    {
        stream_params p = params_with(&log);
        p.cloud_storage = cloud;
        auto s = std::make_shared<stream_download>(loop.ctx, kind, p);
        Json::Value v;
        EXPECT_TRUE(parse_json(json.c_str(), &v));
        p2p_device_info dev;
        dev.channel = 2;
        *result = s->start(v, dev);
        loop.drain();
        return s;
    }
    // texts and percents are parallel lists: entry i of one belongs to entry i of the other, so
    // entries of other texts are skipped here. The lock is held for the whole walk, which keeps
    // the two lists in step while they are read.
    std::vector<int> percents()
    {
        std::vector<int> out;
        std::lock_guard<std::mutex> lock(log.m);
        for (size_t i = 0; i < log.texts.size(); ++i)
            if (log.texts[i] == "download percent")
                out.push_back(log.percents[i]);
        return out;
    }
    cloud_test::loop loop;
    status_log log;
    record_test::temp_dir dir;
};

TEST_F(Download, PercentFollowsTheBytesReceived)
{
    struct c {
        const char *what;
        uint64_t total;
        std::vector<std::pair<uint8_t, size_t>> frames; // type, payload
        std::vector<int> expected;
    };
    // The 40-byte frame header counts as received too: a payload of 60 is 100 bytes, or 10 percent
    // of 1000. In the second row the bytes go 100, 200, 241, 341 of 10000, and 241 is still 2
    // percent, so the third frame tells nothing. At 100 the rule differs: the percent is capped
    // and told again for every frame.
    const c cases[] = {
        {"three tenths", 1000, {{'I', 60}, {'P', 60}, {'P', 60}}, {10, 20, 30}},
        {"unchanged percent told once", 10000, {{'I', 60}, {'P', 60}, {'P', 1}, {'P', 60}}, {1, 2, 3}},
        {"past the total: 100 every frame", 100, {{'I', 60}, {'P', 60}, {'P', 60}}, {100, 100, 100}},
        {"'P' frames before the key frame count too", 1000, {{'P', 60}, {'I', 60}}, {10, 20}},
    };
    for (const c &k : cases) {
        // The log belongs to the fixture and still holds the texts of the case before; without
        // clearing both lists percents() would return those too.
        log.texts.clear();
        log.percents.clear();
        // Starts at a value that is not success, so the check below proves that start answered 0.
        int32_t r = 1;
        const std::string json = "{\"file name\": \"" + dir.path("p.ydf") + "\", \"total_size\": " +
                                 std::to_string(k.total) + "}";
        auto s = make(false, json, &r);
        ASSERT_EQ(r, 0);
        EXPECT_EQ(s->unique_id(), "download_time_2");
        uint32_t seq = 1;
        for (auto &f : k.frames) {
            s->input_frame(media_frame(f.first, seq, uint64_t(seq) * 40000, junk(f.second)));
            ++seq;
        }
        loop.drain();
        EXPECT_EQ(percents(), k.expected) << k.what;
        // The cases share one loop and one file name, so a stream is stopped and its work drained
        // before the next one opens the same path.
        s->stop(Json::Value());
        loop.drain();
    }
}

// A total that is absent and a total of 0 are refused alike with -40, since no percent can be
// worked out from either. The cloud stream starts without one.
TEST_F(Download, StartNeedsTheTotalOfAPeerDownload)
{
    int32_t r = 0;
    make(false, "{\"file name\": \"x.ydf\"}", &r);
    EXPECT_EQ(r, -40);
    make(false, "{\"file name\": \"x.ydf\", \"total_size\": 0}", &r);
    EXPECT_EQ(r, -40);
    make(true, "{\"file name\": \"x.ydf\"}", &r);
    EXPECT_EQ(r, 0) << "cloud storage reports its own percent";
}

// Reads the output file back at the moment the caller hears "download ok".
struct ok_probe {
    // Runs inside the telling of the text, so the file is read in exactly the state a caller would
    // find it in on hearing "download ok".
    static void callback(const char *json, void *user)
    {
        auto *self = static_cast<ok_probe *>(user);
        if (std::strstr(json, "download ok")) {
            recorder rd;
            // Reading stops at the first frame that is not media. If the file does not open, types
            // stays empty and the comparison in the test fails.
            if (rd.open(self->path.c_str(), nullptr, 0, true) == 0)
                for (yd_frame f = rd.read_frame(); f.type == media; f = rd.read_frame())
                    self->types.push_back(f.data()[yd_frame_header::off_frame_type]);
        }
        // Forwarded last: wait_for lets the test go on once the text is in the log, and the test
        // then reads types without a lock, so types has to be complete by then.
        status_log::callback(json, &self->log);
    }
    status_log log;
    std::string path;
    std::vector<uint8_t> types;
};

TEST_F(Download, CloudPercentsAreTheEnginesAndOkComesAfterTheFile)
{
    ok_probe probe;
    probe.path = dir.path("cloud.ydf");
    stream_params p;
    p.status_callback = reinterpret_cast<void *>(&ok_probe::callback);
    p.user = &probe;
    p.cloud_storage = true;
    p.by_file = true;
    auto s = std::make_shared<stream_download>(loop.ctx, kind_download_file, p);
    Json::Value v;
    // The total of 1 is a trap: counted against it, the first frame would already make 100
    // percent. The expected 37 and 90 can only come from the progress events.
    ASSERT_TRUE(parse_json(("{\"file name\": \"" + probe.path + "\", \"total_size\": 1}").c_str(), &v));
    p2p_device_info dev;
    dev.channel = 2;
    ASSERT_EQ(s->start(v, dev), 0);
    EXPECT_EQ(s->unique_id(), "download_file_2");
    loop.drain();
    // This event brings the "network frame arrieved" text; the spelling is part of what is
    // compared.
    s->input_frame(event(first_data));
    uint32_t seq = 1;
    for (uint8_t t : {'P', 'I', 'P', 'P', 'I', 'P'}) {
        s->input_frame(media_frame(t, seq, uint64_t(seq) * 40000, junk(500)));
        ++seq;
    }
    s->input_frame(event(progress, 37));
    s->input_frame(event(progress, 90));
    // The end brings three texts in order: a last percent of 100, "file net end", and "download
    // ok" once the file can be read.
    s->input_frame(event(end_of_data));
    ASSERT_TRUE(probe.log.wait_for("download ok"));
    const std::vector<std::string> expected = {"network frame arrieved", "download percent", "download percent",
                                               "download percent", "file net end", "download ok"};
    EXPECT_EQ(probe.log.snapshot(), expected);
    {
        std::lock_guard<std::mutex> lock(probe.log.m);
        // Index 0 belongs to the "network frame arrieved" text, so the percents begin at 1.
        EXPECT_EQ(probe.log.percents[1], 37);
        EXPECT_EQ(probe.log.percents[2], 90);
        EXPECT_EQ(probe.log.percents[3], 100);
    }
    // Complete when told: the first 'P' had no key frame to start from.
    EXPECT_EQ(probe.types, (std::vector<uint8_t>{'I', 'P', 'P', 'I', 'P'}));
    s->stop(Json::Value());
    loop.drain();
}

// start answers 0 even though the path cannot be made; the failure shows only in the texts. "file
// net end" is still told, as the network side did end, but "download ok" must not follow it.
TEST_F(Download, UnopenableFileIsAnErrorNotOk)
{
    int32_t r = 1;
    // A folder that cannot be made: a plain file stands in its place.
    const std::string blocker = dir.path("plain_file");
    std::fclose(std::fopen(blocker.c_str(), "w"));
    auto s = make(true, "{\"file name\": \"" + blocker + "/x.ydf\"}", &r);
    ASSERT_EQ(r, 0);
    s->input_frame(media_frame('I', 1, 1, junk(10)));
    s->input_frame(event(end_of_data));
    ASSERT_TRUE(log.wait_for("file net end"));
    loop.drain();
    EXPECT_EQ(log.count("download ok"), 0u);
    // At least once: the test leaves open how often the failure is told.
    EXPECT_GE(log.count("download failed"), 1u);

    // A stop before the end tells none of the end texts.
    status_log other;
    // A log of its own, so that the texts of the failed download above cannot be mistaken for this
    // stream's.
    stream_params p = params_with(&other);
    p.cloud_storage = true;
    auto t = std::make_shared<stream_download>(loop.ctx, kind_download_time, p);
    Json::Value v;
    parse_json(("{\"file name\": \"" + dir.path("early.ydf") + "\"}").c_str(), &v);
    ASSERT_EQ(t->start(v, p2p_device_info()), 0);
    loop.drain();
    t->input_frame(media_frame('I', 1, 1, junk(10)));
    loop.drain();
    t->stop(Json::Value());
    // The end arrives after the stop and has to be ignored. The log must be empty altogether, as a
    // cloud stream tells no percent for a frame either.
    t->input_frame(event(end_of_data));
    loop.drain();
    EXPECT_TRUE(other.snapshot().empty());
    recorder rd;
    EXPECT_EQ(rd.open(dir.path("early.ydf").c_str(), nullptr, 0, true), 0) << "the stop finished the file";
    s->stop(Json::Value());
}

// A frame the file could not take, or a file that could not be finished (the
// disk filled mid-download), ends the download as a failure, not "download
// ok" over a truncated file; the file's day-change report, which comes back
// as the same write error with the frame in the file, does not.
TEST_F(Download, AFrameTheDiskCouldNotTakeFailsTheDownload)
{
    // From 22:13:20 to 24:00:00 is 1 h 46 min 40 s, or 6400 s. The midnight row starts 2 s earlier
    // with frames 400 ms apart, so its sixth frame falls exactly on midnight and six more come
    // after it.
    constexpr uint64_t to_midnight_us = 6400000000ull; // k_base_time is 22:13:20 UTC
    // The file may grow this far, as on a disk that has this much room left.
    constexpr rlim_t room = 200000;
    const struct {
        const char *what;
        const char *name;
        bool full_disk;
        bool dev_full; // else the room above
        uint64_t first_us;
        size_t payload;
        const char *end_text;
    } rows[] = {
        {"our record file fills the disk", "full.ydf", true, false, 0, 50000, "download failed"},
        {"an MP4 file on a full device", "full.mp4", true, true, 0, 300000, "download failed"},
        {"the recording crosses midnight (UTC)", "midnight.ydf", false, false, to_midnight_us - 2000000, 500,
         "download ok"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const std::string path = dir.path(r.name);
        // Opening /dev/full works, and a write to it fails with "no space left", so the failure
        // comes from writing and not from opening.
        if (r.dev_full)
            ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
        // Past the room a write fails (EFBIG) instead of ending the program.
        struct rlimit before {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        const bool limited = r.full_disk && !r.dev_full;
        auto old_signal = signal(SIGXFSZ, SIG_IGN);
        if (limited) {
            // Only the soft limit is lowered. The hard one stays, which lets the process raise the
            // soft limit back afterwards without special rights.
            struct rlimit small = before;
            small.rlim_cur = room;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        status_log rlog;
        stream_params p = params_with(&rlog);
        p.cloud_storage = true;
        auto s = std::make_shared<stream_download>(loop.ctx, kind_download_time, p);
        Json::Value v;
        ASSERT_TRUE(parse_json(("{\"file name\": \"" + path + "\"}").c_str(), &v));
        ASSERT_EQ(s->start(v, p2p_device_info()), 0);
        loop.drain();
        for (uint32_t i = 0; i < 12; ++i)
            s->input_frame(media_frame(i == 0 ? 'I' : 'P', i + 1, r.first_us + i * 400000ull, junk(r.payload)));
        s->input_frame(event(end_of_data));
        // Kept in a variable and asserted only after the limit and the signal are restored: a
        // failed ASSERT leaves the test body at once and would leave later tests under the small
        // limit. The drain comes before the restoring, so work still on the loop meets the full
        // disk.
        const bool ended = rlog.wait_for("file net end");
        loop.drain();
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, old_signal);
        ASSERT_TRUE(ended);
        const std::vector<std::string> texts = rlog.snapshot();
        ASSERT_FALSE(texts.empty());
        // The verdict on the file has to be the last text, whatever else was told before it.
        EXPECT_EQ(texts.back(), r.end_text);
        EXPECT_EQ(rlog.count("download ok"), r.full_disk ? 0u : 1u);
        if (!r.full_disk) {
            recorder rd;
            ASSERT_EQ(rd.open(path.c_str(), nullptr, 0, true), 0);
            size_t frames = 0;
            for (yd_frame f = rd.read_frame(); f.type == media; f = rd.read_frame())
                ++frames;
            EXPECT_EQ(frames, 12u) << "every frame, those after the day changed too";
        }
        s->stop(Json::Value());
        loop.drain();
    }
}

} // namespace
