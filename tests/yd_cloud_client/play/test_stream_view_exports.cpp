// The view and capture controls as an application reaches them: through the
// shared library's exported functions on the handle of a local playback
// drawing into a memory window, on a handle whose stream plays nothing, and
// on pointers that are no handle.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

#include <json/json.h>

#include "memory_window.h"
#include "record_test_util.h"
#include "recorder.h"
#include "test_stream_loop.h"
#include "yd_cloud_client.h"
#include "yd_cloud_window.h"
#include "yd_frame.h"
#include "yd_frame_header.h"

namespace {

constexpr int k_export_w = 176, k_export_h = 144;
// Microseconds: dividing by 1000 gives the begin time in milliseconds that the file tests look
// for, 1700000000000.
constexpr uint64_t k_export_base = 1700000000000000ull;

// Three seconds of H.264 in our record file.
std::string write_local_file(const record_test::temp_dir &dir, const std::string &name = "local.ydf")
{
    // The name picks the container as well as the path: the same calls with "clip.mp4" leave a
    // file that is_mp4() accepts when it is read back. An empty return means the recorder failed
    // to open or to write, so callers check for it before they use the path.
    const std::string path = dir.path(name);
    const auto units = record_test::make_video(dir, "libx264", 25, 5, k_export_w, k_export_h);
    yd_cloud::recorder w;
    if (w.open(path.c_str(), nullptr, 0, false) != 0)
        return "";
    // 75 frames 40000 microseconds apart make the three seconds. The encoded units are reused in
    // turn when there are fewer than 75, while sequence and times follow i and so keep rising
    // across the wrap.
    for (size_t i = 0; i < 75; ++i) {
        const auto &u = units[i % units.size()];
        const std::vector<uint8_t> bytes =
            record_test::video_frame(1, u.key, k_export_base + i * 40000, u.payload, k_export_w, k_export_h);
        yd_cloud::yd_frame f;
        f.init_size(bytes.size());
        std::memcpy(f.data(), bytes.data(), bytes.size());
        // The sequence counts from 1 and the time stamp from 0, unlike the absolute time given to
        // video_frame. The last frame, i = 74, has sequence 75, time stamp 2960000 and absolute
        // time k_export_base + 2960000.
        yd_cloud::yd_frame_header::put(f.data(), yd_cloud::yd_frame_header::off_sequence, 4, i + 1);
        yd_cloud::yd_frame_header::put(f.data(), yd_cloud::yd_frame_header::off_time_stamp, 8, i * 40000);
        f.size = bytes.size();
        if (w.write_frame(f) != 0)
            return "";
    }
    // Closed before the path is handed out, so that whoever opens the file next finds a finished
    // recording.
    w.close();
    return path;
}

// What the application's draw callback does with the handle it plays on.
struct export_drawer {
    // Null until the test publishes its playback. Until then draw returns without calling an
    // export or counting, so pictures shown earlier carry no overlay and do not raise calls.
    std::atomic<yd_cloud_handle> handle{nullptr};
    std::atomic<int> calls{0};
    std::mutex m;
    // Guarded by m, and replaced as a whole on each counted draw, so a reader sees the codes of
    // one callback and never a mixture of two.
    std::vector<int32_t> results;

