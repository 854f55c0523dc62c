// Hikvision record search, remote playback, download, local playback and
// LAN search through the facade.

#include "hik_fixture.h"

#include "hik_api.h"
#include "hik_device.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

using namespace hiktest;
using yd::test::waitUntil;

namespace {

// Inside a HikRoad test the name rec means the fixture's recorder, so this helper is reached
// through recorder() below. The size follows from the name: "ch01_a" has six characters and gives
// 1006, the figure the day search test expects.
hiksdk::record rec(int channel, hik_time begin, hik_time end, const std::string &name, const QString &media,
                   uint8_t type = 0)
{
    hiksdk::record r;
    r.channel = channel;
    r.begin = begin;
    r.end = end;
    r.name = name;
    r.media = media.toStdString();
    r.type = type;
    r.size = 1000 + uint32_t(name.size());
    return r;
}

// Records of channel 33 on 2024-03-05, and a few across the month.
hiksdk::device recorder(int analog, int ip)
{
    hiksdk::device d = nvr(analog, ip);
    // Analog channels count from 1 and digital ones from 33. Callers of the facade give the place
    // in the tree instead, so channel 0 is 1 on the camera and 33 on the recorder.
    const int ch = analog ? 1 : 33;
    // Four files lie on 5 March, with a different type each. ch01_e and ch01_f sit on the first
    // and last day of the month, ch01_g on a leap day, and ch02_a on the neighbouring channel,
    // where a search of the first channel must not find it.
    d.records = {
        rec(ch, at(2024, 3, 5, 8, 0, 0), at(2024, 3, 5, 8, 0, 3), "ch01_a", media().rec1, 0),
        rec(ch, at(2024, 3, 5, 9, 0, 0), at(2024, 3, 5, 9, 0, 3), "ch01_b", media().rec2, 3),
        rec(ch, at(2024, 3, 5, 10, 0, 0), at(2024, 3, 5, 10, 0, 3), "ch01_c", media().rec1, 13),
        rec(ch, at(2024, 3, 5, 11, 0, 0), at(2024, 3, 5, 11, 0, 3), "ch01_d", media().rec1, 6),
        rec(ch, at(2024, 3, 1, 11, 0, 0), at(2024, 3, 1, 11, 0, 3), "ch01_e", media().rec1, 0),
        rec(ch, at(2024, 3, 31, 11, 0, 0), at(2024, 3, 31, 11, 0, 3), "ch01_f", media().rec1, 0),
        rec(ch, at(2024, 2, 29, 11, 0, 0), at(2024, 2, 29, 11, 0, 3), "ch01_g", media().rec1, 0),
        rec(ch + 1, at(2024, 3, 5, 8, 0, 0), at(2024, 3, 5, 8, 0, 3), "ch02_a", media().rec1, 0),
    };
    return d;
}

// The channel is a string here and a number in other requests, and the month and day have no
// leading zeros; the search has to read both forms.
const char *kDay = R"({"channel": "0", "begin time": "2024-3-5 0:0:0", "end time": "2024-3-5 23:59:59"})";

// Collects the reports of one download. A test sets stopped once sdk_stop_download has returned,
// and late then counts each report that still comes in. The user pointer is used unchecked, so it
// may be null only where no report is made.
struct Progress {
    std::mutex mu;
    std::vector<std::pair<std::string, int>> got;
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    static void cb(const char *json, void *user)
    {
        auto *p = static_cast<Progress *>(user);
        if (p->stopped)
            p->late++;
        const Json::Value v = parse(json);
        std::lock_guard<std::mutex> g(p->mu);
        p->got.emplace_back(v["status"].asString(), v["percent"].asInt());
    }
    std::vector<std::pair<std::string, int>> copy()
    {
        std::lock_guard<std::mutex> g(mu);
        return got;
    }
    // "download ok" is not the end, because "download close" still follows it. Only that close or
    // "net error" in last place finishes a download.
    bool ended()
    {
        const auto all = copy();
        return !all.empty() && (all.back().first == "download close" || all.back().first == "net error");
    }
};

// A local playback of the first recording, reporting to `cell`.
void *playFirstRecording(Recorder &cell)
{
    // The request text lives only until this function returns, so it serves just the start call.
    // The cell is kept as the user pointer and has to outlive the playback.
    local_playback_request r{};
    r.status = &Recorder::onStatus;
    r.user = &cell;
    const std::string single = "{\"file name\": \"" + media().rec1.toStdString() + "\"}";
    r.json = single.c_str();
    return sdk_start_local_playback(kHik, &r, nullptr);
}

// The play control `operation` on the playback `p`.
int playControl(void *p, const char *operation)
{
    // The temporary string exists until the end of the full expression, which covers the whole
    // facade call.
    return sdk_play_control(kHik, p, (std::string("{\"operation type\": \"") + operation + "\"}").c_str());
}

} // namespace

// The results are read right after the search call without waiting, so the test also holds the
// search to delivering everything, the end mark included, before it returns.
TEST_F(HikRoad, DaySearchListsFilesUnderNewIndexes)
{
    hiksdk::device d = recorder(0, 2);
    // A recording of 3 GiB keeps its size (it used to read as a negative one).
    d.records[3].size = 3221225472u;
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    void *search = sdk_search_record_by_day(kHik, context, kDay, &Recorder::onResult, &rec);
    ASSERT_NE(search, nullptr);
    const auto results = rec.resultsCopy();
    ASSERT_EQ(results.size(), 5u) << "four files and the end mark, all before the call returned";
    EXPECT_EQ(results.back(), "");
    // Expected types in the order of the records: the device's file types 0, 3, 13 and 6 come out
    // as 1, 4, 8 and 4294967295, the last being all bits set for a type without a number of its
    // own.
    const uint32_t types[] = {1, 4, 8, 4294967295u};
    const char *times[] = {"2024-03-05 08:00:00 - 2024-03-05 08:00:03", "2024-03-05 09:00:00 - 2024-03-05 09:00:03",
                           "2024-03-05 10:00:00 - 2024-03-05 10:00:03", "2024-03-05 11:00:00 - 2024-03-05 11:00:03"};
    // The starting index is read instead of assumed; only the run of consecutive numbers from it
    // matters.
    const int first = parse(results[0])["index"].asInt();
    EXPECT_GT(first, 10);
    for (int i = 0; i < 4; ++i) {
        const Json::Value v = parse(results[size_t(i)]);
        EXPECT_EQ(v["index"].asInt(), first + i);
        EXPECT_EQ(v["time"].asString(), times[i]);
        EXPECT_EQ(v["type"].asUInt(), types[i]);
        EXPECT_EQ(v["size"].asUInt64(), i == 3 ? 3221225472u : 1006u);
    }
    // The next search continues the numbering.
    rec.clear();
    // Channel 1 is device channel 34, which holds only ch02_a: one file and the end mark make two
    // results. The first search used the indexes first to first + 3, so this file gets first + 4.
    void *again = sdk_search_record_by_day(kHik, context, R"({"channel": 1, "begin time": "2024-3-5 0:0:0", "end time": "2024-3-5 23:0:0"})",
                                           &Recorder::onResult, &rec);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(rec.resultsCopy().size(), 2u);
    EXPECT_EQ(parse(rec.resultsCopy()[0])["index"].asInt(), first + 4);
    // Only motion files, and a day without files.
    struct Case {
        const char *json;
        size_t files;
    } cases[] = {
        {R"({"channel": 0, "record type": 1, "begin time": "2024-3-5 0:0:0", "end time": "2024-3-5 23:0:0"})", 1},
        {R"({"channel": 0, "begin time": "2024-4-5 0:0:0", "end time": "2024-4-5 23:0:0"})", 0},
    };
    // The end mark comes with every search, so the count is files + 1: one of the day's four files
    // passes the type filter and gives 2, and the empty day gives 1.
    for (const Case &c : cases) {
        rec.clear();
        ASSERT_NE(sdk_search_record_by_day(kHik, context, c.json, &Recorder::onResult, &rec), nullptr) << c.json;
        EXPECT_EQ(rec.resultsCopy().size(), c.files + 1) << c.json;
        EXPECT_EQ(rec.resultsCopy().back(), "");
    }
    // The first search can still be stopped after others have run on the same session. A null
    // search gives -5, and a request that is not valid JSON gives no search at all.
    EXPECT_EQ(sdk_stop_record_search(kHik, search), 0);
    EXPECT_EQ(sdk_stop_record_search(kHik, nullptr), -5);
    EXPECT_EQ(sdk_search_record_by_day(kHik, context, "{", &Recorder::onResult, &rec), nullptr);
}

