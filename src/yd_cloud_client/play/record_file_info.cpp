/*
 * Serves a JSON request for a record file's times and optional cover, reading the file through the
 * private format whatever its extension. The time text is made first; then up to two video frames
 * are read and decoded. A decoded picture is saved through deliver_cover(), which passes image and
 * text together to the application. If no cover is wanted or decoding fails, the application's
 * callback gets the text alone.
 */
#include "record_file_info.h"

#include <cstring>

#include "decoder_base.h"
#include "json_util.h"
#include "recorder.h"
#include "stream_play.h"
#include "yd_cloud_client.h"

namespace yd_cloud {

namespace {

// The frames a cover can come from.
bool cover_candidate(const yd_frame &f)
{
    // A frame shorter than the header has no type byte to look at.
    if (f.type != frame_event_kind::media || f.empty() || f.size < yd_frame_header::size)
        return false;
    const uint8_t t = f.data()[yd_frame_header::off_frame_type];
    return t == 'I' || t == 'P' || t == 'V';
}

// Lives on the stack of record_file_info() for the duration of save(), as does the string that
// info points into.
struct cover_delivery {
    yd_cloud_file_info_callback callback;
    void *user;
    const char *info;
};

void deliver_cover(picture_callback_record *record, void *user)
{
    auto *d = static_cast<cover_delivery *>(user);
    yd_cloud_file_info out;
    // Fields not assigned below reach the application as zero.
    std::memset(&out, 0, sizeof out);
    out.info = d->info;
    out.cover = record->bytes;
    out.cover_size = record->count;
    d->callback(&out, d->user);
}

} // namespace

int32_t record_file_info(const char *json, void *callback, void *user)
{
    Json::Value root;
    if (!parse_json(json, &root))
        return -3;
    const auto cb = reinterpret_cast<yd_cloud_file_info_callback>(callback);
    recorder file;
    const std::string name = json_text(ydjson::at(root, "file name"));
    const int32_t opened = file.open_private_for_reading(name.c_str());
    if (opened != 0)
        return opened;
    Json::Value times(Json::objectValue);
    // An early return here needs no explicit close, since the recorder's destructor closes the
    // file.
    const int32_t timed = record_file_time_info(file, times);
    if (timed != 0)
        return timed;
    const std::string info = write_json(times);

    if (ydjson::flag_or(ydjson::at(root, "enable video cover"), false)) {
        // The first two video frames: the first is decoded, and a 'V' frame
        // behind it (which completes it) is decoded after it.
        yd_frame a, b;
        // Skips audio and other frames until two candidates are held or the file ends. A file with
        // a single video frame leaves b empty.
        for (;;) {
            yd_frame f = file.read_frame();
            if (f.type == frame_event_kind::end_of_data)
                break;
            if (!cover_candidate(f))
                continue;
            if (a.empty()) {
                a = std::move(f);
            } else {
                b = std::move(f);
                break;
            }
        }
        // The slot is shared by both decodes so that the 'V' frame finds the first one as its
        // reference.
        decode_slot slot;
        yd_picture picture;
        bool decoded = !a.empty() && slot.decode(a, picture) == 0 && !picture.empty();
        if (decoded && !b.empty() && b.data()[yd_frame_header::off_frame_type] == 'V') {
            yd_picture fresh;
            // A separate picture receives the second result. If that decode fails, no cover is
            // delivered at all, not even the incomplete first one.
            decoded = slot.decode(b, fresh) == 0 && !fresh.empty();
            if (decoded)
                picture = std::move(fresh);
        }
        if (decoded) {
            const std::string type = json_text(ydjson::at(root, "video cover type"));
            cover_delivery delivery{cb, user, info.c_str()};
            picture_target target;
            target.mode = picture_target::mode_callback;
            target.callback = &deliver_cover;
            target.user = &delivery;
            // An unknown or absent type selects JPEG.
            target.format = type == "bmp" ? picture_target::format_bmp
                            : type == "png" ? picture_target::format_png
                                            : picture_target::format_jpeg;
            // Once a picture was decoded, the saver's code is the result, and the text-only
            // callback below is skipped even if saving fails.
            const int32_t saved = picture.save(target, 0, 0);
            file.close();
            return saved;
        }
    }
    yd_cloud_file_info out;
    std::memset(&out, 0, sizeof out);
    out.info = info.c_str();
    cb(&out, user);
    file.close();
    return 0;
}

} // namespace yd_cloud