    static void draw(void *info, void *user)
    {
        (void)info;
        auto *self = static_cast<export_drawer *>(user);
        yd_cloud_handle h = self->handle.load();
        if (!h)
            return;
        const float red[3] = {1, 0, 0};
        // Fractions of the window, not pixels: the bar spans the full width and the top quarter,
        // which is rows 0 to 35 of the 144.
        const float bar[4] = {0.0f, 0.0f, 1.0f, 0.25f};
        std::vector<int32_t> r;
        // The order of these three calls is the order in which the test compares the codes:
        // colour, solid rectangle, hollow circle. The colour has to come first, since the
        // rectangle is expected to be red.
        r.push_back(yd_cloud_set_color(h, red));
        r.push_back(yd_cloud_draw_solid_rect(h, bar, 1, 1.0f));
        r.push_back(yd_cloud_draw_hollow_circle(h, bar, 1));
        std::lock_guard<std::mutex> lock(self->m);
        self->results = r;
        // Raised after the results are stored, so a test that sees a count above zero can rely on
        // results being filled.
        self->calls.fetch_add(1);
    }
};

// What head_of could tell from a file's first bytes. An empty kind means that no known signature
// was found, and a size of 0 by 0 that none was read.
struct image_head {
    std::string kind;
    int width = 0, height = 0;
};

// Judges the format by content, not by the file's extension, which is what lets the tests check
// which encoder a name selected. The length checks come first in each condition, so a short or
// empty file falls through to an empty kind.
image_head head_of(const std::string &path)
{
    const std::vector<uint8_t> b = record_test::read_file(path);
    image_head h;
    if (b.size() > 26 && b[0] == 'B' && b[1] == 'M') {
        h.kind = "bmp";
        // A bitmap keeps its width at byte 18 and its height at byte 22, four little-endian bytes
        // each, copied here in host order. A negative height marks rows stored from the top down,
        // hence the absolute value below.
        std::memcpy(&h.width, &b[18], 4);
        std::memcpy(&h.height, &b[22], 4);
        h.height = std::abs(h.height);
    } else if (b.size() > 24 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') {
        h.kind = "png";
        // PNG sizes are big-endian four-byte numbers at bytes 16 and 20. Reading just the low two
        // bytes of each is enough up to 65535: 176 is stored as 0, 0, 0, 176 and gives 0 << 8 |
        // 176.
        h.width = b[18] << 8 | b[19];
        h.height = b[22] << 8 | b[23];
    } else if (b.size() > 2 && b[0] == 0xFF && b[1] == 0xD8) {
        // The size stays 0 by 0 for a JPEG, because it is not at a fixed offset. Tests must not
        // compare width or height for this kind.
        h.kind = "jpeg";
    }
    return h;
}

// Brings the library up and down around each test and owns what a playback points to. The members
// are destroyed after TearDown has stopped the playbacks, so the window, the drawer and the JSON
// text outlive the streams that were given them.
class StreamViewExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string init = "{\"cache_directory\": \"" + dir.dir + "\"}";
        const yd_cloud_init_param p{init.c_str()};
        ASSERT_EQ(yd_cloud_client_init(&p), 0);
    }
    // Playbacks are stopped before the library is shut down. A test that stops one itself has to
    // set the member back to null, or it would be stopped a second time here.
    void TearDown() override
    {
        if (play)
            yd_cloud_stop_playback(play);
        if (sync)
            yd_cloud_stop_playback(sync);
        yd_cloud_client_uninit(nullptr);
    }
    uint64_t presented() const { return view.presented(); }
    // The local playback on the memory window, once it shows its pictures.
    bool start_local()
    {
        const std::string file = write_local_file(dir);
        if (file.empty())
            return false;
        // Kept in a member rather than a local, so the text given to the playback stays in place
        // after this function returns.
        local_json = "{\"file name\": \"" + file + "\"}";
        yd_cloud_start_param p{local_json.c_str(), {}};
        // The slots go by position: 0 takes the window, 5 the draw callback and 2 the pointer that
        // the callback receives as its user argument. The slots not named here stay null from the
        // empty braces.
        p.members[0] = &window;
        p.members[5] = reinterpret_cast<void *>(&export_drawer::draw);
        p.members[2] = &drawer;
        play = yd_cloud_start_local_playback(&p);
        // A null handle ends the check at once. Otherwise both conditions are awaited, a current
        // time and at least one presented picture, because the captures and pixel checks that
        // follow need something on show.
        return play && cloud_test::eventually([&] { return yd_cloud_get_current_time_millisecond(play) != 0 && presented() > 0; });
    }
    uint32_t pixel(int x, int y) const { return view.at(x, y); }

    record_test::temp_dir dir;
    cloud_test::memory_window view{k_export_w, k_export_h};
    // Bound to a member of view, so it has to be declared after it.
    yd_cloud_window &window = view.rec;
    export_drawer drawer;
    yd_cloud_handle play = nullptr;
    yd_cloud_handle sync = nullptr;
    std::string local_json;
};

// What an asynchronous capture reported, and on which thread.
struct capture_reports {
    // Needed because the report arrives on the worker's thread while the test's thread polls
    // count().
    std::mutex m;
    std::vector<std::string> results;
    std::vector<std::thread::id> threads;

    static void callback(const char *json, void *user)
    {
        auto *self = static_cast<capture_reports *>(user);
        std::lock_guard<std::mutex> lock(self->m);
        // A null text is stored as an empty string, so the call still counts as a report and
        // result_of then yields "".
        self->results.push_back(json ? json : "");
        self->threads.push_back(std::this_thread::get_id());
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(m);
        return results.size();
    }
};

// The result text of a report, read as JSON.
std::string result_of(const std::string &json)
{
    Json::Value v;
    std::string why;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    // Text that does not parse, or parses to something other than an object, gives "". A missing
    // "result" key reads as a JSON null, whose string is empty too, so no failure can be mistaken
    // for an expected text.
    if (!reader->parse(json.data(), json.data() + json.size(), &v, &why) || !v.isObject())
        return "";
    return v["result"].asString();
}
} // namespace