// Every search kept the device's find open until the device reconnected:
// the find is closed when the search ends (the files found stay with the
// session for downloads by index, DownloadsAFoundFileOrATimeRange).
TEST_F(HikRoad, EverySearchClosesItsFindWhenItEnds)
{
    // A recorder and a camera are both covered, by day and by month, and so is a search that finds
    // nothing, since the find has to be closed on each of these ways out.
    struct Case {
        const char *name;
        int analog, ip;
        bool byDay;
        const char *json;
    } cases[] = {
        {"recorder, day", 0, 2, true, kDay},
        {"recorder, empty day", 0, 2, true,
         R"({"channel": 0, "begin time": "2024-4-5 0:0:0", "end time": "2024-4-5 23:0:0"})"},
        {"camera, day", 1, 0, true, kDay},
        {"camera, month", 1, 0, false, R"({"channel": 0, "time": "2024-3"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hiksdk::reset();
        // The context stays from case to case while the scenario is new. Without this clear, the
        // "success" of the previous case would end the wait in loginOk before the new login has
        // been answered.
        rec.clear();
        hiksdk::device d = recorder(c.analog, c.ip);
        hiksdk::add_device(d);
        ASSERT_TRUE(loginOk(d));
        std::vector<char> info(1024);
        sdk_get_device_info(kHik, context, info.data(), int(info.size()));
        void *search = c.byDay ? sdk_search_record_by_day(kHik, context, c.json, &Recorder::onResult, &rec)
                               : sdk_search_record_by_month(kHik, context, c.json, &Recorder::onResult, &rec);
        ASSERT_NE(search, nullptr);
        ASSERT_FALSE(rec.resultsCopy().empty());
        // Checked before the stop as well as after it: the find has to be closed by the end of the
        // search itself, not by the caller's stop.
        EXPECT_EQ(hiksdk::open_finds(), 0);
        EXPECT_EQ(sdk_stop_record_search(kHik, search), 0);
        EXPECT_EQ(hiksdk::open_finds(), 0);
    }
}

// Each result names a day, not a file. March has four files on the 5th and one each on the 1st and
// 31st, so the answer is 1, 5, 31 with the 5th given once.
TEST_F(HikRoad, MonthSearchNamesTheDaysWithRecordings)
{
    struct Case {
        const char *name;
        int analog, ip;
        const char *month;
        std::vector<int> days;
    } cases[] = {
        {"recorder", 0, 2, "2024-3", {1, 5, 31}},
        {"camera", 1, 0, "2024-3", {1, 5, 31}},
        {"camera, leap February", 1, 0, "2024-2", {29}},
        {"recorder, empty month", 0, 2, "2023-3", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hiksdk::reset();
        rec.clear();
        hiksdk::device d = recorder(c.analog, c.ip);
        hiksdk::add_device(d);
        ASSERT_TRUE(loginOk(d));
        std::vector<char> info(1024);
        sdk_get_device_info(kHik, context, info.data(), int(info.size()));
        const std::string json = std::string(R"({"channel": 0, "time": ")") + c.month + "\"}";
        ASSERT_NE(sdk_search_record_by_month(kHik, context, json.c_str(), &Recorder::onResult, &rec), nullptr);
        std::vector<int> days;
        const auto results = rec.resultsCopy();
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.back(), "");
        // The loop stops one short of the end because the last result is the end mark. An empty
        // month leaves only that mark, and the list of days stays empty.
        for (size_t i = 0; i + 1 < results.size(); ++i)
            days.push_back(parse(results[i])["day"].asInt());
        EXPECT_EQ(days, c.days);
    }
}

// The caller's search request as the device's find takes it: what does not
// read stays 0, and a number of ten digits or more, which ran past an int in
// its conversion, does not read.
TEST(HikSearchRequest, FieldsPastAnIntDoNotRead)
{
    // Each row gives a request and the fields it must turn into. Record types are translated, 4 to
    // file type 1 and 8 to 13, and a request without a type gets 255.
    struct Case {
        const char *json;
        int channel;
        hik_time begin;
        int year, month;
        uint32_t fileType;
    } cases[] = {
        {R"({"channel": 2, "begin time": "2026-12-01 10:20:30", "record type": 4})", 2, {2026, 12, 1, 10, 20, 30}, 0, 0,
         1},
        {R"({"channel": "5", "time": "2026-07", "record type": 8})", 5, {}, 2026, 7, 13},
        {R"({"channel": "-3", "begin time": "2026-12-01"})", -3, {2026, 12, 1, 0, 0, 0}, 0, 0, 255},
        {R"({"begin time": "2026-12-01  10 :20"})", 0, {2026, 12, 1, 10, 0, 0}, 0, 0, 255},
        {R"({"channel": "99999999999", "time": "99999999999-12"})", 0, {}, 0, 0, 255},
        {R"({"begin time": "2026-12-99999999999 10:20:30"})", 0, {2026, 12, 0, 0, 0, 0}, 0, 0, 255},
        {R"({"begin time": "-99999999999"})", 0, {}, 0, 0, 255},
        {R"({"time": "2026-4294967297"})", 0, {}, 2026, 0, 255},
    };
    // Reading stops at the first part that fails, and what follows stays 0. In
    // "2026-12-99999999999 10:20:30" the day is too long, so the valid hour, minute and second are
    // not taken either. In "10 :20" the blank before the colon ends the reading after the hour.
    // 4294967297 is 2 to the power of 32 plus 1 and would wrap to month 1 in 32 bits; the month
    // has to stay 0 while the year 2026 is kept.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        ydhik::hik_search_request r;
        ASSERT_EQ(ydhik::read_search_request(c.json, r), 0);
        EXPECT_EQ(r.channel, c.channel);
        // The bytes of the whole time are compared, so the fields that should have stayed 0 count
        // as much as those that were read.
        EXPECT_EQ(std::memcmp(&r.begin, &c.begin, sizeof r.begin), 0)
            << r.begin.year << '-' << r.begin.month << '-' << r.begin.day << ' ' << r.begin.hour << ':' << r.begin.minute
            << ':' << r.begin.second;
        EXPECT_EQ(r.year, c.year);
        EXPECT_EQ(r.month, c.month);
        EXPECT_EQ(r.file_type, c.fileType);
    }
    ydhik::hik_search_request r;
    // Valid JSON that is not an object is refused with the same code as a null pointer.
    EXPECT_EQ(ydhik::read_search_request("[]", r), -3);
    EXPECT_EQ(ydhik::read_search_request(nullptr, r), -3);
}

