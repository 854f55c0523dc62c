// The asynchronous capture worker: it copies the picture a stream shows and
// saves it on a thread of its own in the format the file name asks for, at
// a smaller size when one is asked for, and reports once, never after its
// stop has returned.
#include "async_picture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

#include "record_test_util.h"

using namespace yd_cloud;

namespace {

// A picture whose planes carry a pattern: luma by position, chroma by row.
yd_picture patterned_picture(int32_t w, int32_t h)
{
    picture_buffer *b = picture_buffer::make(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b->y[y * b->y_stride + x] = uint8_t((x * 3 + y * 5) & 0xFF);
    for (int32_t y = 0; y < b->chroma_height(); ++y)
        for (int32_t x = 0; x < (w + 1) / 2; ++x) {
            b->u[y * b->uv_stride + x] = uint8_t(64 + y);
            b->v[y * b->uv_stride + x] = uint8_t(192 - x);
        }
    yd_picture p = yd_picture::adopt(b, yd_picture::kind_decoded);
    p.absolute_time = 1800000000000000ull;
    p.frame_type = 'I';
    return p;
}

// The results a worker reported, and a wait for them.
struct reports {
    static void on_result(const char *json, void *user)
    {
        auto *me = static_cast<reports *>(user);
        Json::Value v;
        Json::Reader().parse(json, v);
        std::lock_guard<std::mutex> lock(me->m);
        if (me->stopped)
            ++me->after_stop;
        me->results.push_back(v["result"].asString());
        me->cv.notify_all();
    }
    std::string wait_one()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return !results.empty(); });
        return results.empty() ? std::string("(none)") : results.front();
    }
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> results;
    bool stopped = false;
    int after_stop = 0;
};

std::string capture_json(const std::string &name, int w, int h)
{
    Json::Value v;
    v["picture name"] = name;
    v["picture name width"] = w;
    v["picture name height"] = h;
    return Json::writeString(Json::StreamWriterBuilder(), v);
}

} // namespace

TEST(AsyncCapture, SavesInTheFormatOfTheNameAtTheSizeAsked)
{
    record_test::temp_dir dir;
    auto source = std::make_shared<yd_picture>(patterned_picture(64, 48));
    struct row {
        const char *name;
        int width, height; // asked for
        const char *format;
        int out_w, out_h;
    } rows[] = {
        {"own.png", 0, 0, "png", 64, 48},
        {"half.png", 32, 24, "png", 32, 24},
        {"half.bmp", 32, 24, "bmp", 32, 24},
        {"capitals.PNG", 0, 0, "jpeg", 64, 48},    // only the exact extension names a format
        {"no_extension", 0, 0, "jpeg", 64, 48},   // no dot: JPEG
        {"other.gif", 0, 0, "jpeg", 64, 48},      // any other extension: JPEG
        {"wider.png", 64, 24, "png", 64, 48},     // a width not below the picture's: its own size
        {"taller.png", 32, 96, "png", 64, 48},    // a height not below it: its own size
        {"one_side.png", 32, 0, "png", 64, 48},   // one size alone: its own size
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = dir.path(r.name);
        reports got;
        async_picture *w = async_picture::start(capture_json(path, r.width, r.height).c_str(),
                                                reinterpret_cast<void *>(&reports::on_result), &got, source);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(got.wait_one(), "save picture success");
        async_picture::stop(w);
        QImageReader reader(QString::fromStdString(path));
        EXPECT_EQ(reader.format().toStdString(), r.format);
        const QImage image = reader.read();
        EXPECT_EQ(image.width(), r.out_w);
        EXPECT_EQ(image.height(), r.out_h);
        EXPECT_EQ(got.results.size(), 1u) << "one report per capture";
    }
}