TEST_F(StreamViewExports, ALocalPlaybackCapturesCropsAndDrawsThroughTheHandle)
{
    ASSERT_TRUE(start_local());

    // Captures in the formats their names ask for, at the picture's size.
    const std::string png = dir.path("shot.png"), bmp = dir.path("shot.bmp"), top = dir.path("top.jpg");
    // This capture is synchronous: the file is read back right after the call returns, with no
    // waiting.
    ASSERT_EQ(yd_cloud_capture_picture(play, png.c_str()), 0);
    EXPECT_EQ(head_of(png).kind, "png");
    EXPECT_EQ(head_of(png).width, k_export_w);
    EXPECT_EQ(head_of(png).height, k_export_h);
    const std::string names = "{\"picture name\": \"" + bmp + "\", \"picture name top\": \"" + top + "\"}";
    const yd_cloud_callback_param v1{names.c_str(), nullptr, nullptr};
    ASSERT_EQ(yd_cloud_capture_picture_v1(play, &v1), 0);
    EXPECT_EQ(head_of(bmp).kind, "bmp");
    EXPECT_EQ(head_of(bmp).height, k_export_h);
    EXPECT_EQ(head_of(top).kind, "jpeg") << "one window: the top part is the whole picture";
    // The two refusals have different codes: -3 for text that is no valid JSON, -8 for a null file
    // name.
    const yd_cloud_callback_param broken{"{\"picture name\"", nullptr, nullptr};
    EXPECT_EQ(yd_cloud_capture_picture_v1(play, &broken), -3);
    EXPECT_EQ(yd_cloud_capture_picture(play, nullptr), -8);

    // Windows: proportion, split, crop, zoom state, fisheye mode.
    EXPECT_EQ(yd_cloud_set_video_proportion(play, "{\"proportion\": \"4:3 proportion\"}"), 0);
    EXPECT_EQ(yd_cloud_set_video_proportion(play, "{\"proportion\": "), -3);
    // The export takes an untyped pointer, so the layout of this block is what matters: one
    // pointer-sized member, then the 32-bit percentage. The block for the zoom state below is laid
    // out alike, with a single byte in second place.
    struct {
        void *unused;
        int32_t percent;
    } split{nullptr, 40};
    EXPECT_EQ(yd_cloud_adjust_window_split_percent(play, &split), 0);
    const float crop[4] = {0.25f, 0, 0.75f, 1};
    EXPECT_EQ(yd_cloud_adjust_render_frame_rect(play, crop), 0);
    EXPECT_FALSE(yd_cloud_window_in_zoom_status(play));
    struct {
        void *unused;
        uint8_t second;
    } which{nullptr, 1};
    EXPECT_FALSE(yd_cloud_window_in_zoom_status_v1(play, &which));
    EXPECT_EQ(yd_cloud_set_fishsye_mode(play, 3), -1) << "no fisheye picture shown";
    EXPECT_EQ(yd_cloud_fisheye_ptz_control(play, "{\"operation\": \"left\", \"flag\": \"start\"}"), -1);
    // An unknown mouse flag gives -3 even though no fisheye picture is shown, so the bad argument
    // is what gets reported here and not the -1 of the two calls above.
    EXPECT_EQ(yd_cloud_fisheye_mouse_control(play, "{\"mouse flag\": \"no such\"}"), -3);
    // Undoes the 4:3 setting before pixels are read. At 176 wide a 4:3 picture is 132 high, so it
    // would not fill the 144 rows of the window.
    EXPECT_EQ(yd_cloud_set_video_proportion(play, "{\"proportion\": \"full window\"}"), 0);

    // Overlays from the callback, through the exports, land on the window:
    // a red bar over the top quarter.
    drawer.handle = play;
    // Counting starts once the handle has been published, so two calls mean that the exports have
    // run inside the callback.
    ASSERT_TRUE(cloud_test::eventually([&] { return drawer.calls.load() >= 2; }));
    // A callback that has run does not prove that its picture has reached the window. Waiting for
    // two more presentations from here makes sure the pixels read below come from a picture with
    // the overlay on it.
    const uint64_t from = presented();
    ASSERT_TRUE(cloud_test::eventually([&] { return presented() >= from + 2; }));
    {
        std::lock_guard<std::mutex> lock(drawer.m);
        // The hollow circle gives -17 even inside the callback, while the colour and the solid
        // rectangle succeed.
        EXPECT_EQ(drawer.results, (std::vector<int32_t>{0, 0, -17}));
    }
    // The mask drops the top byte, so just red, green and blue are compared. Rows 10 and 30 lie
    // inside the bar, which ends at row 36, and row 100 lies well below it.
    EXPECT_EQ(pixel(88, 10) & 0x00FFFFFFu, 0x00FF0000u);
    EXPECT_EQ(pixel(10, 30) & 0x00FFFFFFu, 0x00FF0000u);
    EXPECT_NE(pixel(88, 100) & 0x00FFFFFFu, 0x00FF0000u);
    const float colour[3] = {0, 1, 0};
    // The same call on the same handle returned 0 from within the callback, so the refusal depends
    // on where it is made.
    EXPECT_EQ(yd_cloud_set_color(play, colour), -17) << "outside the callback";
    const std::vector<uint8_t> bytes = {'B', 'M', 0, 0};
    // The return value is the picture's number, not a status: 1 is the number then given to
    // delete. Four bytes with nothing beyond a bitmap's signature are accepted, so this result
    // does not show that a picture can be decoded.
    EXPECT_EQ(yd_cloud_upload_picture_from_memory(play, bytes.data(), int32_t(bytes.size())), 1);
    EXPECT_EQ(yd_cloud_delete_picture(play, 1), 0);
    drawer.handle = nullptr;

    // The file has no sound: no playback device was made.
    EXPECT_EQ(yd_cloud_set_volume(play, 30), -16);
    // The getter has no error code to offer here: without a playback device it answers 0 where the
    // setters answer -16.
    EXPECT_EQ(yd_cloud_get_volume(play), 0);
    EXPECT_EQ(yd_cloud_set_mute_on(play), -16);
    EXPECT_EQ(yd_cloud_set_mute_off(play), -16);

    char info[128];
    EXPECT_EQ(yd_cloud_get_net_stream_info(play, info, sizeof info), 0);
    // The call succeeds on a local file, with all four figures at zero.
    EXPECT_STREQ(info, "{\"frame rate\": 0, \"bit rate\": 0, \"width\": 0, \"height\": 0}");
}

