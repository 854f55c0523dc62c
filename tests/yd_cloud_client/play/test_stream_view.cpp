// What a playing stream does for its caller beside playing, on memory
// windows with real H.264 from ffmpeg: captures opened as images (format,
// size, split parts), the windows' proportion, crop and split, the fisheye
// display with its controls, the sound level, overlays drawn in the draw
// callback, and a record file's time range.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "async_picture.h"
#include "json_util.h"
#include "log.h"
#include "record_file_info.h"
#include "record_test_util.h"
#include "recorder.h"
#include "stream_kinds.h"
#include "stream_play.h"
#include "memory_window.h"
#include "test_stream_loop.h"
#include "xvfb_display.h"
#include "yd_cloud_client.h"
#include "yd_cloud_window.h"

using namespace yd_cloud;
using cloud_test::eventually;
using cloud_test::memory_window;

namespace {

// Times in the frame headers are in microseconds. Frame index 0 carries this base plus 40000, a
// figure the record file test expects back as the start of the .ydf file's time range.
constexpr uint64_t k_view_base_time = 1700000000000000ull;
// Many expected numbers further down follow from this size: the crop margins of 44 columns, the
// split heights 64 and 80, and the pixel positions of the overlays. A change here means working
// those out again.
constexpr int k_view_w = 176, k_view_h = 144;

// The clip is encoded once per test run and shared by the whole suite, since both locals are
// static. The recording test counts on where its key frames fall: the frames numbered 11 and 26
// have to be key frames.
const std::vector<record_test::media_unit> &view_units()
{
    // Declared before the units because the encoder works in this directory, so it has to exist
    // when the next static is initialised.
    static record_test::temp_dir dir;
    static const std::vector<record_test::media_unit> units =
        record_test::make_video(dir, "libx264", 30, 5, k_view_w, k_view_h);
    return units;
}

// Builds a complete media frame, header and payload, for position i. The picture wraps round at
// the end of the clip while the sequence number and the times keep growing, so a long feed still
// looks like one continuous stream. The fisheye argument changes just a header flag; the coded
// picture stays the same.
yd_frame view_frame(size_t i, bool fisheye = false)
{
    const auto &u = view_units().at(i % view_units().size());
    yd_frame f;
    f.init_size(yd_frame_header::size + u.payload.size());
    yd_frame_header hd;
    hd.set_magic();
    hd.set_frame_type(u.key ? 'I' : 'P');
    hd.set_codec(1);
    // Sequence numbers start at 1, one above the index. Feeding five frames from index 10
    // therefore delivers the numbers 11 to 15, which is how the recording test reads its
    // expectations.
    hd.set_sequence(uint32_t(i + 1));
    hd.set_payload_length(uint32_t(u.payload.size()));
    // A step of 40000 microseconds makes 25 pictures a second. The absolute time and the time
    // stamp advance together, so the two differ by the base time in every frame.
    hd.set_absolute_time(k_view_base_time + (i + 1) * 40000);
    hd.set_time_stamp((i + 1) * 40000);
    hd.set_width(k_view_w);
    hd.set_height(k_view_h);
    if (fisheye)
        hd.set_video_flags(yd_frame_header::video_flag_fisheye);
    // The header goes in as one block and the coded picture directly behind it. The payload length
    // written above has to match what is copied here, as both come from the same unit.
    std::memcpy(f.data(), hd.bytes, yd_frame_header::size);
    std::memcpy(f.data() + yd_frame_header::size, u.payload.data(), u.payload.size());
    f.size = yd_frame_header::size + u.payload.size();
    return f;
}

// A frame that carries a type and no data, used to tell the stream about an event such as the
// first data of a connection.
yd_frame view_event(int32_t kind)
{
    yd_frame f;
    f.type = kind;
    return f;
}

// Waits until `n` more pictures reached the window than now.
bool shown_more(const memory_window &w, uint64_t n = 2)
{
    // The count is taken at the moment of the call, so pictures shown earlier do not satisfy the
    // wait. Call it after the change under test. Tests often ask for 3, because a picture already
    // being drawn during the change may still have the old look.
    const uint64_t from = w.presented();
    return eventually([&] { return w.presented() >= from + n; });
}

// The top byte is masked off, so a pixel counts as black whatever that byte holds.
bool is_black(uint32_t p) { return (p & 0x00FFFFFFu) == 0; }

// The mean difference of the colour bytes of two pictures of one size.
double mean_difference(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
    // Sums the distances of the three lower bytes of each pixel, then divides by three times the
    // pixel count. Pictures that differ by 6 in red and 6 in green but not in blue give (6 + 6 +
    // 0) / 3 = 4, the limit several tests use. The second vector is indexed by the first one's
    // size, so it must not be shorter.
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int s = 0; s < 24; s += 8)
            sum += std::abs(int((a[i] >> s) & 0xFF) - int((b[i] >> s) & 0xFF));
    return sum / double(a.size() * 3);
}

// What an image file is, read from its own header.
struct image_info {
    std::string format; // "bmp", "png", "jpeg" or "" when none of them
    int width = 0, height = 0, bits = 0;
};

// Recognises the format by the leading bytes and not by the file name, which is what lets the
// extension test tell a JPEG stored under the name shot.PNG. Anything unrecognised comes back with
// an empty format and zero sizes.
image_info read_image(const std::string &path)
{
    const std::vector<uint8_t> b = record_test::read_file(path);
    image_info info;
    // PNG and JPEG store their numbers with the high byte first, BMP with the low byte first,
    // hence two readers. Neither checks its index: the size test at the head of each branch, or
    // the loop condition for JPEG, keeps the reads inside the file.
    auto be16 = [&](size_t at) { return int(b[at]) << 8 | int(b[at + 1]); };
    auto le32 = [&](size_t at) { return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24); };
    if (b.size() > 30 && b[0] == 'B' && b[1] == 'M') {
        info.format = "bmp";
        info.width = le32(18);
        // A BMP stored from the top row down has a negative height, so the sign is dropped to
        // compare with the picture's rows.
        info.height = std::abs(le32(22));
        info.bits = int(b[28]) | int(b[29]) << 8;
    } else if (b.size() > 24 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') {
        info.format = "png";
        // PNG keeps width and height as four-byte numbers in its first chunk, at offsets 16 and
        // 20. Each is put together from two big-endian halves.
        info.width = be16(16) << 16 | be16(18);
        info.height = be16(20) << 16 | be16(22);
    } else if (b.size() > 4 && b[0] == 0xFF && b[1] == 0xD8) {
        // Walks the JPEG segments that follow the two start bytes until the one that holds the
        // size. A file that starts like a JPEG but has no such segment keeps the empty format, so
        // a truncated image does not pass as a good one.
        for (size_t at = 2; at + 9 < b.size();) {
            if (b[at] != 0xFF)
                break;
            const uint8_t marker = b[at + 1];
            // These markers open a frame header. After the marker come two length bytes and one
            // precision byte, which puts the height at offset 5 and the width at offset 7 from the
            // 0xFF.
            if (marker >= 0xC0 && marker <= 0xC2) {
                info.format = "jpeg";
                info.height = be16(at + 5);
                info.width = be16(at + 7);
                break;
            }
            // The stored length counts its own two bytes but not the marker's two. A segment at
            // offset 2 with length 16 is followed by the next one at 2 + 2 + 16 = 20.
            at += 2 + size_t(be16(at + 2));
        }
    }
    return info;
}

// The parameter records the exports hand on: a pointer-sized member the
// stream does not read, then the value.
struct byte_record {
    void *unused = nullptr;
    uint8_t value = 0;
};
// Carries the asked split as a signed number, so a test can hand over values outside 0 to 100,
// such as -5 or 150, and see them clamped by the stream.
struct percent_record {
    void *unused = nullptr;
    int32_t value = 0;
};

// Owns what the streams of a test point at. Every stream made through start() is kept in a list
// and stopped in TearDown, so tests can return early through a failed ASSERT without leaving a
// stream drawing into a window that is gone.
class StreamView : public ::testing::Test {
protected:
    // Makes sure the clip exists before a stream starts, so that the encoding on the first test
    // does not eat into the waiting time of the conditions polled later.
    void SetUp() override { view_units(); }
    void TearDown() override
    {
        // Some tests stop their streams themselves, for example at the end of each table row.
        // Those streams are stopped a second time here, so stop has to bear being repeated.
        for (auto &s : streams)
            s->stop(Json::Value());
    }

