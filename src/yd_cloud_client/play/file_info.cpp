/*
 * Reads a record file's time range, delivers it as JSON text through the caller's callback, and
 * adds a cover picture when one is wanted and can be decoded. get_file_info() checks the request,
 * opens the file and reads the times; cover_picture() then reads the first video frames from the
 * same recorder. With a cover, the callback is reached through picture saving and on_cover();
 * otherwise it is called directly with the text alone.
 */
#include "file_info.h"

#include <cstring>
#include <string>

#include <json/json.h>

#include "decoder_base.h"
#include "json_util.h"
#include "log.h"
#include "recorder.h"
#include "yd_frame_header.h"
#include "yd_picture.h"
#include "ydjson.h"

namespace yd_cloud {

namespace {

constexpr int32_t k_err_bad_json = -3;
constexpr int32_t k_err_bad_param = -8;
constexpr int32_t k_err_no_time_range = -21;

// The frames a cover can be made of.
bool video_frame(const yd_frame &f)
{
    // The size test must come before the type byte is read, since that byte lies inside the
    // header.
    if (f.type != frame_event_kind::media || f.empty() || f.size < yd_frame_header::size)
        return false;
    const uint8_t t = f.data()[yd_frame_header::off_frame_type];
    return t == 'I' || t == 'P' || t == 'V';
}

// Any other text, an empty one included, selects JPEG.
int32_t format_of(const std::string &type)
{
    if (type == "bmp")
        return picture_target::format_bmp;
    if (type == "png")
        return picture_target::format_png;
    return picture_target::format_jpeg;
}

// Carries the caller's callback through the picture saver's single user pointer. It points to the
// info string without owning it, so both must outlive save().
struct cover_call {
    yd_cloud_file_info_callback callback;
    void *user;
    const std::string *info;
};

void on_cover(picture_callback_record *record, void *user)
{
    const auto *call = static_cast<const cover_call *>(user);
    // Zeroing leaves no field undefined. The text and cover bytes are passed by pointer, not
    // copied here.
    yd_cloud_file_info out{};
    out.info = call->info->c_str();
    out.cover = record->bytes;
    out.cover_size = record->count;
    call->callback(&out, call->user);
}

// The picture the first video frames show: the first, or the second when
// it is a key frame that refers back to the first; empty when they do not
// decode.
yd_picture cover_picture(recorder &file)
{
    // For frames 'I', 'P' the cover is the 'I' frame alone; for 'I', 'V' both are decoded and the
    // second picture is taken. Audio in between is skipped.
    yd_frame a, b;
    for (;;) {
        yd_frame f = file.read_frame();
        if (f.type != frame_event_kind::media)
            break;
        if (!video_frame(f))
            continue;
        if (a.empty()) {
            a = std::move(f);
            continue;
        }
        b = std::move(f);
        break; // the first two are all a cover needs
    }
    yd_picture picture;
    if (a.empty())
        return picture;
    // One slot serves both frames, because the 'V' frame needs the decoder state the first one
    // leaves. If it fails, the result is empty rather than the first picture.
    decode_slot slot(software_only);
    if (slot.decode(a, picture) != decode_result::picture)
        return yd_picture();
    if (!b.empty() && b.data()[yd_frame_header::off_frame_type] == 'V') {
        yd_picture later;
        if (slot.decode(b, later) != decode_result::picture)
            return yd_picture();
        picture = std::move(later);
    }
    return picture;
}

} // namespace

int32_t get_file_info(const yd_cloud_callback_param *block)
{
    if (!block || !block->json || !block->callback)
        return k_err_bad_param;
    Json::Value root;
    if (!parse_json(block->json, &root) || !root.isObject())
        return k_err_bad_json;
    const std::string path = ydjson::text_or(ydjson::at(root, "file name"));
    // Only a JSON true asks for a cover; the number 1 or the text "true" does not.
    const bool want_cover = ydjson::at(root, "enable video cover").isBool() && root["enable video cover"].asBool();
    const std::string cover_type = ydjson::text_or(ydjson::at(root, "video cover type"));
    const auto callback = reinterpret_cast<yd_cloud_file_info_callback>(block->callback);

    recorder file;
    const int32_t opened = file.open(path.c_str(), nullptr, 0, true);
    if (opened != 0)
        return opened;
    uint64_t begin = 0, end = 0;
    // A file without a key frame has no times (both 0).
    if (!file.file() || file.file()->time_range(begin, end) != 0 || (begin == 0 && end == 0)) {
        file.close();
        return k_err_no_time_range;
    }
    Json::Value times;
    times["begin time"] = usec_to_time_string(int64_t(begin));
    times["end time"] = usec_to_time_string(int64_t(end));
    // Microseconds are rounded to the nearest millisecond: 1499 gives 1 and 1500 gives 2.
    times["begin time millisecond"] = Json::Int64((begin + 500) / 1000);
    times["end time millisecond"] = Json::Int64((end + 500) / 1000);
    const std::string info = Json::writeString(Json::StreamWriterBuilder(), times);

    if (want_cover) {
        const yd_picture cover = cover_picture(file);
        if (!cover.empty()) {
            cover_call call{callback, block->user, &info};
            picture_target target;
            target.mode = picture_target::mode_callback;
            target.callback = &on_cover;
            target.user = &call;
            target.format = format_of(cover_type);
            // The saver's code is returned as it is, and the direct callback below is not used
            // after it, even when saving fails. An empty cover does continue there.
            const int32_t saved = cover.save(target, 0, 0);
            file.close();
            return saved;
        }
    }
    yd_cloud_file_info out{};
    out.info = info.c_str();
    callback(&out, block->user);
    file.close();
    return 0;
}

} // namespace yd_cloud