TEST_F(StreamViewExports, HandlesWithoutAPlayingStreamAndPointersThatAreNoHandle)
{
    // A synchronous playback plays nothing itself: the stream base answers.
    static int status_user;
    // The pointer in slot 0 refers to a static, because TearDown stops this playback after the
    // locals of the test body are gone.
    yd_cloud_start_param sp{"{}", {&status_user}};
    sync = yd_cloud_start_sync_playback(&sp);
    ASSERT_NE(sync, nullptr);
    int foreign = 0;
    // A valid address that is not null but was never given out as a handle, so a check for null
    // alone would not produce the codes expected below.
    const auto no_handle = reinterpret_cast<yd_cloud_handle>(&foreign);
    const float f4[4] = {0, 0, 1, 1};
    const yd_cloud_callback_param rec{"{}", nullptr, nullptr};
    struct {
        void *unused;
        int32_t value;
    } record{nullptr, 50};

    // One export and the codes it should give. The lambdas capture nothing and therefore convert
    // to a plain function pointer, and they share one signature so that exports with different
    // arguments fit in the same table.
    struct row {
        const char *what;
        int32_t (*call)(yd_cloud_handle, const float *, const yd_cloud_callback_param *, const void *);
        int32_t base_default; // on the synchronous playback
        // Used for the null and the foreign pointer alike. Rows that leave it out expect -1.
        int32_t no_handle = -1;
    };
    // The stream base answers -17 for what it does not offer, with three exceptions in this table:
    // the split gives -1, and the volume getter and the upload give 0.
    const row rows[] = {
        {"capture", [](yd_cloud_handle h, const float *, const yd_cloud_callback_param *, const void *) {
             return yd_cloud_capture_picture(h, "x.png");
         }, -17},
        {"capture v1", [](yd_cloud_handle h, const float *, const yd_cloud_callback_param *r, const void *) {
             return yd_cloud_capture_picture_v1(h, r);
         }, -17},
        {"proportion", [](yd_cloud_handle h, const float *, const yd_cloud_callback_param *, const void *) {
             return yd_cloud_set_video_proportion(h, "{}");
         }, -17},
        {"fisheye mode", [](yd_cloud_handle h, const float *, const yd_cloud_callback_param *, const void *) {
             return yd_cloud_set_fishsye_mode(h, 3);
         }, -17},
        {"split", [](yd_cloud_handle h, const float *, const yd_cloud_callback_param *, const void *r) {
             return yd_cloud_adjust_window_split_percent(h, r);
         }, -1},
        {"crop", [](yd_cloud_handle h, const float *f, const yd_cloud_callback_param *, const void *) {
             return yd_cloud_adjust_render_frame_rect(h, f);
         }, -17},
        {"volume", [](yd_cloud_handle h, const float *, const yd_cloud_callback_param *, const void *) {
             return yd_cloud_set_volume(h, 20);
         }, -17},
        {"get volume", [](yd_cloud_handle h, const float *, const yd_cloud_callback_param *, const void *) {
             return yd_cloud_get_volume(h);
         }, 0, 0},
        {"mute", [](yd_cloud_handle h, const float *, const yd_cloud_callback_param *, const void *) {
             return yd_cloud_set_mute_on(h);
         }, -17},
        {"colour", [](yd_cloud_handle h, const float *f, const yd_cloud_callback_param *, const void *) {
             return yd_cloud_set_color(h, f);
         }, -17},
        {"rectangle", [](yd_cloud_handle h, const float *f, const yd_cloud_callback_param *, const void *) {
             return yd_cloud_draw_rect(h, f, 1);
         }, -17},
        {"text", [](yd_cloud_handle h, const float *f, const yd_cloud_callback_param *, const void *) {
             return yd_cloud_draw_text(h, "x", f);
         }, -17},
        {"upload", [](yd_cloud_handle h, const float *, const yd_cloud_callback_param *, const void *) {
             // Since a successful upload returns a picture number, such as the 1 on the local
             // playback, failure is 0 here and not a negative code. That is why this row overrides
             // no_handle.
             return yd_cloud_upload_picture_from_memory(h, "BM", 2);
         }, 0, 0},
        {"delete", [](yd_cloud_handle h, const float *, const yd_cloud_callback_param *, const void *) {
             return yd_cloud_delete_picture(h, 1);
         }, -17},
        {"draw picture", [](yd_cloud_handle h, const float *f, const yd_cloud_callback_param *, const void *) {
             return yd_cloud_draw_picture(h, 1, f, 1.0f);
         }, -17},
    };
    // Each export is tried on all three pointers, and the message names the row and the case, as
    // the shared line number would not tell them apart.
    for (const row &r : rows) {
        EXPECT_EQ(r.call(nullptr, f4, &rec, &record), r.no_handle) << r.what << ": null handle";
        EXPECT_EQ(r.call(no_handle, f4, &rec, &record), r.no_handle) << r.what << ": no handle of ours";
        EXPECT_EQ(r.call(sync, f4, &rec, &record), r.base_default) << r.what << ": stream base";
    }
    // These two return a plain yes or no, so they have no error code for the table: a bad handle
    // and a stream without a window both read as not zoomed.
    for (yd_cloud_handle h : {yd_cloud_handle(nullptr), no_handle, sync}) {
        EXPECT_FALSE(yd_cloud_window_in_zoom_status(h));
        EXPECT_FALSE(yd_cloud_window_in_zoom_status_v1(h, &record));
    }
    char info[64];
    // A pointer that is no handle gives -16 here, unlike the -1 of most exports in the table.
    EXPECT_EQ(yd_cloud_get_net_stream_info(nullptr, info, sizeof info), -16);
    EXPECT_EQ(yd_cloud_get_net_stream_info(no_handle, info, sizeof info), -16);
}