    // Starts a stream against a made-up device and registers it for TearDown, also when the start
    // reported an error. It uses EXPECT because gtest's ASSERT macros need a function that returns
    // void.
    std::shared_ptr<stream_remote> start(const stream_params &p)
    {
        auto s = std::make_shared<stream_remote>(loop.ctx, kind_remote, p);
        p2p_device_info dev;
        dev.did = "VIEW1";
        dev.channel = 1;
        EXPECT_EQ(s->start(Json::Value(Json::objectValue), dev), 0);
        streams.push_back(s);
        return s;
    }
    // A stream on `main` (and `second`) that has shown its first pictures.
    std::shared_ptr<stream_remote> playing(memory_window *main, memory_window *second = nullptr, int32_t split = 0,
                                           bool fisheye = false, void *draw = nullptr, void *user = nullptr)
    {
        stream_params p;
        p.window = main ? &main->rec : nullptr;
        p.second_window = second ? &second->rec : nullptr;
        p.split_percent = split;
        p.draw_callback = draw;
        p.user = user;
        auto s = start(p);
        // Ten frames take the sequence numbers 1 to 10. A test that feeds more after this has to
        // go on from index 10 to keep the numbering without a gap.
        feed(*s, 0, 10, fisheye);
        // A current time other than zero is the sign that a picture of the stream itself has been
        // played. Captures answer with -24 before that point, so tests that capture depend on this
        // wait.
        EXPECT_TRUE(eventually([&] { return s->get_current_time_millisecond() != 0; }));
        // At a split of 0 the main window's part has no rows: nothing is
        // drawn in either window.
        if (main && (split != 0 || !second)) {
            EXPECT_TRUE(eventually([&] { return main->presented() > 0; }));
        }
        return s;
    }
    // Hands over a run of consecutive frames without pausing between them; pacing is left to the
    // stream. The caller picks the start index so that the run joins the one before.
    void feed(stream_play &s, size_t from, size_t count, bool fisheye = false)
    {
        // Index 0 means the beginning of the stream, so the event that announces data goes first.
        // Later runs leave it out and simply continue.
        if (from == 0)
            s.input_frame(view_event(first_data));
        for (size_t i = from; i < from + count; ++i)
            s.input_frame(view_frame(i, fisheye));
    }

    // Windows outlive every stream of the test: the streams are stopped in
    // TearDown, before the fixture lets the windows go.
    memory_window &window(int w = k_view_w, int h = k_view_h)
    {
        // The windows are held by pointer, so a reference handed out earlier stays good when the
        // vector grows. Tests rely on that when they take a main and a second window in one
        // statement.
        windows.push_back(std::make_unique<memory_window>(w, h));
        return *windows.back();
    }

    // Members are destroyed in reverse order of declaration. The loop comes first here so that it
    // goes last, after the streams that were given its context.
    cloud_test::loop loop;
    record_test::temp_dir dir;
    std::vector<std::unique_ptr<memory_window>> windows;
    // What draw callbacks are handed as their user value lives as long.
    std::vector<std::shared_ptr<void>> callers;
    // Declared last so that the list lets its streams go before the user values, the windows and
    // the loop they refer to.
    std::vector<std::shared_ptr<stream_play>> streams;
};

} // namespace

// ---- capture ---------------------------------------------------------------------------------------

TEST_F(StreamView, CaptureRefusesMissingArgumentsAndAStreamWithoutPicture)
{
    // The stream is started but gets no frames, so the window and the arguments are in place and
    // the missing picture is the one thing left to complain about.
    memory_window &win = window();
    auto s = start([&] {
        stream_params p;
        p.window = &win.rec;
        return p;
    }());
    const std::string path = dir.path("none.jpg");
    const yd_cloud_callback_param good{"{\"picture name\": \"x.jpg\"}", nullptr, nullptr};
    const yd_cloud_callback_param no_json{nullptr, nullptr, nullptr};
    const yd_cloud_callback_param bad_json{"{\"picture name\": ", nullptr, nullptr};
    struct row {
        const char *what;
        int32_t result;
        int32_t expected;
    };
    // The calls run while this table is being built, from top to bottom, and the results are
    // compared afterwards. In these rows -8 stands for a missing argument, -3 for JSON that cannot
    // be parsed and -24 for a stream with no picture yet.
    const row rows[] = {
        {"no path", s->capture_picture(nullptr), -8},
        {"nothing shown yet", s->capture_picture(path.c_str()), -24},
        {"no record", s->capture_picture_v1(nullptr), -8},
        {"record without JSON", s->capture_picture_v1(&no_json), -8},
        {"JSON that does not parse", s->capture_picture_v1(&bad_json), -3},
        {"v1 with nothing shown yet", s->capture_picture_v1(&good), -24},
    };
    for (const row &r : rows)
        EXPECT_EQ(r.result, r.expected) << r.what;
    // A refused capture must not leave an empty file behind either.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(StreamView, ACoverPictureIsNoCapture)
{
    memory_window &win = window();
    const std::vector<uint8_t> cover = record_test::solid_bmp(32, 16, 255, 0, 0);
    stream_params p;
    p.window = &win.rec;
    p.cover_bitmap = cover.data();
    p.cover_bitmap_size = int32_t(cover.size());
    auto s = start(p);
    // The cover is on show (red), yet it is not the stream's picture.
    ASSERT_TRUE(eventually([&] { return win.presented() > 0; }));
    EXPECT_GT((win.at(88, 72) >> 16) & 0xFF, 200u);
    EXPECT_EQ(s->capture_picture(dir.path("cover.png").c_str()), -24);
    // Having no shared picture and having an empty one are equally good answers here; what matters
    // is that the cover's pixels are not offered as the stream's picture.
    auto shared = s->get_current_picture();
    EXPECT_TRUE(!shared || shared->empty());
    feed(*s, 0, 6);
    ASSERT_TRUE(eventually([&] { return s->get_current_time_millisecond() != 0; }));
    EXPECT_EQ(s->capture_picture(dir.path("played.png").c_str()), 0);
    // The saved width is the video's 176 and not the 32 of the cover, which shows that the capture
    // took the played picture.
    EXPECT_EQ(read_image(dir.path("played.png")).width, k_view_w);
}

// What the asynchronous capture makes of the picture a stream hands it: a
// stream that has shown nothing yet, or only its cover, hands a picture
// without pixels, which no copy can be saved from.
TEST_F(StreamView, AsynchronousCaptureOfAStreamWithoutAPlayedPicture)
{
    struct reports {
        std::mutex m;
        std::vector<std::string> texts;
        static void callback(const char *json, void *user)
        {
            auto *self = static_cast<reports *>(user);
            Json::Value v;
            // The test polls count() while a report may be coming in, so the list is touched under
            // the lock in both places.
            std::lock_guard<std::mutex> lock(self->m);
            // A report that cannot be parsed is stored as an empty text. It still counts, so the
            // wait ends and the comparison of the text fails with the row's name, instead of the
            // test running into a timeout.
            self->texts.push_back(parse_json(json, &v) ? json_text(ydjson::at(v, "result")) : "");
        }
        size_t count()
        {
            std::lock_guard<std::mutex> lock(m);
            return texts.size();
        }
    };
    const std::vector<uint8_t> cover = record_test::solid_bmp(32, 16, 0, 255, 0);
    struct row {
        const char *what;
        bool with_cover, played;
        const char *result;
    };
    const row rows[] = {
        {"the cover on show", true, false, "copy picture failed"},
        {"nothing shown yet", false, false, "copy picture failed"},
        {"a played picture after the cover", true, true, "save picture success"},
    };
    int n = 0;
    for (const row &r : rows) {
        memory_window &win = window();
        stream_params p;
        p.window = &win.rec;
        if (r.with_cover) {
            p.cover_bitmap = cover.data();
            p.cover_bitmap_size = int32_t(cover.size());
        }
        auto s = start(p);
        if (r.with_cover) {
            // Waiting for the cover to reach the window puts the row's state in place. Without it
            // the first row could run before the cover was on show and would repeat the second
            // row.
            ASSERT_TRUE(eventually([&] { return win.presented() > 0; })) << r.what;
        }
        if (r.played) {
            feed(*s, 0, 6);
            ASSERT_TRUE(eventually([&] { return s->get_current_time_millisecond() != 0; })) << r.what;
        }
        const std::string path = dir.path("async" + std::to_string(n++) + ".png");
        // The path goes into the JSON as it is, without escaping, so it must not contain quotes or
        // backslashes.
        const std::string json = "{\"picture name\": \"" + path + "\"}";
        // Declared before the worker so that it is destroyed after it: the worker holds a pointer
        // to this object as the user value of its callback.
        reports got;
        async_picture worker;
        ASSERT_TRUE(worker.start(json.c_str(), reinterpret_cast<void *>(&reports::callback), &got,
                                 s->get_current_picture()))
            << r.what;
        ASSERT_TRUE(eventually([&] { return got.count() == 1; })) << r.what;
        // The one expected report has been counted and the worker is stopped before the list is
        // read below without the lock.
        worker.stop();
        EXPECT_EQ(got.texts[0], r.result) << r.what;
        EXPECT_EQ(std::filesystem::exists(path), r.played) << r.what;
        s->stop(Json::Value());
    }
}

TEST_F(StreamView, CaptureFormatFollowsTheExactExtensionAtThePicturesSize)
{
    memory_window &win = window();
    auto s = playing(&win);
    struct row {
        const char *name;
        const char *format;
    };
    // The match is on the exact lower-case extension, and everything else becomes JPEG. In the
    // last row the last dot of the path belongs to the folder, so what follows it is "d/shot",
    // which is no known extension.
    const row rows[] = {
        {"shot.bmp", "bmp"},  {"shot.png", "png"},   {"shot.jpg", "jpeg"}, {"shot.jpeg", "jpeg"},
        {"shot.PNG", "jpeg"}, {"shot.BMP", "jpeg"},  {"no_dot", "jpeg"},   {"dir.png.d/shot", "jpeg"},
    };
    std::filesystem::create_directory(dir.path("dir.png.d"));
    for (const row &r : rows) {
        const std::string path = dir.path(r.name);
        ASSERT_EQ(s->capture_picture(path.c_str()), 0) << r.name;
        const image_info info = read_image(path);
        EXPECT_EQ(info.format, r.format) << r.name;
        EXPECT_EQ(info.width, k_view_w) << r.name;
        EXPECT_EQ(info.height, k_view_h) << r.name;
        if (info.format == "bmp") {
            EXPECT_EQ(info.bits, 24);
        }
    }
    // A folder that does not exist is not made.
    EXPECT_EQ(s->capture_picture(dir.path("missing/shot.png").c_str()), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.path("missing")));
}