// One playback is taken through its whole life here, and the steps build on each other: the speeds
// count from the step before, and the failed seek near the end leaves the playback stopped.
TEST_F(HikRoad, RemotePlaybackPlaysSeeksAndChangesSpeed)
{
    hiksdk::device d = recorder(0, 2);
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    remote_playback_request r{};
    r.context = context;
    const char *json = R"({"channel": 0, "begin time": "2024-03-05 09:00:01", "end time": "2024-03-05 09:00:03"})";
    r.json = json;
    void *p = sdk_start_remote_playback(kHik, &r);
    ASSERT_NE(p, nullptr);
    // The request gives channel 0, the place in the tree; the device is asked for channel 33.
    const hiksdk::stream_info s = lastStream("playback");
    EXPECT_EQ(s.channel, 33);
    ASSERT_TRUE(hiksdk::wait_pictures(s.handle, 5, 5000));
    EXPECT_EQ(hiksdk::stream(s.handle).width, 176);
    EXPECT_EQ(hiksdk::stream(s.handle).height, 144);
    char when[64] = {};
    ASSERT_EQ(sdk_get_played_time_text(kHik, p, when, sizeof when), 0);
    // The first 17 characters reach up to "09:00:", so the seconds are free to move on while the
    // clip plays.
    EXPECT_EQ(std::string(when).substr(0, 17), "2024-03-05 09:00:") << when;

    // Each row lists only the calls added by that operation: 3 pauses, 5 is a step faster, 6 a
    // step slower and 7 returns to normal speed. Going further the same way adds the missing
    // steps, so 4x to 8x is one 5, and half speed to a sixteenth is three 6s. Turning back starts
    // over from normal, so 16x to 8x is 7, 5, 5, 5. Asking for the current speed sends nothing,
    // and neither does an unknown operation, which gives -1.
    struct Step {
        const char *operation;
        int result;
        std::vector<uint32_t> sent;
    } steps[] = {
        {"4 times faster", 0, {5, 5}},
        {"8 times faster", 0, {5}},
        {"8 times faster", 0, {}},
        {"16 times faster", 0, {5}},
        {"8 times faster", 0, {7, 5, 5, 5}}, // back down: one more step would go to 32x
        {"2 times slower", 0, {7, 6}},
        {"16 times slower", 0, {6, 6, 6}},
        {"4 times slower", 0, {7, 6, 6}},
        {"pause", 0, {3}},
        {"normal", 0, {7}},
        {"backwards", -1, {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.operation);
        // The stream keeps all calls since it was opened, so the length before the operation marks
        // where its own calls begin.
        const size_t before = hiksdk::stream(s.handle).controls.size();
        EXPECT_EQ(sdk_play_control(kHik, p, (std::string("{\"operation type\": \"") + step.operation + "\"}").c_str()),
                  step.result);
        const auto controls = hiksdk::stream(s.handle).controls;
        EXPECT_EQ(std::vector<uint32_t>(controls.begin() + long(before), controls.end()), step.sent);
    }

    EXPECT_EQ(sdk_play_set_volume(kHik, p, 50), -1) << "sound is off";
    ASSERT_EQ(sdk_play_open_sound(kHik, p), 0);
    // Percent is scaled to 16 bits with integer division: 50 gives 32767, 100 gives 65535 and 0
    // gives 0.
    for (unsigned v : {50u, 100u, 0u}) {
        ASSERT_EQ(sdk_play_set_volume(kHik, p, v), 0);
        EXPECT_EQ(hiksdk::stream(s.handle).volume, v * 65535 / 100);
    }
    EXPECT_EQ(sdk_play_close_sound(kHik, p), 0);

    const QString picture = tmp.filePath("playback.jpg");
    ASSERT_EQ(sdk_play_capture_picture(kHik, p, ("{\"picture name\": \"" + picture.toStdString() + "\"}").c_str()), 0);
    EXPECT_EQ(probe(picture), "mjpeg,176,144");
    const QString saved = tmp.filePath("playback.h264");
    ASSERT_EQ(sdk_play_start_local_record(kHik, p, ("{\"file name\": \"" + saved.toStdString() + "\"}").c_str()), 0);
    EXPECT_EQ(hiksdk::stream(s.handle).saving, saved.toStdString());
    EXPECT_EQ(sdk_play_stop_local_record(kHik, p, nullptr), 0);
    // The first stop ended the recording, so a second one has nothing to stop.
    EXPECT_EQ(sdk_play_stop_local_record(kHik, p, nullptr), -1);

    ASSERT_EQ(sdk_switch_stream(kHik, p, R"({"stream type": "sub stream"})"), 0);
    // A switch doesn't alter the running stream but opens another, so the handle has to be looked
    // up again from here on.
    const hiksdk::stream_info switched = lastStream("playback");
    EXPECT_NE(switched.handle, s.handle);
    EXPECT_EQ(switched.stream_type, 1u);
    EXPECT_TRUE(hiksdk::wait_pictures(switched.handle, 2, 5000)) << "from the begin time of the start";

    // 08:00:02 lies in ch01_a, outside the range from 09:00:01 to 09:00:03 that the playback was
    // started with: a seek is not bound to that range.
    ASSERT_EQ(sdk_play_seek(kHik, p, R"({"curDateTime": "2024-03-05 08:00:02"})"), 0);
    const hiksdk::stream_info sought = lastStream("playback");
    EXPECT_NE(sought.handle, s.handle);
    EXPECT_FALSE(hiksdk::stream(s.handle).running);
    ASSERT_TRUE(hiksdk::wait_pictures(sought.handle, 3, 5000));
    // A time that doesn't read ends the playback, so the valid seek after it fails too. The handle
    // itself stays usable until sdk_stop_playback, which still gives 0.
    EXPECT_EQ(sdk_play_seek(kHik, p, R"({"curDateTime": "yesterday"})"), -1);
    EXPECT_EQ(sdk_play_seek(kHik, p, R"({"curDateTime": "2024-03-05 08:00:02"})"), -1) << "stopped by the failed seek";
    EXPECT_EQ(sdk_stop_playback(kHik, p), 0);

    // In order: an empty begin time, a date without a time of day, a range without recordings, an
    // unknown file name, and JSON that is not an object. Each has to give null and no playback.
    struct Bad {
        const char *json;
    } bad[] = {{R"({"channel": 0, "begin time": "", "end time": "2024-03-05 09:00:03"})"},
               {R"({"channel": 0, "begin time": "2024-03-05", "end time": "2024-03-05 09:00:03"})"},
               {R"({"channel": 0, "begin time": "2024-04-05 09:00:00", "end time": "2024-04-05 09:00:03"})"},
               {R"({"channel": 0, "record name": "no such file"})"},
               {"[]"}};
    for (const Bad &b : bad) {
        r.json = b.json;
        EXPECT_EQ(sdk_start_remote_playback(kHik, &r), nullptr) << b.json;
    }
    // A name alone is enough to start, without a channel or times. That is also why the stream
    // switch below has no range to open again.
    r.json = R"({"record name": "ch01_c"})";
    void *byName = sdk_start_remote_playback(kHik, &r);
    ASSERT_NE(byName, nullptr);
    EXPECT_TRUE(hiksdk::wait_pictures(lastStream("playback").handle, 3, 5000));
    EXPECT_EQ(sdk_switch_stream(kHik, byName, R"({"stream type": "sub stream"})"), -1)
        << "a playback by name has no time range to reopen";
    EXPECT_EQ(sdk_stop_playback(kHik, byName), 0);
}

// A seek or a stream switch opens a new SDK playback, which starts at normal
// speed, silent and not saving: the speed, the sound and the clip the
// operator chose are taken over (at 4x, a click on the time line used to play
// at 1x under a 4x label, and 8x then gave 2x).
TEST_F(HikRoad, RemotePlaybackKeepsSpeedSoundAndClipAcrossASeek)
{
    hiksdk::device d = recorder(0, 2);
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    // At 20 ms a picture, the 75 pictures of a 3 s clip last 1.5 s.
    hiksdk::set_frame_interval_ms(20); // the clip still plays while it is saved
    struct Case {
        const char *name;
        std::vector<const char *> chosen;
        bool sound, clip, seek; // seek, else a switch to the sub stream
        std::vector<uint32_t> reopened; // the new playback's calls: 1 start, 3 pause, 5 fast, 6 slow, 9 sound on
        const char *next;               // then chosen on the new playback
        // After 4x and a seek, the new playback already has its two 5s, so 8x takes one more and
        // 4x again takes none. A speed that was set back to normal leaves nothing to carry over,
        // only the start.
        std::vector<uint32_t> next_sent;
    } cases[] = {
        {"4x, then a seek", {"4 times faster"}, false, false, true, {1, 5, 5}, "8 times faster", {5}},
        {"4x, then the same speed again", {"4 times faster"}, false, false, true, {1, 5, 5}, "4 times faster", {}},
        {"paused, then a seek", {"pause"}, false, false, true, {1, 3}, "normal", {7}},
        {"normal speed", {"2 times faster", "normal"}, false, false, true, {1}, "2 times faster", {5}},
        {"sound on", {}, true, false, true, {1, 9}, "", {}},
        {"slower, then a stream switch", {"2 times slower"}, true, false, false, {1, 6, 9}, "4 times slower", {6}},
        {"a clip under way", {}, false, true, true, {1}, "", {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        remote_playback_request r{};
        r.context = context;
        r.json = R"({"channel": 0, "begin time": "2024-03-05 09:00:00", "end time": "2024-03-05 09:00:03"})";
        void *p = sdk_start_remote_playback(kHik, &r);
        ASSERT_NE(p, nullptr);
        // Kept as a plain number, so the old and the new stream can still be told apart after the
        // seek has replaced one with the other.
        const int32_t first = lastStream("playback").handle;
        ASSERT_TRUE(hiksdk::wait_pictures(first, 2, 5000));
        const auto operate = [p](const char *operation) { return playControl(p, operation); };
        for (const char *operation : c.chosen)
            ASSERT_EQ(operate(operation), 0) << operation;
        if (c.sound) {
            ASSERT_EQ(sdk_play_open_sound(kHik, p), 0);
        }
        const QString clip = tmp.filePath(QString("clip%1.h264").arg(n++));
        if (c.clip) {
            ASSERT_EQ(sdk_play_start_local_record(kHik, p, ("{\"file name\": \"" + clip.toStdString() + "\"}").c_str()),
                      0);
            // Three more pictures after the recording began make sure that the clip has content
            // from before the seek.
            ASSERT_TRUE(hiksdk::wait_pictures(first, hiksdk::stream(first).pictures + 3, 5000));
        }
        ASSERT_EQ(c.seek ? sdk_play_seek(kHik, p, R"({"curDateTime": "2024-03-05 09:00:01"})")
                         : sdk_switch_stream(kHik, p, R"({"stream type": "sub stream"})"),
                  0);
        const int32_t now = lastStream("playback").handle;
        ASSERT_NE(now, first);
        // The whole list is compared, start included, so an extra call fails as much as a missing
        // one. The order is fixed as well: start, then the speed, then the sound, as in 1, 6, 9.
        EXPECT_EQ(hiksdk::stream(now).controls, c.reopened);
        if (*c.next) {
            const size_t before = hiksdk::stream(now).controls.size();
            EXPECT_EQ(operate(c.next), 0);
            const auto controls = hiksdk::stream(now).controls;
            EXPECT_EQ(std::vector<uint32_t>(controls.begin() + long(before), controls.end()), c.next_sent);
        }
        // Setting the volume is refused with -1 while the sound is off, so a 0 shows that the
        // sound is on in the new playback.
        if (c.sound) {
            EXPECT_EQ(sdk_play_set_volume(kHik, p, 50), 0) << "the new playback has its sound";
        }
        if (c.clip) {
            // The size is taken after the seek and before the new pictures are waited for, so
            // growth beyond it can only come from the new playback.
            const qint64 before = QFileInfo(clip).size();
            EXPECT_GT(before, 0);
            ASSERT_TRUE(hiksdk::wait_pictures(now, 3, 5000));
            EXPECT_EQ(sdk_play_stop_local_record(kHik, p, nullptr), 0) << "the clip ends at its stop, not at the seek";
            EXPECT_GT(QFileInfo(clip).size(), before) << "what played after the seek is in the clip";
            EXPECT_TRUE(probe(clip).startsWith("h264,"));
            // The pattern looks for files named like the clip with something added, such as
            // "clip6.h264.x" in the last case. None may stay behind once the recording has been
            // stopped.
            EXPECT_EQ(QDir(tmp.path()).entryList({QFileInfo(clip).fileName() + ".*"}, QDir::Files), QStringList());
        }
        EXPECT_EQ(sdk_stop_playback(kHik, p), 0);
    }
}

// A time range that begins before the first recording of the channel (a
// whole day, as the playback page asks by default) plays from that
// recording's start; a range that takes in no recording finds nothing.
TEST_F(HikRoad, ARangeFromBeforeTheFirstRecordingPlaysFromItsStart)
{
    hiksdk::device d = recorder(0, 2);
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    // The middle case begins after ch01_a has ended at 08:00:03, so ch01_b at 09:00:00 is the
    // first to play. The last begins after the day's final file; the recording of 31 March lies
    // past its end and must not be picked up.
    const struct {
        const char *json;
        const char *played; // the first played time, "" for no playback
    } cases[] = {
        {R"({"channel": 0, "begin time": "2024-03-05 00:00:00", "end time": "2024-03-05 23:59:59"})", "2024-03-05 08:00:0"},
        {R"({"channel": 0, "begin time": "2024-03-05 08:30:00", "end time": "2024-03-05 09:30:00"})", "2024-03-05 09:00:0"},
        {R"({"channel": 0, "begin time": "2024-03-05 12:00:00", "end time": "2024-03-05 23:59:59"})", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        remote_playback_request r{};
        r.context = context;
        r.json = c.json;
        void *p = sdk_start_remote_playback(kHik, &r);
        // An empty expected time means that there must be no playback, so there is nothing to stop
        // either.
        if (!*c.played) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(hiksdk::wait_pictures(lastStream("playback").handle, 2, 5000));
        char when[64] = {};
        ASSERT_EQ(sdk_get_played_time_text(kHik, p, when, sizeof when), 0);
        // Eighteen characters include the tens of the seconds, so any second from 0 to 9 passes
        // but another minute or recording does not.
        EXPECT_EQ(std::string(when).substr(0, 18), c.played) << when;
        EXPECT_EQ(sdk_stop_playback(kHik, p), 0);
    }
}

TEST_F(HikRoad, DownloadsAFoundFileOrATimeRange)
{
    hiksdk::device d = recorder(0, 2);
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    ASSERT_NE(sdk_search_record_by_day(kHik, context, kDay, &Recorder::onResult, &rec), nullptr);
    // The second result is ch01_b. The time range cases use this index too but ask for 08:00:00 to
    // 08:00:02, which lies in ch01_a: there the index only tells which camera is meant.
    const int index = parse(rec.resultsCopy().at(1))["index"].asInt(); // ch01_b from the second clip

    // The JSON texts are left open at the end, since each download gets its own file name and the
    // closing brace added in the loop.
    struct Case {
        const char *name;
        bool byTime;
        std::string json;
        bool fail;
        const char *last;
    } cases[] = {
        {"found file", false, "{\"index\": " + std::to_string(index), false, "download close"},
        {"same file again", false, "{\"index\": " + std::to_string(index), false, "download close"},
        // The range is taken from the camera the search asked, whichever way
        // the caller names the channel: by the device's number (the backup
        // page) or by its place in the tree, 0 here (the alarm clips).
        {"time range, device's channel number", true,
         "{\"index\": " + std::to_string(index) +
             R"(, "channel": 33, "begin time": "2024-03-05 08:00:00", "end time": "2024-03-05 08:00:02")",
         false, "download close"},
        {"time range, channel by its place", true,
         "{\"index\": " + std::to_string(index) +
             R"(, "channel": 0, "begin time": "2024-03-05 08:00:00", "end time": "2024-03-05 08:00:02")",
         false, "download close"},
        {"network failure", false, "{\"index\": " + std::to_string(index), true, "net error"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hiksdk::fail_downloads(c.fail);
        const QString file = tmp.filePath(QString("down%1.ts").arg(n++));
        const std::string json = c.json + ", \"file name\": \"" + file.toStdString() + "\"}";
        Progress progress;
        // The progress object is new for each case and lives on the stack, so the download must be
        // stopped before the loop body ends.
        void *s = c.byTime ? sdk_download_record_by_time(kHik, context, json.c_str(), &Progress::cb, &progress)
                           : sdk_download_record_file(kHik, context, json.c_str(), &Progress::cb, &progress);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(waitUntil([&] { return progress.ended(); }));
        const auto got = progress.copy();
        EXPECT_EQ(got.back().first, c.last);
        // The last entry is the end report and is checked apart. The percentages before it have to
        // stay below 100 and rise strictly, because 100 is reported by "download ok" alone.
        for (size_t i = 0; i + 1 < got.size(); ++i) {
            if (got[i].first == "download ok")
                continue;
            EXPECT_EQ(got[i].first, "download percent");
            EXPECT_LT(got[i].second, 100);
            if (i > 0) {
                EXPECT_GT(got[i].second, got[i - 1].second) << "only changed positions";
            }
        }
        if (!c.fail) {
            // A download that succeeds ends with two entries of 100, first "download ok" and then
            // "download close". The failing one ends with "net error", which carries 200 where the
            // percentage would be.
            ASSERT_GE(got.size(), 2u);
            EXPECT_EQ(got[got.size() - 2], std::make_pair(std::string("download ok"), 100));
            EXPECT_EQ(got.back().second, 100);
            EXPECT_EQ(probe(file), "h264,176,144");
        } else {
            EXPECT_EQ(got.back().second, 200);
        }
        EXPECT_EQ(sdk_stop_download(kHik, s), 0);
        progress.stopped = true;
        EXPECT_EQ(progress.late, 0);
    }
    // Switched back before the next two calls, so that their null results come from the requests
    // and not from the simulated failure.
    hiksdk::fail_downloads(false);
    // The user pointer is null, which the callback would dereference, so a refused download must
    // not make any report.
    EXPECT_EQ(sdk_download_record_file(kHik, context, R"({"index": 999999, "file name": "/tmp/x.ts"})", &Progress::cb,
                                       nullptr),
              nullptr)
        << "an index no search of this device found";
    EXPECT_EQ(sdk_download_record_file(kHik, context, "[]", &Progress::cb, nullptr), nullptr);
}

// What a stopped search keeps: a month search or a day search that found
// nothing goes at its stop; one with files stays, so that its files can
// still be downloaded, until the device's stopped searches keep more records
// than allowed; then the oldest go and their files no longer download.
TEST_F(HikRoad, StoppedSearchesKeepTheirRecordsOnlyWhileTheyAreFew)
{
    hiksdk::device d = recorder(0, 2);
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    // The allowance is a static member shared by all devices of the process, so its value is kept
    // here and put back at the end.
    const size_t budget = ydhik::hik_device::kept_found_records;
    // The first stopped search holds 4 records and fits into 5. The second brings the total to 8,
    // so the older one has to go, which leaves 4.
    ydhik::hik_device::kept_found_records = 5; // each day search below finds 4
    struct Search {
        const char *json;
        bool month;
    };
    const Search nothingKept[] = {
        {R"({"channel": 0, "time": "2024-3"})", true},
        {R"({"channel": 0, "begin time": "2024-4-5 0:0:0", "end time": "2024-4-5 23:0:0"})", false},
    };
    for (const Search &c : nothingKept) {
        rec.clear();
        void *s = c.month ? sdk_search_record_by_month(kHik, context, c.json, &Recorder::onResult, &rec)
                          : sdk_search_record_by_day(kHik, context, c.json, &Recorder::onResult, &rec);
        ASSERT_NE(s, nullptr) << c.json;
        // The first stop ends the search for good, as nothing was found that could be downloaded.
        // A handle that is no longer live is then refused with -5, the same answer a null one
        // gets.
        EXPECT_EQ(sdk_stop_record_search(kHik, s), 0);
        EXPECT_FALSE(ydhik::hik_base_instance::live(s)) << "kept after its stop: " << c.json;
        EXPECT_EQ(sdk_stop_record_search(kHik, s), -5) << "a second stop finds nothing";
    }

    int n = 0;
    // Tells whether a download by this index can be started, not whether it completes. It is
    // stopped at once, before the local progress object goes out of scope.
    const auto downloads = [&](int index) {
        const std::string json = "{\"index\": " + std::to_string(index) + ", \"file name\": \"" +
                                 tmp.filePath(QString("kept%1.ts").arg(n++)).toStdString() + "\"}";
        Progress progress;
        void *s = sdk_download_record_file(kHik, context, json.c_str(), &Progress::cb, &progress);
        if (s) {
            EXPECT_EQ(sdk_stop_download(kHik, s), 0);
            progress.stopped = true;
        }
        return s != nullptr;
    };
    // Returns the index of the first file found, read after the search was stopped. The checks are
    // EXPECT and not ASSERT, because an ASSERT returns without a value and doesn't compile in a
    // lambda that returns an int.
    const auto daySearch = [&] {
        rec.clear();
        void *s = sdk_search_record_by_day(kHik, context, kDay, &Recorder::onResult, &rec);
        EXPECT_NE(s, nullptr);
        const auto results = rec.resultsCopy();
        EXPECT_EQ(results.size(), 5u);
        EXPECT_EQ(sdk_stop_record_search(kHik, s), 0);
        return parse(results.at(0))["index"].asInt();
    };
    const int first = daySearch();
    EXPECT_TRUE(downloads(first)) << "a stopped search's files still download";
    const int second = daySearch();
    EXPECT_FALSE(downloads(first)) << "the oldest search was kept beyond the allowance";
    EXPECT_TRUE(downloads(second));
    ydhik::hik_device::kept_found_records = budget;
}

// Silence after a stop is the point here, so the download has to be caught in the middle: one that
// had already finished would be silent anyway.
TEST_F(HikRoad, StoppingADownloadEndsItsReports)
{
    hiksdk::device d = recorder(0, 2);
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    ASSERT_NE(sdk_search_record_by_day(kHik, context, kDay, &Recorder::onResult, &rec), nullptr);
    const int index = parse(rec.resultsCopy().at(0))["index"].asInt();
    // With 75 pictures in the clip, 50 ms each makes the download last about 3.75 s, while the
    // first report ends the wait below much earlier.
    hiksdk::set_frame_interval_ms(50); // slow enough to stop halfway
    Progress progress;
    const std::string json =
        "{\"index\": " + std::to_string(index) + ", \"file name\": \"" + tmp.filePath("half.ts").toStdString() + "\"}";
    void *s = sdk_download_record_file(kHik, context, json.c_str(), &Progress::cb, &progress);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !progress.copy().empty(); }));
    EXPECT_EQ(sdk_stop_download(kHik, s), 0);
    progress.stopped = true;
    // Counted only after the stop has returned, because reports made while it was under way are
    // allowed.
    const size_t seen = progress.copy().size();
    // Back to the quick pace, so that a download still running would show itself within the short
    // wait that follows. That wait is expected to run out.
    hiksdk::set_frame_interval_ms(4);
    EXPECT_FALSE(waitUntil([&] { return progress.copy().size() > seen; }, 300));
    EXPECT_EQ(progress.late, 0);
}

// A single file and a list take different forms of seek, a number of seconds and a date with time,
// and report their ends differently: a list says "file play next" after a file that has a
// successor, while a single file goes straight to "file play end".
TEST_F(HikRoad, LocalPlaybackOfOneFileAndOfAList)
{
    Recorder cell;
    void *p = playFirstRecording(cell);
    ASSERT_NE(p, nullptr);
    const hiksdk::stream_info s = lastStream("file");
    ASSERT_TRUE(hiksdk::wait_pictures(s.handle, 3, 5000));
    EXPECT_EQ(hiksdk::stream(s.handle).width, 176);

    // Here 2x is one step from normal, 4x two, 8x four and 16x eight, unlike remote playback,
    // where each doubling is one step. From 4x to 8x therefore takes two more 5s, and from half
    // speed to a sixteenth seven 6s, as one was already made. After the pause the count starts
    // over: a 7 and then all eight 6s.
    struct Step {
        const char *operation;
        std::vector<uint32_t> calls; // 5 fast, 6 slow, 7 play, 3 pause
    } steps[] = {
        // The player's step counts from normal speed: 1, 2, 4 and 8.
        {"4 times faster", {5, 5}},
        {"8 times faster", {5, 5}},
        {"4 times faster", {7, 5, 5}}, // back down: more steps would go faster still
        {"2 times slower", {7, 6}},
        {"16 times slower", {6, 6, 6, 6, 6, 6, 6}},
        {"pause", {3}},
        {"16 times slower", {7, 6, 6, 6, 6, 6, 6, 6, 6}}, // paused, so the speed is asked again
        {"2 times faster", {7, 5}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.operation);
        const size_t before = hiksdk::stream(s.handle).controls.size();
        EXPECT_EQ(sdk_play_control(kHik, p, (std::string("{\"operation type\": \"") + step.operation + "\"}").c_str()), 0);
        const auto calls = hiksdk::stream(s.handle).controls;
        EXPECT_EQ(std::vector<uint32_t>(calls.begin() + long(before), calls.end()), step.calls);
    }
    EXPECT_EQ(sdk_play_control(kHik, p, R"({"operation type": "sideways"})"), -1);
    // A single file is sought by seconds from its start, and the played time is reported as a
    // plain number too, so after this seek it has to be at least 2.
    EXPECT_EQ(sdk_play_seek(kHik, p, "2"), 0);
    char played[32] = {};
    ASSERT_EQ(sdk_get_played_time_text(kHik, p, played, sizeof played), 0);
    EXPECT_GE(std::atoi(played), 2);
    EXPECT_EQ(sdk_play_seek(kHik, p, "2024-03-05 08:00:00"), -1) << "no file list";
    // Preview and download stops serve device sessions only: a local playback
    // given to them is refused and keeps playing (they used to stop it and give 0).
    EXPECT_EQ(sdk_stop_preview(kHik, p), -5);
    EXPECT_EQ(sdk_stop_download(kHik, p), -5);
    EXPECT_EQ(sdk_get_played_time_text(kHik, p, played, sizeof played), 0) << "still alive";
    ASSERT_TRUE(waitUntil([&] { return !cell.statusTexts().empty(); }));
    // The list holds exactly one entry: neither the seeks nor the refused stops may have produced
    // a status of their own.
    EXPECT_EQ(cell.statusTexts(), std::vector<std::string>{"file play end"});
    EXPECT_EQ(sdk_stop_playback(kHik, p), 0);

    // A list of two files: the first ends with "file play next"; a seek lands in the second.
    const int64_t t0 = int64_t(1709625600) * 1000000 - 500000; // 2024-03-05 08:00:00
    const std::string list = "{\"file list\": [{\"path\": \"" + media().rec1.toStdString() + "\", \"begin time\": " +
                             std::to_string(t0) + ", \"end time\": " + std::to_string(t0 + 3000000) + "}, {\"path\": \"" +
                             media().rec2.toStdString() + "\", \"begin time\": " + std::to_string(t0 + 3000000) +
                             ", \"end time\": " + std::to_string(t0 + 6000000) + "}]}";
    // The simulated player is told which recording time each file starts at, since the played time
    // of a list is given as a date and not as seconds.
    hiksdk::set_file_time(media().rec1.toStdString(), at(2024, 3, 5, 8, 0, 0));
    hiksdk::set_file_time(media().rec2.toStdString(), at(2024, 3, 5, 8, 0, 3));
    Recorder listCell;
    local_playback_request r{};
    r.status = &Recorder::onStatus;
    r.user = &listCell;
    r.json = list.c_str();
    void *l = sdk_start_local_playback(kHik, &r, nullptr);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !listCell.statusTexts().empty(); }));
    EXPECT_EQ(listCell.statusTexts(), std::vector<std::string>{"file play next"});
    // The cell asks for the next file; its end is the end of the list.
    const int32_t firstPort = lastStream("file").handle;
    // The playback doesn't move on by itself after "file play next"; this call opens the next
    // file, which shows as a new handle.
    EXPECT_EQ(hik_api_play_next_file(l), 0);
    EXPECT_NE(lastStream("file").handle, firstPort);
    ASSERT_TRUE(waitUntil([&] { return listCell.statusTexts().size() == 2; }));
    EXPECT_EQ(listCell.statusTexts().back(), "file play end");
    // The list has already reported its end, yet it can still be sought, backwards to the first
    // file and then forwards to the second.
    ASSERT_EQ(sdk_play_seek(kHik, l, "2024-03-05 08:00:01"), 0) << "back into the first file";
    ASSERT_EQ(sdk_play_seek(kHik, l, "2024-03-05 08:00:04"), 0);
    const hiksdk::stream_info second = lastStream("file");
    ASSERT_TRUE(hiksdk::wait_pictures(second.handle, 2, 5000));
    char when[32] = {};
    ASSERT_EQ(sdk_get_played_time_text(kHik, l, when, sizeof when), 0);
    EXPECT_EQ(std::string(when).substr(0, 18), "2024-03-05 08:00:0") << when;
    // A failed seek doesn't end a local playback: the sound and the picture below still work on
    // it. Remote playback differs, as a failed seek stops it.
    EXPECT_EQ(sdk_play_seek(kHik, l, "2024-03-06 08:00:00"), -1) << "outside every file";
    EXPECT_EQ(sdk_play_open_sound(kHik, l), 0);
    const QString picture = tmp.filePath("local.jpg");
    ASSERT_EQ(sdk_play_capture_picture(kHik, l, ("{\"picture name\": \"" + picture.toStdString() + "\"}").c_str()), 0);
    EXPECT_EQ(probe(picture), "mjpeg,176,144");
    EXPECT_EQ(sdk_stop_playback(kHik, l), 0);
    // Set only after both playbacks have been stopped, so that late counts nothing but reports
    // made after the stops.
    listCell.closed = true;
    cell.closed = true;
    EXPECT_EQ(listCell.late + cell.late, 0) << "no file-end report after the stop";

    r.json = "{\"file name\": \"/no/such/file.ts\"}";
    EXPECT_EQ(sdk_start_local_playback(kHik, &r, nullptr), nullptr);
    // A list none of whose entries opens is no playback: the cell is told it
    // cannot play instead of showing a black picture as playing.
    r.json = R"({"file list": [1, {"path": 7, "begin time": -5}, {"path": "/no/such/file.ts"}]})";
    // The entries are a bare number, an object whose path is a number, and a path to no file.
    // Wrongly typed values have to be passed over like files that don't open.
    EXPECT_EQ(sdk_start_local_playback(kHik, &r, nullptr), nullptr);
}