TEST_F(StreamViewExports, AsyncCaptureSavesWhatTheStreamShowsOnAThreadOfItsOwn)
{
    ASSERT_TRUE(start_local());
    // A directory that occupies the name of a later row: the name itself is valid, yet no file can
    // be written there. The row with "missing/" fails for another reason, as its parent directory
    // does not exist.
    std::filesystem::create_directory(dir.path("d.png"));
    // Zero for width and height asks for no particular size. An empty kind means there is no file
    // to examine, and a saved_w of 0 leaves the size unchecked.
    struct row {
        const char *name;
        int width, height;
        const char *result;
        const char *kind;
        int saved_w, saved_h;
    };
    // The asked size takes effect when both sides are given and smaller than the picture: 88 by 72
    // is saved as such, while 88 by 0, 176 by 72 and 352 by 288 all give the full 176 by 144. The
    // extension is matched by case, so "PNG" ends up as JPEG, as does a name without a dot.
    const row rows[] = {
        {"own.png", 0, 0, "save picture success", "png", k_export_w, k_export_h},
        {"small.png", 88, 72, "save picture success", "png", 88, 72},
        {"only_width.png", 88, 0, "save picture success", "png", k_export_w, k_export_h},
        {"as_wide.png", k_export_w, 72, "save picture success", "png", k_export_w, k_export_h},
        {"larger.bmp", 352, 288, "save picture success", "bmp", k_export_w, k_export_h},
        {"capital.PNG", 0, 0, "save picture success", "jpeg", 0, 0},
        {"no_dot", 0, 0, "save picture success", "jpeg", 0, 0},
        {"missing/shot.png", 0, 0, "save picture failed", "", 0, 0},
        {"d.png", 0, 0, "save picture failed", "", 0, 0},
    };
    for (const row &r : rows) {
        // New for each row, so a count of 1 belongs to this capture. The worker holds a pointer to
        // it through the block.
        capture_reports reports;
        const std::string path = dir.path(r.name);
        const std::string json = "{\"picture name\": \"" + path + "\", \"picture name width\": " +
                                 std::to_string(r.width) + ", \"picture name height\": " + std::to_string(r.height) + "}";
        const yd_cloud_callback_param block{json.c_str(), reinterpret_cast<void *>(&capture_reports::callback),
                                            &reports};
        void *worker = yd_cloud_start_async_capture_picture(play, &block);
        ASSERT_NE(worker, nullptr) << r.name;
        ASSERT_TRUE(cloud_test::eventually([&] { return reports.count() == 1; })) << r.name;
        // A worker has to be stopped even after it has reported, because the stop is what gives it
        // back.
        EXPECT_EQ(yd_cloud_stop_async_capture_picture(worker), 0);
        EXPECT_EQ(result_of(reports.results[0]), r.result) << r.name << ": " << reports.results[0];
        EXPECT_NE(reports.threads[0], std::this_thread::get_id()) << r.name;
        // Checks the raw text and not the parsed value: a line break and a tab before the key,
        // which an application that compares the text would notice.
        EXPECT_NE(reports.results[0].find("\n\t\"result\""), std::string::npos) << "the default writer's layout";
        if (*r.kind) {
            const image_head h = head_of(path);
            EXPECT_EQ(h.kind, r.kind) << r.name;
            if (r.saved_w) {
                EXPECT_EQ(h.width, r.saved_w) << r.name;
                EXPECT_EQ(h.height, r.saved_h) << r.name;
            }
        }
    }

    // Stopped at once: reported before the stop returned, or never.
    for (int i = 0; i < 20; ++i) {
        capture_reports reports;
        const std::string json = "{\"picture name\": \"" + dir.path("quick.jpg") + "\"}";
        const yd_cloud_callback_param block{json.c_str(), reinterpret_cast<void *>(&capture_reports::callback),
                                            &reports};
        void *worker = yd_cloud_start_async_capture_picture(play, &block);
        ASSERT_NE(worker, nullptr);
        EXPECT_EQ(yd_cloud_stop_async_capture_picture(worker), 0);
        // Zero and one are both right at this point. What must hold is that the number no longer
        // changes once stop has returned, since reports goes out of scope at the end of the round
        // and a late callback would write into it.
        const size_t at_stop = reports.count();
        EXPECT_LE(at_stop, 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(reports.count(), at_stop);
    }
}

TEST_F(StreamViewExports, AsyncCaptureWithoutAPictureOrWithoutArguments)
{
    static int status_user;
    yd_cloud_start_param sp{"{}", {&status_user}};
    sync = yd_cloud_start_sync_playback(&sp);
    ASSERT_NE(sync, nullptr);
    capture_reports reports;
    const std::string json = "{\"picture name\": \"" + dir.path("none.png") + "\"}";
    const yd_cloud_callback_param block{json.c_str(), reinterpret_cast<void *>(&capture_reports::callback), &reports};
    // A stream with no picture still yields a worker. The failure arrives through the callback as
    // "no picture", not as a null return.
    void *worker = yd_cloud_start_async_capture_picture(sync, &block);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(cloud_test::eventually([&] { return reports.count() == 1; }));
    EXPECT_EQ(result_of(reports.results[0]), "no picture");
    EXPECT_EQ(yd_cloud_stop_async_capture_picture(worker), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path("none.png")));
    // Stopped again, or handed something that never was a worker: nothing
    // is freed (a second free would take memory back twice).
    EXPECT_EQ(yd_cloud_stop_async_capture_picture(worker), 0);
    // Aligned and large enough to look like a real object, and filled with a pattern so that a
    // change to its first byte would show.
    alignas(16) unsigned char not_a_worker[256];
    std::memset(not_a_worker, 0x5a, sizeof not_a_worker);
    EXPECT_EQ(yd_cloud_stop_async_capture_picture(not_a_worker), 0);
    EXPECT_EQ(not_a_worker[0], 0x5a);

    int foreign = 0;
    const yd_cloud_callback_param no_json{nullptr, reinterpret_cast<void *>(&capture_reports::callback), &reports};
    const yd_cloud_callback_param broken{"{\"picture name\": ", reinterpret_cast<void *>(&capture_reports::callback),
                                         &reports};
    // Bad arguments are refused at the start with a null worker: no handle, no block, no JSON,
    // broken JSON and a foreign pointer. The refusals never reach the callback, which the count of
    // 1 at the end confirms.
    EXPECT_EQ(yd_cloud_start_async_capture_picture(nullptr, &block), nullptr);
    EXPECT_EQ(yd_cloud_start_async_capture_picture(sync, nullptr), nullptr);
    EXPECT_EQ(yd_cloud_start_async_capture_picture(sync, &no_json), nullptr);
    EXPECT_EQ(yd_cloud_start_async_capture_picture(sync, &broken), nullptr);
    EXPECT_EQ(yd_cloud_start_async_capture_picture(reinterpret_cast<yd_cloud_handle>(&foreign), &block), nullptr);
    EXPECT_EQ(yd_cloud_stop_async_capture_picture(nullptr), 0);
    EXPECT_EQ(reports.count(), 1u);
}