// One JSON record can ask for up to three files: the whole picture, the rows above the split and
// the rows below it. Each row of the table asks for some of them and compares the heights of the
// files that appear.
TEST_F(StreamView, CaptureSavesTheWholePictureAndTheSplitParts)
{
    // Heights of the whole, top and bottom files (0: no file).
    struct row {
        const char *what;
        bool second;
        int32_t split;
        bool whole, top, bottom;
        int whole_h, top_h, bottom_h;
        // Defaults to success so that just the row with a failing capture has to name its result.
        int32_t result = 0;
    };
    // 144 rows at 40 %: 57.6 rounded up to a multiple of 8 is 64.
    const row rows[] = {
        {"one window: the parts are the whole picture", false, 40, false, true, true, 0, 144, 144},
        {"two windows at 40 %", true, 40, true, true, true, 144, 64, 80},
        {"two windows at 50 %, only the bottom asked", true, 50, false, false, true, 0, 0, 72},
        {"two windows at 0 %: parts skipped", true, 0, true, true, true, 144, 0, 0},
        {"two windows at 100 %: whole twice", true, 100, false, true, true, 0, 144, 144},
        // 142.56 rounded up is all 144 rows: the bottom part has none.
        {"two windows at 99 %: no bottom rows", true, 99, false, false, true, 0, 0, 0, -24},
    };
    int n = 0;
    for (const row &r : rows) {
        memory_window &main = window(), &second = window();
        auto s = playing(&main, r.second ? &second : nullptr, r.split);
        const std::string tag = std::to_string(n++);
        // An empty name means the file is not asked for. The key is still sent, so the rows also
        // show that an empty name is passed over without an error.
        const std::string whole = r.whole ? dir.path("w" + tag + ".png") : "";
        const std::string top = r.top ? dir.path("t" + tag + ".bmp") : "";
        const std::string bottom = r.bottom ? dir.path("b" + tag + ".jpg") : "";
        Json::Value names(Json::objectValue);
        names["picture name"] = whole;
        names["picture name top"] = top;
        names["picture name bottom"] = bottom;
        // The record keeps a pointer into this string, so the string needs a name of its own and
        // has to live until the capture has returned.
        const std::string json = write_json(names);
        const yd_cloud_callback_param record{json.c_str(), nullptr, nullptr};
        ASSERT_EQ(s->capture_picture_v1(&record), r.result) << r.what;
        // Gives 0 both for a file that was not asked for and for one that was not written, which
        // is the 0 the table uses.
        auto height_of = [](const std::string &path) {
            return path.empty() || !std::filesystem::exists(path) ? 0 : read_image(path).height;
        };
        EXPECT_EQ(height_of(whole), r.whole_h) << r.what;
        EXPECT_EQ(height_of(top), r.top_h) << r.what;
        EXPECT_EQ(height_of(bottom), r.bottom_h) << r.what;
        if (r.top_h) {
            EXPECT_EQ(read_image(top).format, "bmp") << r.what;
        }
        if (r.bottom_h) {
            EXPECT_EQ(read_image(bottom).format, "jpeg") << r.what;
        }
        s->stop(Json::Value());
    }
}

TEST_F(StreamView, CaptureStopsAtTheFirstFailedSave)
{
    memory_window &main = window(), &second = window();
    auto s = playing(&main, &second, 50);
    Json::Value names(Json::objectValue);
    // The folder "gone" is not created, so the save of the whole picture fails. The top file would
    // have been writable, so its absence shows that the capture gave up after the first error
    // instead of trying the remaining names.
    names["picture name"] = dir.path("gone/whole.png");
    names["picture name top"] = dir.path("top.png");
    const std::string json = write_json(names);
    const yd_cloud_callback_param record{json.c_str(), nullptr, nullptr};
    EXPECT_EQ(s->capture_picture_v1(&record), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.path("top.png")));
}

// ---- recording ---------------------------------------------------------------------------------------

// The frame numbers a record file holds, in file order.
std::vector<uint32_t> recorded_sequences(const std::string &path)
{
    std::vector<uint32_t> out;
    recorder r;
    // The last argument opens the file for reading; the tests that write pass false. A file that
    // cannot be opened gives an empty list, which no expectation below accepts.
    if (r.open(path.c_str(), nullptr, 0, true) != 0)
        return out;
    for (;;) {
        yd_frame f = r.read_frame();
        // The first frame that is not media, or is too short to hold a header, ends the list. The
        // end of the file and a read error look the same here, so a damaged file shows up as
        // missing numbers at the end.
        if (f.type != media || f.size < yd_frame_header::size)
            break;
        out.push_back(uint32_t(yd_frame_header::get(f.data(), yd_frame_header::off_sequence, 4)));
    }
    return out;
}

TEST_F(StreamView, ARecordingAskedForAgainKeepsItsFileUntilStopped)
{
    memory_window &win = window();
    auto s = playing(&win);
    // Returns the stream's own result, so the caller can see that a second request during a
    // recording is answered with 0 although the file does not change.
    auto record_to = [&](const std::string &path) {
        const std::string json = "{\"file name\": \"" + path + "\"}";
        const yd_cloud_callback_param record{json.c_str(), nullptr, nullptr};
        return s->start_record(&record);
    };
    // Both ends are included: numbers(26, 30) is 26, 27, 28, 29, 30.
    auto numbers = [](uint32_t from, uint32_t to) {
        std::vector<uint32_t> v;
        for (uint32_t n = from; n <= to; ++n)
            v.push_back(n);
        return v;
    };
    const std::string first = dir.path("first.ydf"), second = dir.path("second.ydf");
    // Frames 11 to 20: the file opens at the key frame numbered 11.
    ASSERT_EQ(record_to(first), 0);
    feed(*s, 10, 5);
    ASSERT_EQ(record_to(second), 0);
    feed(*s, 15, 5);
    ASSERT_EQ(s->stop_record(), 0);
    EXPECT_EQ(recorded_sequences(first), numbers(11, 20)) << "the open file goes on to the stop";
    EXPECT_FALSE(std::filesystem::exists(second));

    // After the stop the new name starts a file of its own at a key frame.
    feed(*s, 20, 2);
    ASSERT_EQ(record_to(second), 0);
    // Feeds the numbers 23 to 30. The frames 23 to 25 come before the next key frame and cannot be
    // decoded from there, so the new file starts at 26. The frames 21 and 22 arrived while nothing
    // was recording and belong to neither file.
    feed(*s, 22, 8);
    ASSERT_EQ(s->stop_record(), 0);
    EXPECT_EQ(recorded_sequences(second), numbers(26, 30));
    EXPECT_EQ(recorded_sequences(first), numbers(11, 20)) << "the first file is left as it was";
}

// ---- windows ----------------------------------------------------------------------------------------

TEST_F(StreamView, SplitPercentIsClampedAndFixedWithoutASecondWindow)
{
    memory_window &main = window(), &second = window();
    auto two = playing(&main, &second, 30);
    auto one = playing(&main);
    struct row {
        int32_t asked, with_second, without_second;
    };
    // The same record is given to a stream with two windows and to one with a single window. The
    // first clamps the value to 0 to 100; the second answers 0 as well but stays at 100, as the
    // main window has to show the whole picture.
    const row rows[] = {{150, 100, 100}, {-5, 0, 100}, {60, 60, 100}, {0, 0, 100}, {100, 100, 100}};
    for (const row &r : rows) {
        percent_record rec;
        rec.value = r.asked;
        EXPECT_EQ(two->adjust_window_split_percent(&rec), 0);
        EXPECT_EQ(one->adjust_window_split_percent(&rec), 0);
        EXPECT_EQ(two->renders().split_percent(), r.with_second) << r.asked;
        EXPECT_EQ(one->renders().split_percent(), r.without_second) << r.asked;
    }
    EXPECT_EQ(two->adjust_window_split_percent(nullptr), -8);
}

TEST_F(StreamView, TheSplitMovesBetweenTheWindowsWhilePlaying)
{
    // The second window shows the rows below the split, stretched over it:
    // moving the split changes what it shows.
    memory_window &main = window(), &second = window();
    auto s = playing(&main, &second, 50);
    s->set_play_mode(2, 1); // the same picture drawn again and again
    ASSERT_TRUE(shown_more(second, 3));
    const auto at_half = second.copy();
    percent_record rec;
    rec.value = 75;
    ASSERT_EQ(s->adjust_window_split_percent(&rec), 0);
    ASSERT_TRUE(shown_more(second, 3));
    // The second window goes from the lower half of the picture to about its lower quarter. The
    // picture itself is held still, so a difference of this size can come from the moved split and
    // not from motion in the video.
    EXPECT_GT(mean_difference(at_half, second.copy()), 4.0);
    // At 100 the main window takes everything and the second is left alone.
    rec.value = 100;
    ASSERT_EQ(s->adjust_window_split_percent(&rec), 0);
    // Waiting before the count is taken lets a draw that began with the old split finish.
    // Otherwise one late picture in the second window would look like a failure.
    ASSERT_TRUE(shown_more(main, 3));
    const uint64_t second_count = second.presented();
    ASSERT_TRUE(shown_more(main, 3));
    EXPECT_EQ(second.presented(), second_count);
}