// Single steps last until the next play: whatever follows them reaches the
// player, so the picture runs again when the cell shows it playing.
TEST_F(HikRoad, LocalPlaybackRunsAgainAfterSingleSteps)
{
    hiksdk::set_frame_interval_ms(20); // the clip lasts 1.5 s: long enough to see it stall
    // The first three cases need the play call even though the speed asked for is the one last
    // chosen: a single step leaves the player halted, so the remembered speed no longer says that
    // it is running. At 2x the answer is therefore 7 and then 5, not nothing.
    struct Case {
        const char *name;
        std::vector<const char *> before; // operations leading up to the last
        const char *last;
        std::vector<uint32_t> calls; // of the last: 5 fast, 7 play, 8 one by one
        bool runs;                   // the picture goes on by itself afterwards
    } cases[] = {
        {"pause, play, step, play", {"pause", "normal", "single frame"}, "normal", {7}, true},
        {"step, play", {"single frame"}, "normal", {7}, true},
        {"faster, step, the same speed", {"2 times faster", "single frame"}, "2 times faster", {7, 5}, true},
        {"a second step", {"single frame"}, "single frame", {8}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder cell;
        void *p = playFirstRecording(cell);
        ASSERT_NE(p, nullptr);
        const int32_t port = lastStream("file").handle;
        ASSERT_TRUE(hiksdk::wait_pictures(port, 2, 5000));
        const auto operate = [p](const char *operation) { return playControl(p, operation); };
        for (const char *operation : c.before)
            ASSERT_EQ(operate(operation), 0) << operation;
        // Only the calls of the last operation are compared; those of the operations leading up to
        // it are cut off here.
        const size_t before = hiksdk::stream(port).controls.size();
        EXPECT_EQ(operate(c.last), 0);
        const auto calls = hiksdk::stream(port).controls;
        EXPECT_EQ(std::vector<uint32_t>(calls.begin() + long(before), calls.end()), c.calls);
        // One step may still be on its way; beyond that only a running picture counts.
        const int shown = hiksdk::stream(port).pictures + 1;
        // Four pictures beyond the allowed one take about 0.1 s at 20 ms each. A wait of 300 ms is
        // thus long enough to catch a picture that runs when it should stand still, while one that
        // should run gets 5 s.
        EXPECT_EQ(hiksdk::wait_pictures(port, shown + 4, c.runs ? 5000 : 300), c.runs);
        EXPECT_EQ(sdk_stop_playback(kHik, p), 0);
        cell.closed = true;
        EXPECT_EQ(cell.late, 0);
    }
}

// A file of the list can be gone since the list was made (the disk job
// overwrote it, or it was deleted by hand): the playback goes on with the next
// file that opens, and ends as after the last file when none does.
TEST_F(HikRoad, LocalPlaybackPassesOverFilesThatAreGone)
{
    const int64_t t0 = int64_t(1709625600) * 1000000 - 500000; // 2024-03-05 08:00:00
    // The number is the place in the list: entry 1 covers 3 s to 6 s after t0. The time 08:00:04
    // is 4.5 s after it and so always falls in the second entry, the file that is gone.
    const auto entry = [&](const std::string &path, int from) {
        return "{\"path\": \"" + path + "\", \"begin time\": " + std::to_string(t0 + from * 3000000) +
               ", \"end time\": " + std::to_string(t0 + (from + 1) * 3000000) + "}";
    };
    // No file is ever created under the first path, so it can't be opened, while its entry in the
    // list looks like the others.
    const std::string gone = tmp.filePath("gone.ts").toStdString(), rec1 = media().rec1.toStdString(),
                      rec2 = media().rec2.toStdString();
    // The two ways of moving on answer differently. Asking for the next file gives 0 even when
    // none is left, and the cell learns of the end from its status. A seek into the missing file
    // gives -1, although the playback goes on with a later file if there is one.
    struct Case {
        const char *name;
        std::vector<std::string> paths;
        const char *seek; // empty: the cell asks for the next file after "file play next"
        int seekResult;
        bool plays; // a file plays after the step
    } cases[] = {
        {"next file gone, one after it", {rec1, gone, rec2}, "", 0, true},
        {"next file gone, the last", {rec1, gone}, "", 0, false},
        {"seek into a file that is gone", {rec1, gone, rec2}, "2024-03-05 08:00:04", -1, true},
        {"seek into the last file, gone", {rec1, gone}, "2024-03-05 08:00:04", -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string list = "{\"file list\": [";
        for (size_t i = 0; i < c.paths.size(); ++i)
            list += (i ? ", " : "") + entry(c.paths[i], int(i));
        list += "]}";
        Recorder cell;
        local_playback_request r{};
        r.status = &Recorder::onStatus;
        r.user = &cell;
        r.json = list.c_str();
        void *p = sdk_start_local_playback(kHik, &r, nullptr);
        ASSERT_NE(p, nullptr);
        if (*c.seek) {
            // One picture shown means that the first file is playing, so the seek really leaves a
            // running file.
            ASSERT_TRUE(hiksdk::wait_pictures(lastStream("file").handle, 1, 5000));
            EXPECT_EQ(sdk_play_seek(kHik, p, c.seek), c.seekResult);
        } else {
            ASSERT_TRUE(waitUntil([&] { return !cell.statusTexts().empty(); }));
            ASSERT_EQ(cell.statusTexts(), std::vector<std::string>{"file play next"});
            EXPECT_EQ(hik_api_play_next_file(p), 0);
        }
        if (c.plays) {
            // The newest file stream is the one opened after the step, so pictures on it show that
            // the missing file was passed over.
            EXPECT_TRUE(hiksdk::wait_pictures(lastStream("file").handle, 2, 5000)) << "the file after it plays";
            EXPECT_TRUE(waitUntil([&] { return !cell.statusTexts().empty() && cell.statusTexts().back() == "file play end"; }))
                << "and ends the list";
        } else {
            // Without this report the cell would wait for a picture that can't come, as no file
            // follows.
            EXPECT_TRUE(waitUntil([&] { return !cell.statusTexts().empty() && cell.statusTexts().back() == "file play end"; }))
                << "nothing is left: the cell is told the list ended";
        }
        EXPECT_EQ(sdk_stop_playback(kHik, p), 0);
        cell.closed = true;
        EXPECT_EQ(cell.late, 0);
    }
}

// Each announcement is handed on as it comes, with no filter for devices already reported, so the
// results count announcements and not devices.
TEST_F(HikRoad, LanSearchReportsEveryAnnouncement)
{
    auto found = [](const char *ip, uint32_t encoders, uint16_t digital, bool dhcp) {
        hik_sadp_device d{};
        std::snprintf(d.ip, sizeof d.ip, "%s", ip);
        // The encoder count doubles as the last byte of the address, which gives the two devices
        // different ones, ending in 04 and 00.
        std::snprintf(d.mac, sizeof d.mac, "44:19:b6:00:00:%02x", encoders);
        std::snprintf(d.netmask, sizeof d.netmask, "255.255.255.0");
        std::snprintf(d.version, sizeof d.version, "V5.6.3");
        std::snprintf(d.description, sizeof d.description, "DS-7608NI");
        d.port = 8000;
        d.http_port = 80;
        d.encoder_count = encoders;
        d.digital_count = digital;
        d.dhcp = dhcp;
        return d;
    };
    hiksdk::set_sadp_devices({found("10.0.0.5", 4, 8, true), found("10.0.0.6", 0, 0, false)});
    EXPECT_EQ(sdk_stop_lan_search(kHik), -1) << "nothing running";
    // A search without a user pointer is refused and must not count as running, since the valid
    // start right after it has to succeed.
    EXPECT_EQ(sdk_start_lan_search(kHik, nullptr, &Recorder::onResult, nullptr), -1);
    ASSERT_EQ(sdk_start_lan_search(kHik, nullptr, &Recorder::onResult, &rec), 0);
    ASSERT_TRUE(waitUntil([&] { return rec.resultsCopy().size() == 2; }));
    const Json::Value a = parse(rec.resultsCopy()[0]), b = parse(rec.resultsCopy()[1]);
    EXPECT_EQ(a["ip"].asString(), "10.0.0.5");
    // Analog and digital channels are added up: 4 + 8 gives 12. The second device announces none
    // of either and is reported with 1.
    EXPECT_EQ(a["channel number"].asUInt(), 12u);
    EXPECT_EQ(a["network mode"].asString(), "dhcp");
    EXPECT_EQ(a["media port"].asUInt(), 8000u);
    EXPECT_EQ(a["web port"].asInt(), 80);
    EXPECT_EQ(a["device type"].asString(), "DS-7608NI");
    EXPECT_EQ(a["device name"].asString(), "DS-7608NI");
    EXPECT_EQ(a["device version"].asString(), "V5.6.3");
    EXPECT_EQ(a["netmask"].asString(), "255.255.255.0");
    EXPECT_EQ(a["mac addr"].asString(), "44:19:b6:00:00:04");
    EXPECT_EQ(b["channel number"].asUInt(), 1u);
    EXPECT_EQ(b["network mode"].asString(), "static");
    hiksdk::sadp_announce();
    ASSERT_TRUE(waitUntil([&] { return rec.resultsCopy().size() == 4; })) << "announced again, reported again";
    EXPECT_EQ(sdk_stop_lan_search(kHik), 0);
    // Marked closed before the next announcement, so a report that still got through after the
    // stop would be counted as late.
    rec.closed = true;
    hiksdk::sadp_announce();
    // The search has already been stopped, so this gives -1, just as the stop before the first
    // start did.
    EXPECT_EQ(sdk_stop_lan_search(kHik), -1);
    EXPECT_EQ(rec.late, 0);
}