namespace {

// What the file-information callback was handed.
struct info_reports {
    // Plain members without a lock: the tests read them as soon as yd_cloud_get_file_info returns,
    // so they depend on the callback having run by then.
    int calls = 0;
    std::string info;
    std::vector<uint8_t> cover;
    bool reserved_zero = true;

    static void callback(const yd_cloud_file_info *r, void *user)
    {
        auto *self = static_cast<info_reports *>(user);
        ++self->calls;
        self->info = r->info ? r->info : "";
        // The text and the cover are copied, so nothing here depends on the library's buffers
        // after the callback. For a null cover the range is empty whatever cover_size says.
        self->cover.assign(static_cast<const uint8_t *>(r->cover),
                           static_cast<const uint8_t *>(r->cover) + (r->cover ? r->cover_size : 0));
        for (uint8_t b : r->reserved)
            self->reserved_zero = self->reserved_zero && b == 0;
    }
};

int32_t file_info(const std::string &json, info_reports &reports)
{
    const yd_cloud_callback_param block{json.c_str(), reinterpret_cast<void *>(&info_reports::callback), &reports};
    return yd_cloud_get_file_info(&block);
}

} // namespace

TEST_F(StreamViewExports, FileInfoGivesTheTimeRangeAndACoverInTheAskedFormat)
{
    const std::string file = write_local_file(dir);
    ASSERT_FALSE(file.empty());
    char times[512];
    // Serves as the reference: the information export has to report this text exactly.
    ASSERT_EQ(yd_cloud_get_file_time(file.c_str(), times, sizeof times), 0);

    struct row {
        const char *cover_keys;
        const char *kind; // "" for no cover
    };
    // The keys are pasted in behind the file name, hence the leading comma. A cover has to be
    // asked for: a type alone, with the switch set to false, gives none. A missing type and the
    // capital "PNG" both lead to JPEG.
    const row rows[] = {
        {"", ""},
        {", \"enable video cover\": false, \"video cover type\": \"bmp\"", ""},
        {", \"enable video cover\": true, \"video cover type\": \"bmp\"", "bmp"},
        {", \"enable video cover\": true, \"video cover type\": \"png\"", "png"},
        {", \"enable video cover\": true, \"video cover type\": \"PNG\"", "jpeg"},
        {", \"enable video cover\": true", "jpeg"},
    };
    for (const row &r : rows) {
        info_reports reports;
        const std::string json = "{\"file name\": \"" + file + "\"" + r.cover_keys + "}";
        ASSERT_EQ(file_info(json, reports), 0) << json;
        ASSERT_EQ(reports.calls, 1) << json;
        EXPECT_EQ(reports.info, times) << "the same text as the file-time export";
        EXPECT_TRUE(reports.reserved_zero);
        if (!*r.kind) {
            EXPECT_TRUE(reports.cover.empty()) << json;
            continue;
        }
        // Written to disk because head_of works on a path. The name is the same for each row, and
        // opening with "wb" empties the file of the row before.
        const std::string cover = dir.path("cover.img");
        FILE *out = std::fopen(cover.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(reports.cover.data(), 1, reports.cover.size(), out);
        std::fclose(out);
        const image_head h = head_of(cover);
        EXPECT_EQ(h.kind, r.kind) << json;
        if (h.kind != "jpeg") {
            EXPECT_EQ(h.width, k_export_w) << json;
            EXPECT_EQ(h.height, k_export_h) << json;
        }
    }
}

TEST_F(StreamViewExports, FileInfoWithoutACoverToDecodeOrWithoutAFile)
{
    // Key frames that hold no picture: the times come without a cover.
    const std::string junk = dir.path("junk.ydf");
    {
        yd_cloud::recorder w;
        ASSERT_EQ(w.open(junk.c_str(), nullptr, 0, false), 0);
        for (int i = 0; i < 4; ++i) {
            // Marked as key frames but filled with one repeated byte, so the recorder accepts them
            // and there is nothing to decode.
            const std::vector<uint8_t> bytes = record_test::video_frame(
                1, true, k_export_base + uint64_t(i) * 40000, std::vector<uint8_t>(64, 0x33), k_export_w, k_export_h);
            yd_cloud::yd_frame f;
            f.init_size(bytes.size());
            std::memcpy(f.data(), bytes.data(), bytes.size());
            f.size = bytes.size();
            ASSERT_EQ(w.write_frame(f), 0);
        }
        w.close();
    }
    info_reports reports;
    // The missing cover is no error: the call returns 0 and reports the times as usual.
    EXPECT_EQ(file_info("{\"file name\": \"" + junk + "\", \"enable video cover\": true}", reports), 0);
    EXPECT_EQ(reports.calls, 1);
    EXPECT_TRUE(reports.cover.empty());
    // Adding 500 before the division rounds microseconds to the nearest millisecond, here
    // 1700000000000. The blanks around the colon are part of the text being searched for.
    EXPECT_NE(reports.info.find("\"begin time millisecond\" : " + std::to_string((k_export_base + 500) / 1000)),
              std::string::npos)
        << reports.info;

    info_reports none;
    EXPECT_LT(file_info("{\"file name\": \"" + dir.path("missing.ydf") + "\"}", none), 0);
    EXPECT_EQ(file_info("{\"file name\": ", none), -3);
    const std::string plain = dir.path("plain.ydf");
    FILE *out = std::fopen(plain.c_str(), "wb");
    std::fputs("not a record file at all", out);
    std::fclose(out);
    // The name has the recordings' extension, so it is the content that gets this file refused.
    EXPECT_LT(file_info("{\"file name\": \"" + plain + "\"}", none), 0);
    EXPECT_EQ(none.calls, 0) << "no callback for a file that gives no times";
    // Without a callback there is nowhere to deliver the result, and the call returns -8.
    const yd_cloud_callback_param no_callback{"{}", nullptr, nullptr};
    EXPECT_EQ(yd_cloud_get_file_info(&no_callback), -8);
}

// The two file exports read our own recordings only. An MP4 the library
// wrote opens for playback, but its time range there is its length from 0:
// reported as a recording's times it would read 1970-01-01 00:00:00 to
// 00:00:03. A recording keeps its times whatever its name says.
TEST_F(StreamViewExports, FileTimesComeFromPrivateRecordFilesOnly)
{
    const std::string recording = write_local_file(dir);
    const std::string mp4 = write_local_file(dir, "clip.mp4");
    ASSERT_FALSE(recording.empty());
    ASSERT_FALSE(mp4.empty());
    {
        // Checks the fixture first: if the clip were not a real MP4, the refusals below would
        // prove nothing.
        yd_cloud::recorder r;
        ASSERT_EQ(r.open(mp4.c_str(), nullptr, 0, true), 0);
        ASSERT_TRUE(r.is_mp4()) << "the fixture is a real MP4";
        // Starts at 1 so that the 0 expected afterwards must have been written by time_range.
        uint64_t b = 1, e = 0;
        ASSERT_EQ(r.file()->time_range(b, e), 0);
        EXPECT_EQ(b, 0u) << "the range an MP4 gives in read mode";
    }
    // A recording under an MP4 name, which tells a decision by content from one by extension.
    const std::string renamed = dir.path("recording.mp4");
    std::filesystem::copy_file(recording, renamed);

    char expected[512];
    ASSERT_EQ(yd_cloud_get_file_time(recording.c_str(), expected, sizeof expected), 0);
    const std::string begin = "\"begin time millisecond\" : " + std::to_string((k_export_base + 500) / 1000);
    ASSERT_NE(std::string(expected).find(begin), std::string::npos) << expected;

    struct row {
        const char *what;
        std::string path;
        int32_t time_result;
        int32_t info_result;
    };
    // The two exports refuse the clip with different codes: -1 for the file time, the recorder's
    // open error for the information.
    const row rows[] = {
        {"recording", recording, 0, 0},
        {"recording named .mp4", renamed, 0, 0},
        {"MP4 clip", mp4, -1, yd_cloud::recorder::error_open},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        // Filled beforehand to show that a refused call leaves the caller's buffer as it was.
        char buf[512] = "unchanged";
        EXPECT_EQ(yd_cloud_get_file_time(r.path.c_str(), buf, sizeof buf), r.time_result);
        EXPECT_STREQ(buf, r.time_result == 0 ? expected : "unchanged");

        info_reports reports;
        EXPECT_EQ(file_info("{\"file name\": \"" + r.path + "\", \"enable video cover\": true}", reports),
                  r.info_result);
        EXPECT_EQ(reports.calls, r.info_result == 0 ? 1 : 0);
        if (r.info_result == 0) {
            EXPECT_EQ(reports.info, expected);
            EXPECT_FALSE(reports.cover.empty());
        }
        EXPECT_EQ(reports.info.find("1970-"), std::string::npos) << reports.info;
    }
}

// An application that shuts the library down before it stops a playback
// still gets its stop back: the stream's loop has ended, and the stop runs
// on the application's thread.
TEST_F(StreamViewExports, StoppingAPlaybackAfterTheLibraryWasShutDownReturns)
{
    ASSERT_TRUE(start_local());
    yd_cloud_client_uninit(nullptr);
    // Shared between the test and the thread, so the promise lives until the last of them lets go,
    // even if the test ends while the stop is still running.
    auto done = std::make_shared<std::promise<int32_t>>();
    std::future<int32_t> returned = done->get_future();
    // Detached, and given the handle by value, so that a stop that hangs becomes a failure after
    // five seconds instead of blocking the test in a join.
    std::thread([h = play, done] { done->set_value(yd_cloud_stop_playback(h)); }).detach();
    ASSERT_EQ(returned.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "stop hangs";
    EXPECT_EQ(returned.get(), 0);
    // The playback is gone, so TearDown must not stop it again.
    play = nullptr;
    // The library starts again for the fixture's own end.
    const std::string init = "{\"cache_directory\": \"" + dir.dir + "\"}";
    const yd_cloud_init_param p{init.c_str()};
    ASSERT_EQ(yd_cloud_client_init(&p), 0);
}