TEST_F(StreamView, ProportionWordsReachBothWindowsAndPlaceThePicture)
{
    // Square windows make the proportion visible: a picture of 176 by 144 or 16:9 cannot fill 176
    // by 176 without being stretched.
    memory_window &main = window(176, 176), &second = window(176, 176);
    auto s = playing(&main, &second, 50);
    struct row {
        const char *json;
        int32_t result, proportion;
    };
    // The words are compared exactly. A word in other letters, or no word at all, is not an error
    // but means the full window, so a caller's spelling mistake shows as a stretched picture and
    // not as a result code.
    const row rows[] = {
        {"{\"proportion\": \"picture proportion\"}", 0, proportion_picture},
        {"{\"proportion\": \"4:3 proportion\"}", 0, proportion_4_3},
        {"{\"proportion\": \"16:9 proportion\"}", 0, proportion_16_9},
        {"{\"proportion\": \"full window\"}", 0, proportion_full},
        {"{\"proportion\": \"PICTURE PROPORTION\"}", 0, proportion_full},
        {"{}", 0, proportion_full},
    };
    for (const row &r : rows) {
        EXPECT_EQ(s->set_video_proportion(r.json), r.result) << r.json;
        EXPECT_EQ(s->renders().main().ddraw_renderer()->proportion(), r.proportion) << r.json;
        EXPECT_EQ(s->renders().second().ddraw_renderer()->proportion(), r.proportion) << r.json;
    }
    // Set first so that the bad inputs have something to spoil. Text that does not parse, an array
    // and a plain string must each leave the 16:9 setting untouched.
    ASSERT_EQ(s->set_video_proportion("{\"proportion\": \"16:9 proportion\"}"), 0);
    for (const char *bad : {"{\"proportion\": ", "[1]", "\"4:3 proportion\""}) {
        EXPECT_EQ(s->set_video_proportion(bad), -3) << bad;
        EXPECT_EQ(s->renders().main().ddraw_renderer()->proportion(), proportion_16_9) << bad;
    }
    EXPECT_EQ(s->set_video_proportion(nullptr), -3);

    // 16:9 in a square window: bands of (176 - 99) / 2 = 38 rows.
    s->set_play_mode(2, 1);
    ASSERT_TRUE(shown_more(main, 3));
    // A band row has to be black in all 176 columns, while one coloured pixel is enough for a
    // picture row. Dark spots in the video therefore do not upset the second check.
    auto row_black = [&](int y) {
        for (int x = 0; x < 176; ++x)
            if (!is_black(main.at(x, y)))
                return false;
        return true;
    };
    // The height is 176 * 9 / 16 = 99, and half of the remaining 77 rows is 38 after rounding
    // down. With 38 rows taken from both ends, the picture covers the rows 38 to 137. The rows 37
    // and 138 test the bands right at the edges.
    for (int y : {0, 20, 37, 138, 160, 175})
        EXPECT_TRUE(row_black(y)) << y;
    for (int y : {38, 88, 137})
        EXPECT_FALSE(row_black(y)) << y;

    auto without = start([] { return stream_params(); }());
    EXPECT_EQ(without->set_video_proportion("{\"proportion\": \"full window\"}"), -1);
}

TEST_F(StreamView, RenderFrameRectCropsThePicture)
{
    memory_window &win = window();
    auto s = playing(&win);
    video_ddraw *r = s->renders().main().ddraw_renderer();
    ASSERT_NE(r, nullptr);
    struct row {
        float rect[4];
        bool on;
        int32_t left, top, right, bottom;
    };
    // The rectangle holds left, top, right and bottom as fractions of the picture, while the crop
    // is kept as margins from each side. In the last row 0.1 * 176 = 17.6 gives 17 on the left,
    // and (1 - 0.9) * 176 = 17.6 gives 17 on the right: the fraction is cut from the margin, not
    // from the edge's position. The empty rectangle switches cropping off.
    const row rows[] = {
        {{0.25f, 0, 0.75f, 1}, true, 44, 0, 44, 0},
        {{0, 0, 1, 1}, true, 0, 0, 0, 0},
        {{0, 0, 0, 0}, false, 0, 0, 176, 144},
        {{0.1f, 0.2f, 0.9f, 0.5f}, true, 17, 28, 17, 72},
    };
    for (const row &k : rows) {
        ASSERT_EQ(s->adjust_render_frame_rect(k.rect), 0);
        const crop_margins c = r->crop();
        EXPECT_EQ(c.on, k.on) << k.rect[0] << "," << k.rect[1] << "," << k.rect[2] << "," << k.rect[3];
        EXPECT_EQ(c.left, k.left);
        EXPECT_EQ(c.top, k.top);
        EXPECT_EQ(c.right, k.right);
        EXPECT_EQ(c.bottom, k.bottom);
    }
    EXPECT_EQ(s->adjust_render_frame_rect(nullptr), -8);

    // The right half of the picture, stretched over the window: its left
    // column is what the middle column was.
    s->set_play_mode(2, 1);
    const float whole[4] = {0, 0, 1, 1};
    // The table above ends with a crop in force, so the whole picture has to be restored before
    // the reference copy is taken.
    ASSERT_EQ(s->adjust_render_frame_rect(whole), 0);
    ASSERT_TRUE(shown_more(win, 3));
    const auto before = win.copy();
    const float right_half[4] = {0.5f, 0, 1, 1};
    ASSERT_EQ(s->adjust_render_frame_rect(right_half), 0);
    ASSERT_TRUE(shown_more(win, 3));
    const auto after = win.copy();
    // Two sums over the same sample points: one compares the window with itself before the crop,
    // the other with the place the right half should have come from. Their ratio is tested, since
    // scaling keeps the pixels from matching exactly.
    double same = 0, shifted = 0;
    for (int y = 0; y < k_view_h; ++y) {
        for (int x = 0; x < 80; x += 8) {
            auto diff = [](uint32_t a, uint32_t b) {
                return std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF));
            };
            const uint32_t now = after[size_t(y) * k_view_w + size_t(x)];
            same += diff(now, before[size_t(y) * k_view_w + size_t(x)]);
            // Window column x shows picture column 88 + x / 2, because 88 columns are stretched
            // over 176. Column 40, for example, should look like column 108 did before.
            shifted += diff(now, before[size_t(y) * k_view_w + size_t(88 + x / 2)]);
        }
    }
    EXPECT_LT(shifted, same / 2) << "the window shows the right half";

    // Nothing to crop: no window, or no picture yet.
    auto without = start([] { return stream_params(); }());
    EXPECT_EQ(without->adjust_render_frame_rect(whole), -1);
    memory_window &idle = window();
    stream_params p;
    p.window = &idle.rec;
    // This stream has a window but has been fed nothing, so there is no picture size to turn the
    // fractions into margins.
    EXPECT_EQ(start(p)->adjust_render_frame_rect(whole), -1);
}

TEST_F(StreamView, AHiddenOrResizedWindowFollowsTheWindowRecord)
{
    memory_window &win = window();
    auto s = playing(&win);
    s->set_play_mode(2, 1);
    ASSERT_TRUE(shown_more(win));
    // Hidden: nothing is drawn into it.
    __atomic_store_n(&win.rec.visible, 0, __ATOMIC_RELEASE);
    // The first pause lets a draw that had already begun come to its end. The second is the period
    // in which the count has to stand still.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const uint64_t hidden_at = win.presented();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(win.presented(), hidden_at);
    // Resized while hidden (a smaller part of the caller's buffer), shown
    // again: the picture fills the new size and nothing beyond it.
    std::fill(win.pixels.begin(), win.pixels.end(), 0x00123456u);
    // The new size is written while the window is hidden, and the visible flag is set last with
    // release order. A reader that loads the flag with acquire order then also sees the new edges
    // and stride.
    win.rec.right = 88;
    win.rec.bottom = 72;
    // The stride stays at 176 * 4 = 704 bytes although the window is now 88 pixels wide, because
    // the rows of the caller's buffer are still 176 pixels apart.
    win.rec.stride = k_view_w * 4;
    __atomic_store_n(&win.rec.visible, 1, __ATOMIC_RELEASE);
    ASSERT_TRUE(shown_more(win, 3));
    EXPECT_NE(win.at(40, 36), 0x00123456u);
    // The buffer was filled with a marker colour beforehand. Column 120 lies right of the new 88
    // columns and row 100 below the new 72 rows, so both points must still hold the marker.
    EXPECT_EQ(win.at(120, 36), 0x00123456u);
    EXPECT_EQ(win.at(40, 100), 0x00123456u);
}

TEST_F(StreamView, ZoomStatusIsFalseForEveryWindow)
{
    memory_window &main = window(), &second = window();
    auto s = playing(&main, &second, 50);
    byte_record pick_main, pick_second;
    pick_second.value = 1;
    EXPECT_FALSE(s->window_in_zoom_status(nullptr));
    EXPECT_FALSE(s->window_in_zoom_status(&pick_main));
    EXPECT_FALSE(s->window_in_zoom_status(&pick_second));
    // This stream has no second window, so the record picks one that does not exist. The answer is
    // false here too.
    auto one = playing(&main);
    EXPECT_FALSE(one->window_in_zoom_status(&pick_second));
}

// Reads a window's renderers under the group's lock, as a draw changes them.
template <class F> bool under_group_lock(stream_play &s, F &&f)
{
    // The lock is held for as long as the passed function runs. That function must not take the
    // same lock again, as std::mutex is not recursive, and it should return a plain answer and not
    // a renderer that may be replaced once the lock is released.
    std::lock_guard<std::mutex> lock(s.renders().lock());
    return f(s.renders());
}

// ---- fisheye ---------------------------------------------------------------------------------------------