TEST(AsyncCapture, ReportsWhatWentWrong)
{
    record_test::temp_dir dir;
    struct row {
        const char *what;
        std::shared_ptr<yd_picture> source;
        std::string name;
        const char *result;
    } rows[] = {
        {"no stream picture", nullptr, dir.path("a.png"), "no picture"},
        {"a stream showing nothing", std::make_shared<yd_picture>(), dir.path("b.png"), "no picture"},
        {"a folder that does not exist", std::make_shared<yd_picture>(patterned_picture(16, 16)),
         dir.path("missing/c.png"), "save picture failed"},
        {"no file name", std::make_shared<yd_picture>(patterned_picture(16, 16)), "", "save picture failed"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        reports got;
        async_picture *w = async_picture::start(capture_json(r.name, 0, 0).c_str(),
                                                reinterpret_cast<void *>(&reports::on_result), &got, r.source);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(got.wait_one(), r.result);
        async_picture::stop(w);
    }
    // A request that does not parse makes no worker; no callback is no
    // fault either, the capture is just not told.
    EXPECT_EQ(async_picture::start("{not json", nullptr, nullptr, nullptr), nullptr);
    async_picture *quiet = async_picture::start(capture_json(dir.path("quiet.png"), 0, 0).c_str(), nullptr, nullptr,
                                                std::make_shared<yd_picture>(patterned_picture(16, 16)));
    ASSERT_NE(quiet, nullptr);
    async_picture::stop(quiet);
    // A worker stopped twice, or a pointer that never was one, is left
    // alone: the second stop must not free it again.
    async_picture::stop(quiet);
    static char not_a_worker[64] = {7};
    async_picture::stop(reinterpret_cast<async_picture *>(not_a_worker));
    EXPECT_EQ(not_a_worker[0], 7);
    async_picture::stop(nullptr);
}

TEST(AsyncCapture, AStopRightAfterTheStartReportsOnceOrNever)
{
    record_test::temp_dir dir;
    auto source = std::make_shared<yd_picture>(patterned_picture(320, 240));
    for (int i = 0; i < 40; ++i) {
        reports got;
        async_picture *w = async_picture::start(capture_json(dir.path("race.jpg"), 0, 0).c_str(),
                                                reinterpret_cast<void *>(&reports::on_result), &got, source);
        ASSERT_NE(w, nullptr);
        async_picture::stop(w);
        {
            std::lock_guard<std::mutex> lock(got.m);
            got.stopped = true;
            EXPECT_LE(got.results.size(), 1u);
        }
        // Nothing comes once the stop has returned.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard<std::mutex> lock(got.m);
        EXPECT_EQ(got.after_stop, 0);
    }
}

TEST(AsyncCapture, TheCopyOwnsItsPixelsEvenOfAViewIntoALargerPicture)
{
    const yd_picture whole = patterned_picture(40, 30);
    // A view shares the larger picture's rows: its strides are the parent's.
    yd_picture view = yd_picture::adopt(picture_buffer::make_view(*whole.buffer(), 8, 6, 20, 14), yd_picture::kind_decoded);
    ASSERT_FALSE(view.empty());
    view.absolute_time = 1234;
    view.frame_type = 'P';
    const yd_picture copy = copy_picture(view);
    ASSERT_FALSE(copy.empty());
    const picture_buffer *a = view.buffer(), *b = copy.buffer();
    EXPECT_NE(a->y, b->y);
    EXPECT_EQ(b->width, 20);
    EXPECT_EQ(b->height, 14);
    for (int32_t y = 0; y < 14; ++y)
        EXPECT_EQ(std::memcmp(a->y + y * a->y_stride, b->y + y * b->y_stride, 20), 0) << "luma row " << y;
    for (int32_t y = 0; y < 7; ++y) {
        EXPECT_EQ(std::memcmp(a->u + y * a->uv_stride, b->u + y * b->uv_stride, 10), 0) << "u row " << y;
        EXPECT_EQ(std::memcmp(a->v + y * a->uv_stride, b->v + y * b->uv_stride, 10), 0) << "v row " << y;
    }
    EXPECT_EQ(copy.absolute_time, 1234u);
    EXPECT_EQ(copy.frame_type, 'P');
    EXPECT_TRUE(copy_picture(yd_picture()).empty());
}