TEST(StreamViewFisheye, ControlRecordsFromTheCallersJson)
{
    struct row {
        bool ptz; // the PTZ control's JSON, else the mouse's
        const char *json;
        int32_t result, kind, code;
        float a, b;
        float delta;   // mouse
        uint8_t start; // PTZ
    };
    // Mouse records have kind 1 and PTZ records kind 0. The PTZ speed is divided by ten, so 35
    // becomes 3.5, and zooming adds a direction of 1 or -1. Values of the wrong type count as
    // absent: the mouse x given as the string "7" ends up as 0, and the flag "START" does not
    // start. An unknown operation or mouse flag makes the whole record invalid.
    const row rows[] = {
        {false, "{\"mouse flag\": \"mouse move\", \"mouse x\": 10.5, \"mouse y\": 20}", 0, 1, 0, 10.5f, 20, 0, 0},
        {false, "{\"mouse flag\": \"mouse wheel\", \"mouse delta\": -120}", 0, 1, 1, 0, 0, -120, 0},
        {false, "{\"mouse flag\": \"mouse lbutton down\"}", 0, 1, 2, 0, 0, 0, 0},
        {false, "{\"mouse flag\": \"mouse lbutton up\"}", 0, 1, 3, 0, 0, 0, 0},
        {false, "{\"mouse flag\": \"mouse lbutton dbclick\"}", 0, 1, 4, 0, 0, 0, 0},
        {false, "{\"mouse flag\": \"mouse rbutton dbclick\", \"mouse x\": \"7\"}", 0, 1, 5, 0, 0, 0, 0},
        {false, "{\"mouse flag\": \"mouse rbutton down\"}", -3, 0, 0, 0, 0, 0, 0},
        {false, "{}", -3, 0, 0, 0, 0, 0, 0},
        {false, "{\"mouse flag\": ", -3, 0, 0, 0, 0, 0, 0},
        {true, "{\"operation\": \"zoom in\", \"speed\": 35, \"flag\": \"start\"}", 0, 0, 8, 3.5f, 1.0f, 0, 1},
        {true, "{\"operation\": \"zoom out\", \"speed\": 10, \"flag\": \"stop\"}", 0, 0, 9, 1.0f, -1.0f, 0, 0},
        {true, "{\"operation\": \"left\", \"speed\": 5, \"flag\": \"start\"}", 0, 0, 0, 0.5f, 0, 0, 1},
        {true, "{\"operation\": \"down right\", \"flag\": \"START\"}", 0, 0, 7, 0, 0, 0, 0},
        {true, "{\"operation\": \"auto scan\", \"speed\": 20, \"flag\": \"start\"}", 0, 0, 10, 2.0f, 0, 0, 1},
        {true, "{\"operation\": \"spin\", \"speed\": 20, \"flag\": \"start\"}", -3, 0, 0, 0, 0, 0, 0},
        {true, "[\"left\"]", -3, 0, 0, 0, 0, 0, 0},
    };
    for (const row &r : rows) {
        FishEyeControl c;
        // Filled with a pattern so that a field the function leaves alone shows up as wrong
        // instead of happening to be zero.
        std::memset(&c, 0x77, sizeof c);
        const int32_t result =
            r.ptz ? stream_play::ptz_control_record(r.json, c) : stream_play::mouse_control_record(r.json, c);
        ASSERT_EQ(result, r.result) << r.json;
        // After a refusal the contents of the record are not looked at, so this test makes no
        // promise about them.
        if (r.result != 0)
            continue;
        EXPECT_EQ(c.kind, r.kind) << r.json;
        EXPECT_EQ(c.code, r.code) << r.json;
        EXPECT_EQ(c.y_or_zoom, r.b) << r.json;
        if (r.ptz) {
            EXPECT_FLOAT_EQ(c.x_or_speed, r.a) << r.json;
            EXPECT_EQ(c.start, r.start) << r.json;
            continue;
        }
        EXPECT_EQ(c.x_or_speed, r.a) << r.json;
        EXPECT_EQ(c.mouse_delta, r.delta) << r.json;
        const auto *bytes = reinterpret_cast<const uint8_t *>(&c);
        // The mouse record has to be cleared beyond the fields compared above; the pattern from
        // the memset must not survive in the bytes from 32 on.
        for (size_t i = 32; i < sizeof c; ++i)
            ASSERT_EQ(bytes[i], 0) << r.json << " byte " << i;
    }
}

TEST_F(StreamView, FisheyeModeAppliesAtTheFirstFisheyePictureAndControlsMoveTheView)
{
    memory_window &win = window();
    auto s = playing(&win);
    // Nothing dewarps yet: the mode is kept for later.
    EXPECT_EQ(s->set_fishsye_mode(FISHEYE_MODE_PTZ), -1);
    // The refused call has stored the mode all the same. It is the value a fisheye renderer picks
    // up when one is made later.
    EXPECT_EQ(s->renders().main().fisheye_mode, FISHEYE_MODE_PTZ);
    EXPECT_EQ(s->fisheye_ptz_control("{\"operation\": \"left\", \"speed\": 50, \"flag\": \"start\"}"), -1);
    EXPECT_NE(s->renders().main().ddraw_renderer(), nullptr) << "pictures without the fisheye flag";

    s->set_play_mode(2, 1);
    ASSERT_TRUE(shown_more(win, 2));
    // Taken while the picture is held still. It serves as the reference twice: the dewarped view
    // must differ from it, and the view after switching off must come near it again.
    const auto plain = win.copy();
    feed(*s, 10, 10, true);
    // Playing has to resume for the newly fed pictures to be reached. Once the renderer exists,
    // the picture is held again so that later differences come from the controls alone.
    s->set_play_mode(1, 2);
    ASSERT_TRUE(eventually([&] { return under_group_lock(*s, [](render_group &g) { return g.main().fisheye_renderer() != nullptr; }); }));
    s->set_play_mode(2, 1);
    // The renderer existing is not enough: the mode becomes the applied one as a picture is drawn
    // with it. Both the pointer and the mode are read under the lock, since a draw may replace the
    // renderer.
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> lock(s->renders().lock());
        video_fisheye *f = s->renders().main().fisheye_renderer();
        return f && f->applied_mode() == FISHEYE_MODE_PTZ;
    }));
    ASSERT_TRUE(shown_more(win, 3));
    const auto dewarped = win.copy();
    EXPECT_GT(mean_difference(plain, dewarped), 4.0) << "the PTZ view is not the plain picture";

    // The window shows fisheye pictures: no overlays and no crop there.
    const float rect[4] = {0, 0, 1, 1};
    // These drawing operations belong to the plain window renderer, which is not there while
    // fisheye pictures are shown. The upload answers 0 instead of a negative code, since it
    // returns a slot number and the slots are counted from 1.
    EXPECT_EQ(s->set_color(rect), -1);
    EXPECT_EQ(s->draw_rect(rect, 1), -1);
    EXPECT_EQ(s->adjust_render_frame_rect(rect), -1);
    EXPECT_EQ(s->set_video_proportion("{\"proportion\": \"full window\"}"), -1);
    EXPECT_EQ(s->upload_picture_from_memory(reinterpret_cast<const uint8_t *>("x"), 1), 0);
    EXPECT_EQ(s->delete_picture(1), -1);

    // Turning the view changes the picture.
    EXPECT_EQ(s->fisheye_ptz_control("{\"operation\": \"left\", \"speed\": 90, \"flag\": \"start\"}"), 0);
    ASSERT_TRUE(shown_more(win, 3));
    const auto turned = win.copy();
    // Compared with the view before the turn and not with the plain picture, so it is the control
    // itself that has to have an effect. The zoom below is measured against the turned view in the
    // same way.
    EXPECT_GT(mean_difference(dewarped, turned), 2.0);
    EXPECT_EQ(s->fisheye_mouse_control("{\"mouse flag\": \"mouse wheel\", \"mouse delta\": 360}"), 0);
    ASSERT_TRUE(shown_more(win, 3));
    EXPECT_GT(mean_difference(turned, win.copy()), 2.0) << "zoomed in";
    EXPECT_EQ(s->fisheye_mouse_control("{\"mouse flag\": \"mouse\"}"), -3);
    EXPECT_EQ(s->fisheye_ptz_control("{\"operation\": "), -3);

    // A mode change on the renderer takes effect at its next picture.
    EXPECT_EQ(s->set_fishsye_mode(FISHEYE_MODE_PANORAMA_360), 0);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> lock(s->renders().lock());
        video_fisheye *f = s->renders().main().fisheye_renderer();
        return f && f->applied_mode() == FISHEYE_MODE_PANORAMA_360;
    }));

    // Off again: the window renderer is back at the next picture.
    EXPECT_EQ(s->set_fishsye_mode(fisheye_off), 0);
    ASSERT_TRUE(eventually([&] { return under_group_lock(*s, [](render_group &g) { return g.main().ddraw_renderer() != nullptr; }); }));
    ASSERT_TRUE(shown_more(win, 3));
    // The window shows a later picture than the reference does, so the two cannot be expected to
    // be equal. It is enough that the undistorted view is nearer to the reference than the
    // dewarped one was.
    EXPECT_LT(mean_difference(plain, win.copy()), mean_difference(plain, dewarped));
}

// A mode set before the first fisheye picture (the usual moment, right after
// the start) is kept for both windows: when fisheye pictures come, the
// second window dewarps as the main one does instead of showing the raw
// circle until the mode is set again.
TEST_F(StreamView, FisheyeModeSetBeforeTheFirstFisheyePictureReachesBothWindows)
{
    memory_window &main = window(), &second = window();
    auto s = playing(&main, &second, 50);
    EXPECT_EQ(s->set_fishsye_mode(FISHEYE_MODE_PTZ), -1) << "nothing dewarps yet";
    EXPECT_EQ(s->renders().main().fisheye_mode, FISHEYE_MODE_PTZ);
    // The second window has to hold the mode as well before any renderer exists; a value stored
    // for the main window alone would leave the second one showing undewarped pictures.
    EXPECT_EQ(s->renders().second().fisheye_mode, FISHEYE_MODE_PTZ);
    feed(*s, 10, 10, true);
    // Asks one window at a time, so a failure tells which of the two did not apply the mode.
    auto applied = [&](bool second_window) {
        return under_group_lock(*s, [&](render_group &g) {
            video_fisheye *f = (second_window ? g.second() : g.main()).fisheye_renderer();
            return f && f->applied_mode() == FISHEYE_MODE_PTZ;
        });
    };
    ASSERT_TRUE(eventually([&] { return applied(false); }));
    ASSERT_TRUE(eventually([&] { return applied(true); })) << "the second window dewarps too";
    // The same call that answered -1 before now answers 0, because it finds a renderer to hand the
    // mode to.
    EXPECT_EQ(s->set_fishsye_mode(FISHEYE_MODE_PTZ), 0) << "both windows have their renderers";
    EXPECT_EQ(s->fisheye_ptz_control("{\"operation\": \"up\", \"speed\": 10, \"flag\": \"start\"}"), 0);
}

// ---- sound level -----------------------------------------------------------------------------------------

TEST_F(StreamView, SoundLevelReachesTheDeviceOnceTheFirstAudioMadeIt)
{
    // The variable is set before the stream starts and removed when the test function is left,
    // also through a failed ASSERT, so it does not leak into other tests.
    struct null_sound { null_sound() { setenv("YD_CLOUD_AUDIO", "null", 1); } ~null_sound() { unsetenv("YD_CLOUD_AUDIO"); } } sound;
    auto s = start([] { return stream_params(); }());
    // Without a device the level cannot be set, and the getter gives 0 instead of an error code.
    EXPECT_EQ(s->set_volume(30), -16);
    EXPECT_EQ(s->get_volume(), 0);
    EXPECT_EQ(s->set_mute_on(), -16);
    EXPECT_EQ(s->set_mute_off(), -16);

    // Builds an audio frame of 160 one-byte samples. At 8000 samples a second that is 20
    // milliseconds, which matches the step of 20000 microseconds in both times.
    auto audio = [](uint32_t n) {
        yd_frame f;
        const std::vector<uint8_t> payload(160, 0xD5);
        f.init_size(yd_frame_header::size + payload.size());
        yd_frame_header hd;
        hd.set_magic();
        hd.set_frame_type('A');
        hd.set_codec(1);
        hd.set_sequence(n);
        hd.set_payload_length(uint32_t(payload.size()));
        hd.set_absolute_time(k_view_base_time + n * 20000);
        hd.set_time_stamp(n * 20000);
        hd.set_unit_length(uint16_t(payload.size()));
        std::memcpy(f.data(), hd.bytes, yd_frame_header::size);
        std::memcpy(f.data() + yd_frame_header::size, payload.data(), payload.size());
        // The sample rate, channel count and sample size are written straight into the frame. This
        // has to come after the header block was copied, or the copy would overwrite them.
        yd_frame_header::put(f.data(), yd_frame_header::off_sample_rate, 4, 8000);
        f.data()[yd_frame_header::off_channels] = 1;
        f.data()[yd_frame_header::off_bits] = 16;
        f.size = yd_frame_header::size + payload.size();
        return f;
    };
    // The device is made and replaced on the stream's loop: asked there,
    // after what was posted before.
    auto device_open = [&] {
        // The posted function works on this promise by reference. That holds because get() below
        // does not return before the value is set. For the same reason the lambda must not be
        // called on the loop's own thread, which would then wait for itself.
        std::promise<bool> open;
        loop.ctx.post_fn([&] {
            const auto *device = s->audio().playback_device();
            open.set_value(device && device->is_open());
        });
        return open.get_future().get();
    };
    // Whole playback blocks: six frames of 160 A-law samples.
    ASSERT_EQ(s->open_sound(), 0);
    s->input_frame(view_event(first_data));
    for (uint32_t n = 1; n <= 6; ++n)
        s->input_frame(audio(n));
    s->input_frame(view_frame(0));
    ASSERT_TRUE(eventually(device_open));
    EXPECT_EQ(s->get_volume(), 50);
    EXPECT_EQ(s->set_volume(70), 0);
    EXPECT_EQ(s->get_volume(), 70);

    // Closed, the device keeps the settings for its next open.
    ASSERT_EQ(s->close_sound(), 0);
    // Closing takes effect on the loop. Draining it makes sure the volume read next is the one
    // after the close.
    loop.drain();
    EXPECT_EQ(s->get_volume(), 50) << "a close resets the volume";
    EXPECT_EQ(s->set_volume(30), 0);
    EXPECT_EQ(s->get_volume(), 30);
    EXPECT_EQ(s->set_mute_on(), 0);
    EXPECT_EQ(s->set_mute_off(), 0);
    ASSERT_EQ(s->open_sound(), 0);
    // The numbers go on from the first batch, so sequence and times keep rising across the closed
    // period.
    for (uint32_t n = 7; n <= 12; ++n)
        s->input_frame(audio(n));
    s->input_frame(view_frame(1));
    ASSERT_TRUE(eventually(device_open));
    // The volume of 30 was set while the device was closed. Reading it back after reopening shows
    // that it was carried over and not replaced by the default of 50.
    EXPECT_EQ(s->get_volume(), 30);
}

// ---- overlays ----------------------------------------------------------------------------------------------

// The stream a draw callback works on: the test sets and clears it while the
// render threads read it.
class stream_slot {
public:
    // Takes the pointer by value and moves it in, so the lock is held for the exchange alone and
    // the caller's own reference stays as it was.
    void operator=(std::shared_ptr<stream_play> s)
    {
        std::lock_guard<std::mutex> lock(m_);
        stream_ = std::move(s);
    }
    void reset() { *this = nullptr; }
    // Returns a copy, not a reference. A callback that has fetched the stream keeps it alive while
    // it draws, even if the test empties the slot in the middle.
    std::shared_ptr<stream_play> get() const
    {
        std::lock_guard<std::mutex> lock(m_);
        return stream_;
    }

private:
    mutable std::mutex m_;
    std::shared_ptr<stream_play> stream_;
};

// What the caller's draw callback does: the stream's own drawing operations,
// with their results kept for the test.
struct overlay_caller {
    // Empty until the test fills it. Callbacks that come before that return at once, so the first
    // pictures are shown without overlays.
    stream_slot stream;
    std::atomic<int> calls{0};
    std::atomic<int32_t> picture_id{0};
    std::mutex m;
    std::vector<int32_t> results;

    static void draw(draw_callback_info *info, void *user)
    {
        auto *self = static_cast<overlay_caller *>(user);
        auto s = self->stream.get();
        // Leaves without counting, so that the number of calls tells how many times the whole
        // drawing sequence ran.
        if (!s || !info->context)
            return;
        const float green[3] = {0, 1, 0};
        const float blue[3] = {0, 0, 1};
        // Places are given as fractions of the window. For 176 by 144, 0.1 gives column 17 and row
        // 14, and 0.4 gives column 70 and row 57, the corners checked in the test.
        const float box[4] = {0.1f, 0.1f, 0.4f, 0.4f};
        const float solid[4] = {0.6f, 0.6f, 0.9f, 0.9f};
        const float line[4] = {0.0f, 0.5f, 1.0f, 0.5f};
        const float pic[4] = {0.6f, 0.1f, 0.8f, 0.3f};
        const float text[4] = {0.1f, 0.7f, 0.5f, 0.95f};
        std::vector<int32_t> r;
        // The order of these calls matters twice: the colour set last applies to what follows, so
        // the outline and the line are green and the rest blue, and the results are compared with
        // the expected list by position.
        r.push_back(s->set_color(green));
        r.push_back(s->draw_rect(box, 1));
        r.push_back(s->draw_line(line, 1));
        r.push_back(s->set_color(blue));
        r.push_back(s->draw_solid_rect(solid, 1, 1.0f));
        r.push_back(s->draw_hollow_circle(box, 1));
        r.push_back(s->draw_text("WWWW", text));
        r.push_back(s->draw_picture(self->picture_id.load(), pic, 1.0f));
        std::lock_guard<std::mutex> lock(self->m);
        // The list is published and the counter raised under the same lock. A test that sees the
        // counter move and then takes the lock finds a complete list.
        self->results = r;
        self->calls.fetch_add(1);
    }
};

TEST_F(StreamView, OverlaysAppearAtTheirPlaceInTheWindow)
{
    memory_window &win = window();
    auto held = std::make_shared<overlay_caller>();
    // The stream is given a raw pointer to this object as its user value. The fixture holds the
    // object so that it is still there when a callback runs before TearDown has stopped the
    // stream.
    callers.push_back(held);
    overlay_caller &caller = *held;
    auto s = playing(&win, nullptr, 0, false, reinterpret_cast<void *>(&overlay_caller::draw), &caller);
    // A red picture to draw, uploaded outside the callback.
    const std::vector<uint8_t> red = record_test::solid_bmp(8, 8, 255, 0, 0);
    const int64_t id = s->upload_picture_from_memory(red.data(), int32_t(red.size()));
    ASSERT_EQ(id, 1);
    caller.picture_id = int32_t(id);
    s->set_play_mode(2, 1);
    // Set after the picture slot is known. If it came earlier, a callback could run with picture
    // id 0 and record a different result for the picture.
    caller.stream = s;
    ASSERT_TRUE(eventually([&] { return caller.calls.load() >= 2; }));
    ASSERT_TRUE(shown_more(win, 2));
    {
        std::lock_guard<std::mutex> lock(caller.m);
        // All operations succeed except the sixth, the hollow circle, which answers -17 even
        // inside the callback. The ones after it still work.
        const std::vector<int32_t> expected = {0, 0, 0, 0, 0, -17, 0, 0};
        EXPECT_EQ(caller.results, expected);
    }
    auto rgb = [&](int x, int y) { return win.at(x, y) & 0x00FFFFFFu; };
    // Rectangle outline at (17, 14) .. (70, 57): its edges are green.
    EXPECT_EQ(rgb(17, 30), 0x0000FF00u);
    EXPECT_EQ(rgb(40, 14), 0x0000FF00u);
    // The line across the middle row.
    EXPECT_EQ(rgb(5, 72), 0x0000FF00u);
    EXPECT_EQ(rgb(170, 72), 0x0000FF00u);
    // The solid blue rectangle and the red picture.
    EXPECT_EQ(rgb(120, 100), 0x000000FFu);
    EXPECT_EQ(rgb(150, 125), 0x000000FFu);
    EXPECT_GT((rgb(123, 28) >> 16) & 0xFF, 200u);
    EXPECT_LT(rgb(123, 28) & 0xFF, 60u);
    // The text is drawn in blue inside its box.
    int blue_text = 0;
    // Counts pure blue pixels within the text's box, 0.1 to 0.5 across and 0.7 to 0.95 down. The
    // blue rectangle starts at 0.6 across, column 105, so it cannot add to the count.
    for (int y = 100; y < 137; ++y)
        for (int x = 17; x < 88; ++x)
            blue_text += rgb(x, y) == 0x000000FFu;
    EXPECT_GT(blue_text, 10);

    // Outside the callback there is no pen; the picture slots work anyway.
    const float colour[3] = {1, 0, 0};
    EXPECT_EQ(s->set_color(colour), -17);
    EXPECT_EQ(s->draw_rect(colour, 0), -17);
    EXPECT_EQ(s->draw_hollow_circle(colour, 1), -17);
    EXPECT_EQ(s->upload_picture_from_memory(red.data(), int32_t(red.size())), 2);
    EXPECT_EQ(s->delete_picture(1), 0);
    // Slot 1 was freed just before and slot 2 is still taken, so the new picture gets the lowest
    // free number and not 3.
    EXPECT_EQ(s->upload_picture_from_memory(red.data(), int32_t(red.size())), 1);
    // The caller object outlives the fixture's list of streams, so it should not be left holding
    // one of them.
    caller.stream.reset();

    // A stream without a window has nothing to draw on.
    auto blind = start([] { return stream_params(); }());
    EXPECT_EQ(blind->set_color(colour), -1);
    EXPECT_EQ(blind->draw_line(colour, 1), -1);
    EXPECT_EQ(blind->draw_text("x", colour), -1);
    EXPECT_EQ(blind->draw_picture(1, colour, 1.0f), -1);
    EXPECT_EQ(blind->upload_picture_from_memory(red.data(), int32_t(red.size())), 0);
    EXPECT_EQ(blind->delete_picture(1), -1);
}

// Uploads a picture from inside its own draw callback, draws it there and
// lets it go again in a later one.
struct slot_user {
    stream_slot stream;
    std::vector<uint8_t> picture;
    std::atomic<int> calls{0};
    // The starting values differ from what success returns, so a step that did not run cannot pass
    // for one that went well.
    std::atomic<int64_t> uploaded{-1};
    std::atomic<int32_t> drawn{99}, deleted{99};
    static void draw(draw_callback_info *, void *user)
    {
        auto *self = static_cast<slot_user *>(user);
        auto s = self->stream.get();
        if (!s)
            return;
        // fetch_add returns the count before the increase, so the first run sees 0 and uploads,
        // the second sees 1 and deletes, and the later ones do nothing but count.
        const int n = self->calls.fetch_add(1);
        const float whole[4] = {0, 0, 1, 1};
        if (n == 0) {
            self->uploaded = s->upload_picture_from_memory(self->picture.data(), int32_t(self->picture.size()));
            self->drawn = s->draw_picture(int32_t(self->uploaded.load()), whole, 1.0f);
        } else if (n == 1) {
            self->deleted = s->delete_picture(int32_t(self->uploaded.load()));
        }
    }
};

TEST_F(StreamView, PicturesUploadedAndDeletedInsideTheDrawCallbackKeepTheDrawingGoing)
{
    memory_window &win = window();
    auto held = std::make_shared<slot_user>();
    callers.push_back(held);
    held->picture = record_test::solid_bmp(4, 4, 0, 0, 255);
    auto s = playing(&win, nullptr, 0, false, reinterpret_cast<void *>(&slot_user::draw), held.get());
    s->set_play_mode(2, 1);
    held->stream = s;
    // Two runs do the work, and two more show that calling upload and delete from within a draw
    // did not leave the drawing stuck.
    ASSERT_TRUE(eventually([&] { return held->calls.load() >= 4; })) << "the drawing went on";
    EXPECT_EQ(held->uploaded.load(), 1);
    EXPECT_EQ(held->drawn.load(), 0);
    EXPECT_EQ(held->deleted.load(), 0);
    // The slot is free again, and the picture no longer drawn.
    ASSERT_TRUE(shown_more(win, 2));
    // The blue picture covered the whole window, so its middle pixel tells whether it is still
    // being drawn.
    EXPECT_NE(win.at(88, 72) & 0x00FFFFFFu, 0x000000FFu);
    EXPECT_EQ(s->upload_picture_from_memory(held->picture.data(), int32_t(held->picture.size())), 1);
    held->stream.reset();
    s->stop(Json::Value());
}

// Paints the lower right quarter of the video green from inside the draw
// callback, through the stream's own drawing operations.
struct quarter_painter {
    // With a window of 176 by 144 the painted quarter begins at column 88 and row 72, the border
    // the pixel checks below look at from both sides.
    stream_slot stream;
    std::atomic<int> calls{0};
    static void draw(draw_callback_info *, void *user)
    {
        auto *self = static_cast<quarter_painter *>(user);
        if (auto s = self->stream.get()) {
            const float green[3] = {0, 1, 0};
            const float quarter[4] = {0.5f, 0.5f, 1.0f, 1.0f};
            s->set_color(green);
            s->draw_solid_rect(quarter, 1, 1.0f);
            self->calls.fetch_add(1);
        }
    }
};

// The window's pixels as the X server has them.
std::vector<unsigned long> x_pixels(Display *d, Window w, int width, int height)
{
    std::vector<unsigned long> out;
    // The connection is shared with the stream that draws into the window, so the read is made
    // under the display lock.
    XLockDisplay(d);
    // The asked area has to lie inside the window, otherwise the request fails. The result is then
    // an empty vector, so callers compare the size before they index into it.
    XImage *img = XGetImage(d, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (img) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(XGetPixel(img, x, y) & 0xFFFFFFul);
        XDestroyImage(img);
    }
    XUnlockDisplay(d);
    return out;
}

TEST_F(StreamView, AnX11WindowShowsTheMovingPictureWithItsOverlayAndFollowsItsSize)
{
    cloud_test::xvfb server;
    if (!server.start())
        GTEST_SKIP() << "no Xvfb here";
    Display *d = server.display();
    XLockDisplay(d);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, k_view_w, k_view_h, 0, 0, 0);
    XMapWindow(d, w);
    // Waits until the server has handled the requests, so the window exists before the stream
    // starts to draw into it.
    XSync(d, False);
    XUnlockDisplay(d);
    auto rec = std::make_shared<yd_cloud_window>();
    callers.push_back(rec);
    rec->kind = YD_CLOUD_WINDOW_X11;
    rec->display = d;
    rec->window = w;
    auto painter = std::make_shared<quarter_painter>();
    callers.push_back(painter);
    stream_params p;
    p.window = rec.get();
    p.draw_callback = reinterpret_cast<void *>(&quarter_painter::draw);
    p.user = painter.get();
    auto s = start(p);
    painter->stream = s;
    // Stopped before the display goes, however the test ends.
    struct stop_first {
        std::shared_ptr<stream_play> s;
        // The guard is destroyed before the server object, which was declared earlier. Without it,
        // a failed ASSERT would take the display down while the stream was still drawing, as
        // TearDown runs after the test body's locals are gone.
        ~stop_first() { s->stop(Json::Value()); }
    } guard{s};
    auto shown = [&] { return __atomic_load_n(&rec->presented, __ATOMIC_ACQUIRE); };
    feed(*s, 0, 30);
    ASSERT_TRUE(eventually([&] { return shown() >= 3; }));

    auto green = [](unsigned long px) { return px == 0x00FF00ul; };
    const auto first = x_pixels(d, w, k_view_w, k_view_h);
    ASSERT_EQ(first.size(), size_t(k_view_w * k_view_h));
    // Two points inside the painted quarter, then two outside it. The pixel at (88, 72) is its
    // first corner and (87, 71) the last one beyond it, so an overlay that is off by one is
    // noticed.
    EXPECT_TRUE(green(first[size_t(120) * k_view_w + 150]));
    EXPECT_TRUE(green(first[size_t(72) * k_view_w + 88]));
    EXPECT_FALSE(green(first[size_t(40) * k_view_w + 40]));
    EXPECT_FALSE(green(first[size_t(71) * k_view_w + 87]));
    // The picture moves under the overlay.
    const uint64_t at = shown();
    ASSERT_TRUE(eventually([&] { return shown() >= at + 5; }));
    const auto later = x_pixels(d, w, k_view_w, k_view_h);
    // Counts changes in the upper left quarter, which the overlay does not touch, so the video
    // itself must have moved on.
    size_t changed = 0;
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 88; ++x)
            changed += first[size_t(y) * k_view_w + size_t(x)] != later[size_t(y) * k_view_w + size_t(x)];
    EXPECT_GT(changed, 100u);

    // Half the size: the picture and its overlay follow the window.
    s->set_play_mode(2, 1);
    XLockDisplay(d);
    XResizeWindow(d, w, k_view_w / 2, k_view_h / 2);
    XSync(d, False);
    XUnlockDisplay(d);
    // Polled because the new size is picked up at some later draw. The window is now 88 by 72 and
    // the green quarter starts at (44, 36), so (70, 60) has to be green and (40, 30) not.
    ASSERT_TRUE(eventually([&] {
        const auto px = x_pixels(d, w, k_view_w / 2, k_view_h / 2);
        return px.size() == size_t(k_view_w / 2 * k_view_h / 2) && green(px[size_t(60) * (k_view_w / 2) + 70]) &&
               !green(px[size_t(30) * (k_view_w / 2) + 40]);
    }));
    // Captures keep the picture's own size, whatever the window's.
    const std::string shot = dir.path("x11.png");
    ASSERT_EQ(s->capture_picture(shot.c_str()), 0);
    EXPECT_EQ(read_image(shot).width, k_view_w);
    EXPECT_EQ(read_image(shot).height, k_view_h);

    painter->stream.reset();
    // The stream is stopped before the window is destroyed, so no draw can refer to a window that
    // the server no longer knows.
    guard.s->stop(Json::Value());
    XLockDisplay(d);
    XDestroyWindow(d, w);
    XSync(d, False);
    XUnlockDisplay(d);
}

TEST_F(StreamView, PlayingCoreDefaultsOfTheOtherOperations)
{
    memory_window &win = window();
    auto s = playing(&win);
    EXPECT_EQ(s->switch_stream_type("{\"stream type\": \"sub\"}"), -1);
    EXPECT_EQ(s->seek_by_time("2024-01-01 00:00:00"), -17);
    EXPECT_EQ(s->open_talk_record(), -17);
    EXPECT_EQ(s->send_talk_data(nullptr, 0), -17);
}

// ---- record file times -----------------------------------------------------------------------------------------

TEST_F(StreamView, RecordFileTimesComeFromTheFilesFrames)
{
    for (const char *name : {"times.ydf", "times.mp4"}) {
        const std::string path = dir.path(name);
        {
            // The writer lives in a block of its own and is closed at its end, so the file is
            // complete before the reader opens it.
            recorder w;
            ASSERT_EQ(w.open(path.c_str(), nullptr, 0, false), 0) << name;
            for (size_t i = 0; i < 10; ++i)
                ASSERT_EQ(w.write_frame(view_frame(i)), 0) << name;
            w.close();
        }
        recorder r;
        ASSERT_EQ(r.open(path.c_str(), nullptr, 0, true), 0) << name;
        Json::Value info(Json::objectValue);
        ASSERT_EQ(record_file_time_info(r, info), 0) << name;
        uint64_t begin = 0, end = 0;
        // The range is read from the file directly and used to check the JSON, so the comparison
        // also holds for the MP4 file, whose start is not known beforehand.
        ASSERT_EQ(r.file()->time_range(begin, end), 0);
        EXPECT_EQ(info["begin time"].asString(), usec_to_time_string(int64_t(begin))) << name;
        EXPECT_EQ(info["end time"].asString(), usec_to_time_string(int64_t(end))) << name;
        // Milliseconds are rounded to the nearest and not cut off: 1500 microseconds become (1500
        // + 500) / 1000 = 2.
        EXPECT_EQ(info["begin time millisecond"].asUInt64(), (begin + 500) / 1000) << name;
        EXPECT_EQ(info["end time millisecond"].asUInt64(), (end + 500) / 1000) << name;
        // Our own file keeps the frames' times; an MP4 file its duration.
        if (std::string(name).find(".ydf") != std::string::npos) {
            EXPECT_EQ(begin, k_view_base_time + 40000);
        }
        EXPECT_GT(end, begin) << name;

        const std::string text = write_json(info);
        // One buffer has room for the text and its terminating zero, the other is a single byte
        // shorter. The second has to be refused with -10 and left as it was, without a cut-off
        // text.
        std::vector<char> exact(text.size() + 1, 'x'), short_by_one(text.size(), 'x');
        EXPECT_EQ(copy_record_file_time(r, exact.data(), int32_t(exact.size())), 0) << name;
        EXPECT_EQ(std::string(exact.data()), text);
        EXPECT_NE(text.find("\n\t\"begin time\""), std::string::npos) << "the default writer's layout";
        EXPECT_EQ(copy_record_file_time(r, short_by_one.data(), int32_t(short_by_one.size())), -10) << name;
        EXPECT_EQ(short_by_one.front(), 'x') << "left untouched";
    }
    recorder none;
    Json::Value info(Json::objectValue);
    char buffer[256];
    // A recorder that has no file open answers -21 from both functions.
    EXPECT_EQ(record_file_time_info(none, info), -21);
    EXPECT_EQ(copy_record_file_time(none, buffer, sizeof buffer), -21);
}

// A file that begins with a key frame the next frame refers back to (as a
// recording started at such a frame does) shows that next frame's picture
// as its cover, not the first one's.
TEST_F(StreamView, ACoverFromAKeyFrameThatRefersBackIsTheLaterPicture)
{
    // Saves the picture through the callback target, so the bytes land in a vector and no file is
    // needed. The lambda given as the callback captures nothing, which lets it convert to a
    // function pointer; the vector reaches it as the user value.
    auto bmp_of_picture = [](const yd_picture &picture) {
        std::vector<uint8_t> out;
        picture_target target;
        target.mode = picture_target::mode_callback;
        target.format = picture_target::format_bmp;
        target.user = &out;
        target.callback = [](picture_callback_record *r, void *user) {
            static_cast<std::vector<uint8_t> *>(user)->assign(r->bytes, r->bytes + r->count);
        };
        EXPECT_EQ(picture.save(target, 0, 0), 0);
        return out;
    };
    // Works on its own copy and changes the type byte in the header alone. The coded picture stays
    // the same, so the two kinds of second frame differ in nothing but what they claim to be.
    auto as_refer_back = [](yd_frame f) {
        f.data()[yd_frame_header::off_frame_type] = 'V';
        return f;
    };
    // What the two frames show when decoded in order.
    decode_slot reference;
    yd_picture first, second;
    yd_frame f0 = view_frame(0), f1 = view_frame(1);
    ASSERT_EQ(reference.decode(f0, first), 0);
    // Decoded through the same slot as the first frame, since the second one is predicted from it.
    ASSERT_EQ(reference.decode(f1, second), 0);
    const std::vector<uint8_t> first_bmp = bmp_of_picture(first), second_bmp = bmp_of_picture(second);
    // A precondition of the test: if both frames showed the same picture, the two table rows could
    // not be told apart.
    ASSERT_NE(first_bmp, second_bmp);

    struct row {
        const char *what;
        uint8_t second_type;
        const std::vector<uint8_t> *cover;
    };
    const row rows[] = {
        {"a key frame referring back", 'V', &second_bmp},
        {"a predicted frame", 'P', &first_bmp},
    };
    struct got_cover {
        int calls = 0;
        std::vector<uint8_t> bytes;
        static void callback(const yd_cloud_file_info *r, void *user)
        {
            auto *self = static_cast<got_cover *>(user);
            ++self->calls;
            // The cover may be null. The size then counts as 0, which leaves the vector empty and
            // makes the comparison fail instead of reading from a null pointer.
            const auto *b = static_cast<const uint8_t *>(r->cover);
            self->bytes.assign(b, b + (b ? r->cover_size : 0));
        }
    };
    int n = 0;
    for (const row &r : rows) {
        const std::string path = dir.path("refer" + std::to_string(n++) + ".ydf");
        {
            recorder w;
            ASSERT_EQ(w.open(path.c_str(), nullptr, 0, false), 0);
            ASSERT_EQ(w.write_frame(view_frame(0)), 0);
            // The table row decides the type of the second frame; the first and third are the same
            // in both files, so a different cover can only come from that type.
            ASSERT_EQ(w.write_frame(r.second_type == 'V' ? as_refer_back(view_frame(1)) : view_frame(1)), 0);
            ASSERT_EQ(w.write_frame(view_frame(2)), 0);
            w.close();
        }
        const std::string json =
            "{\"file name\": \"" + path + "\", \"enable video cover\": true, \"video cover type\": \"bmp\"}";
        got_cover got;
        ASSERT_EQ(record_file_info(json.c_str(), reinterpret_cast<void *>(&got_cover::callback), &got), 0) << r.what;
        ASSERT_EQ(got.calls, 1) << r.what;
        EXPECT_TRUE(got.bytes == *r.cover) << r.what;
    }
}
