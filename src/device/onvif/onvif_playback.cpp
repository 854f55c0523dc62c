// Recordings of an ONVIF device. The library offers one call for them: it
// replays a channel's recording over a time range (finding the recording of
// the channel's video source and asking the device for its replay address
// by itself) and hands the frames over like a live stream's. On that call
// the adapter builds the record search, the remote playback and the
// download that the playback pages use for every device.
//
// A search finds, on a channel, one record: the asked range when the device
// has a recording of that channel to replay, cut to the first and last
// moments of that recording when the device tells them.
//
// The pages give and show the operator's own time, the computer's local wall
// clock; ONVIF's times are UTC. wire_time turns the first into the second
// for every request, operator_seconds the device's times back.

#include "date_text.h"
#include "media_frame.h"
#include "onvif_player.h"
#include "onvif_ts_writer.h"
#include "playback.h"
#include "player_ops.h"
#include "vendor_record_index.h"
#include "ydjson.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

namespace ydo {

namespace {

// The library's state codes of a replay: its stream parameters arrived; its
// link ended before the range did (the device refused the login, or the link
// was lost). After an end the library does not replay again by itself.
constexpr int kReplayStreamParams = 324;
constexpr int kReplayRefused = 300;
constexpr int kReplayLinkLost = 305;
constexpr int64_t kMicro = 1000000;

// A time range of the operator's clock (the computer's local wall clock), in
// seconds since 1970 of its fields read as UTC: the clock of the texts of
// the requests and of the times shown.
struct replay_range {
    int64_t begin = 0;
    int64_t end = 0;
    int32_t channel = 0; // whose recording
};

// "YYYY-MM-DD hh:mm:ss" (fields without leading zeros too; what follows the
// seconds is ignored, as the maker's devices read it) naming a real moment
// from 1970 on; false otherwise. Fields are checked as read, before any
// narrowing, and the day must exist in its month.
bool read_time(const std::string &text, int64_t &out)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6 ||
        year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    const std::time_t at = timegm(&t);
    std::tm back{};
    gmtime_r(&at, &back);
    if (back.tm_mday != day || back.tm_mon != month - 1)
        return false; // the 30th of February and the like
    out = int64_t(at);
    return true;
}

std::string time_text(int64_t seconds)
{
    return ydw::played_time_text(uint64_t(seconds) * kMicro);
}

// The moment the operator's wall clock reads `seconds` (as replay_range),
// in UTC as the device reads it: the library writes these fields on the
// wire as they are, marked as UTC. A time that a summer-time change skips
// is read past the skip, one it repeats as one of its two moments (the
// date helpers' one rule).
onvif_record_time wire_time(int64_t seconds)
{
    const DeviceClockFields t =
        deviceClockFields(deviceClockAsLocal(deviceClockFromSeconds(qint64(seconds))).toSecsSinceEpoch());
    onvif_record_time r{};
    r.year = uint16_t(t.year);
    r.month = uint8_t(t.month);
    r.day = uint8_t(t.day);
    r.hour = uint8_t(t.hour);
    r.minute = uint8_t(t.minute);
    r.second = uint8_t(t.second);
    return r;
}

// A moment the device tells (seconds since 1970, UTC) as the operator's wall
// clock reads it, in the seconds of replay_range.
int64_t operator_seconds(int64_t utc)
{
    return int64_t(deviceClockSeconds(localAsDeviceClock(QDateTime::fromSecsSinceEpoch(qint64(utc), Qt::UTC))));
}

// "begin time" and "end time" of a request: both valid, the end after the begin.
bool read_range(const Json::Value &v, replay_range &out)
{
    return read_time(as_text(v["begin time"]), out.begin) && read_time(as_text(v["end time"]), out.end) &&
           out.end > out.begin;
}

// "channel" of a request: an integer from 0 (missing reads as 0).
bool read_channel(const Json::Value &v, int32_t &channel)
{
    channel = 0;
    return ydjson::get_int(v, "channel", channel, -3, "ONVIF recording request", 0, INT32_MAX) == 0;
}

// The range of a request: a found record by "index", or "channel" with
// "begin time" and "end time". False for a record the last search did not
// find or a bad range.
bool request_range(onvif_device &d, const Json::Value &v, bool byRecord, replay_range &out)
{
    if (byRecord) {
        uint32_t index = 0;
        if (ydjson::get_int(v, "index", index, -3, "ONVIF recording request", true))
            return false;
        std::lock_guard<std::mutex> g(d.lock);
        auto it = d.records.find(index);
        if (it == d.records.end())
            return false;
        out = replay_range{it->second.begin, it->second.end, it->second.channel};
        return true;
    }
    return read_channel(v, out.channel) && read_range(v, out);
}

// One replay of the device's recording, from a point of a range to its end.
// Frames inside the range, from the first key picture on, go to `frame` with
// their offset from the range's start. `end` runs once at the range's end:
// at the first picture beyond it (later frames are dropped: a device may go
// on sending), or when the device ends the stream itself after pictures of
// the range (the library's end-of-stream marker, an empty frame). When the
// link ends first, `lost` runs once with the library's code instead, and
// nothing follows. Other state codes go to `state`. The library's callbacks
// stop when stop() returns.
class onvif_replay {
public:
    using frame_fn = std::function<void(const uint8_t *frame, uint32_t size, int64_t offsetUs)>;
    using end_fn = std::function<void()>;
    using state_fn = std::function<void(int code)>;

    onvif_replay(session_handle *h, frame_fn f, end_fn e, state_fn lost, state_fn s)
        : handle(h), on_frame_(std::move(f)), on_end_(std::move(e)), on_lost_(std::move(lost)), on_state_(std::move(s))
    {
    }
    ~onvif_replay() { stop(); }

    bool start(const replay_range &r, int64_t from)
    {
        stop();
        range = r;
        from_us = (from - r.begin) * kMicro;
        last_offset = from_us;
        have_first = false;
        ended = false;
        onvif_playback_param p;
        std::memset(&p, 0, sizeof p);
        p.start = wire_time(from);
        p.end = wire_time(r.end);
        p.on_frame = &onvif_replay::frame;
        p.on_status = &onvif_replay::state;
        p.user_value = this;
        running = true;
        id = YdOnvifPlayChannelRecordByTime(&handle, &p, r.channel);
        running = id != 0;
        return id != 0;
    }

    void stop()
    {
        running = false;
        if (const int old = id.exchange(0))
            YdOnvifStopPlayRecord(&handle, old);
    }

    // The time of the range a frame time of this replay stands for; false
    // before the first picture.
    bool at(uint64_t frameUs, int64_t &seconds) const
    {
        if (!have_first)
            return false;
        const int64_t offset = from_us + (frameUs >= first_us ? int64_t(frameUs - first_us) : 0);
        seconds = range.begin + offset / kMicro;
        return true;
    }
    int64_t length_us() const { return (range.end - range.begin) * kMicro; }
    const replay_range &span() const { return range; }

private:
    static void frame(const void *data, unsigned size, void *user)
    {
        auto *r = static_cast<onvif_replay *>(user);
        if (!r || !r->running || r->ended)
            return;
        if (!data || size == 0) {
            // The device ended the replay. Without a single picture of the
            // range there is nothing to show or keep: that is a failure.
            if (!r->ended.exchange(true)) {
                if (r->have_first)
                    r->on_end_();
                else
                    r->on_lost_(kReplayLinkLost);
            }
            return;
        }
        const auto *bytes = static_cast<const uint8_t *>(data);
        // Sound and other frames carry the offset of the last picture: their
        // own times are not on the pictures' clock.
        int64_t offset = r->last_offset;
        ydplay::FrameHeader h;
        const bool video = ydplay::parseFrame(bytes, size, h) && h.isVideo();
        // The range starts with the first key picture: what comes before it
        // (a device may join a running stream) cannot be shown or stored.
        if (!r->have_first && !(video && h.isKey()))
            return;
        if (video) {
            if (!r->have_first) {
                r->first_us = h.playTime();
                r->have_first = true;
            } else if (h.playTime() + uint64_t(kMicro) < r->prev_us) {
                // Not a picture sent before one it precedes (those step back
                // a few frames): the device's clock itself went back. Until
                // it passes the first picture's time again the pictures
                // stand at the range's start, and a download then ends only
                // when the device ends its stream: say so.
                std::fprintf(stderr, "onvif replay: the device's clock stepped back %llu us\n",
                             static_cast<unsigned long long>(r->prev_us - h.playTime()));
            }
            r->prev_us = h.playTime();
            offset = r->from_us + (h.playTime() >= r->first_us ? int64_t(h.playTime() - r->first_us) : 0);
            if (offset >= r->length_us()) {
                if (!r->ended.exchange(true))
                    r->on_end_();
                return;
            }
            r->last_offset = offset;
        }
        r->on_frame_(bytes, size, offset);
    }
    static void state(int code, void *user)
    {
        auto *r = static_cast<onvif_replay *>(user);
        if (!r || !r->running)
            return;
        if (code == kReplayRefused || code == kReplayLinkLost) {
            // Frames come on another thread: the range's end and the loss
            // race, and only the first of them is told.
            if (!r->ended.exchange(true))
                r->on_lost_(code);
            return;
        }
        r->on_state_(code);
    }

    session_handle *handle;
    frame_fn on_frame_;
    end_fn on_end_;
    state_fn on_lost_;
    state_fn on_state_;
    replay_range range;
    int64_t from_us = 0;
    std::atomic<int64_t> last_offset{0}; // of the last picture handed on
    std::atomic<int> id{0};
    std::atomic<bool> running{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> have_first{false};
    std::atomic<uint64_t> first_us{0};
    uint64_t prev_us = 0; // the last picture's frame time (the frames' thread)
};

// A finished search: registered with its device so that a logout ends it.
class onvif_record_search : public onvif_base_instance {
public:
    explicit onvif_record_search(onvif_device *d) : dev(d) {}
    int stop() override { return 0; }
    onvif_device *device() const override { return dev; }

private:
    onvif_device *dev;
};

// The record a search finds of the range's channel, into `found`: the range
// itself, cut to the channel's recording when the device tells when that
// holds; false when the channel has no recording the device replays, or
// none in the range.
bool recorded_range(session_handle *handle, const replay_range &r, replay_range &found)
{
    int64_t earliest = 0, latest = 0;
    const int known = YdOnvifGetChannelRecording(&handle, r.channel, &earliest, &latest);
    found = r;
    if (known == 2) {
        found.begin = std::max(r.begin, operator_seconds(earliest));
        found.end = std::min(r.end, operator_seconds(latest));
    }
    return known != 0 && found.end > found.begin;
}

class onvif_remote_playback : public onvif_player_session {
public:
    explicit onvif_remote_playback(onvif_device *d)
        : onvif_player_session(d),
          replay(handle, [this](const uint8_t *f, uint32_t n, int64_t) { show(f, n); },
                 [this] { report("file play end"); },
                 [this](int code) { report(ydw::record_play_status_text(code)); },
                 [this](int code) { report(code == kReplayStreamParams ? ydw::record_play_status_text(code) : nullptr); })
    {
    }
    ~onvif_remote_playback() override { stop(); }

    int start(const remote_playback_request &r, const replay_range &range)
    {
        const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK);
        if (!port)
            return -1;
        status = r.status;
        user = r.user;
        frame_cb = r.frame;
        if (r.window)
            YdPlaySetPlayWnd(port, r.window);
        zoom_cb = r.zoom;
        ydw::attach_player_callbacks(port, this, r, &onvif_remote_playback::on_player_message,
                                     &onvif_remote_playback::on_player_text, &onvif_remote_playback::on_zoom);
        YdPlayStartPlay(port);
        player = port;
        // Running goes up before the start: the first frames may come before
        // the call returns.
        running = true;
        if (!replay.start(range, range.begin)) {
            running = false;
            return -1;
        }
        return 0;
    }

    int stop() override
    {
        running = false;
        replay.stop();
        release_player();
        zoom_cb = nullptr;
        return 0;
    }

    // Plays on from {"curDateTime": "YYYY-MM-DD hh:mm:ss"} inside the range:
    // the device replays again from there.
    int seek(const char *json) override
    {
        if (!player)
            return -1;
        Json::Value v;
        if (!parse_object(json, v))
            return -3;
        int64_t at = 0;
        const replay_range &r = replay.span();
        if (!read_time(as_text(v["curDateTime"]), at) || at < r.begin || at >= r.end)
            return -1;
        replay.stop();
        YdPlayClearFrameBuffer(player);
        YdPlayClearFlagEx(player, 1);
        return replay.start(r, at) ? 0 : -1;
    }

    // The recording's own time: the player's time of the picture shown,
    // placed in the range the replay started from.
    int played_time_text(char *buffer, int size) override
    {
        const YdPlayPort port = player;
        const uint64_t t = port ? YdPlayGetCurPlayedTime(port) : 0;
        int64_t at = 0;
        if (t == 0 || !buffer || size <= 0 || !replay.at(t, at))
            return -1;
        std::memset(buffer, 0, size_t(size));
        std::snprintf(buffer, size_t(size), "%s", time_text(at).c_str());
        return 0;
    }

private:
    // The player's own messages and texts, as for the maker's playbacks;
    // except its call for more data, which the library's replay cannot slow
    // down or speed up for.
    static void on_player_message(int code, void *self, int64_t, int64_t)
    {
        if (code != YDPLAY_MSG_NEED_DATA)
            static_cast<onvif_remote_playback *>(self)->report(ydw::remote_player_text(code));
    }
    static void on_player_text(const char *text, void *self)
    {
        static_cast<onvif_remote_playback *>(self)->report(text);
    }
    static void on_zoom(const YdPlayZoomRect *zoom, void *self)
    {
        auto *p = static_cast<onvif_remote_playback *>(self);
        const sdk_status_callback cb = p->zoom_cb;
        void *u = p->user;
        if (zoom && p->running && cb)
            cb(ydw::zoom_json(*zoom).c_str(), u);
    }

    void show(const uint8_t *frame, uint32_t size)
    {
        const YdPlayPort port = player;
        if (!running || !port)
            return;
        if (const sdk_frame_callback cb = frame_cb) {
            if (cb(reinterpret_cast<const char *>(frame), size, user, 0) != 1)
                return;
        }
        YdPlayInputNetFrame(port, frame, size);
    }

    std::atomic<sdk_frame_callback> frame_cb{nullptr};
    std::atomic<sdk_status_callback> zoom_cb{nullptr};
    onvif_replay replay;
};

// A download writes the replayed pictures into a transport stream file and
// reports its progress by the recording's time.
class onvif_download : public onvif_base_instance {
public:
    explicit onvif_download(onvif_device *d)
        : dev(d), handle(d->connection.handle),
          replay(handle, [this](const uint8_t *f, uint32_t n, int64_t at) { take(f, n, at); }, [this] { finish(); },
                 [this](int) { lost(); }, [](int) {})
    {
    }
    ~onvif_download() override { stop(); }

    int start(const std::string &file, const replay_range &range, sdk_status_callback cb, void *userPtr)
    {
        if (!writer.open(file))
            return -1;
        path = file;
        progress = cb;
        user = userPtr;
        running = true;
        if (!replay.start(range, range.begin)) {
            running = false;
            std::lock_guard<std::mutex> g(file_lock);
            writer.close();
            std::remove(file.c_str()); // nothing was written: leave no empty file
            return -1;
        }
        return 0;
    }

    int stop() override
    {
        running = false;
        replay.stop();
        {
            std::lock_guard<std::mutex> g(file_lock);
            close_cut_file();
        }
        progress = nullptr;
        user = nullptr;
        return 0;
    }
    onvif_device *device() const override { return dev; }

private:
    void take(const uint8_t *frame, uint32_t size, int64_t at)
    {
        int percent = -1;
        bool failed = false;
        {
            std::lock_guard<std::mutex> g(file_lock);
            if (!running || !writer.is_open())
                return;
            if (!writer.write(frame, size)) {
                writer.close();
                failed = true;
            } else {
                percent = int(at * 100 / replay.length_us());
                if (percent == last_percent)
                    percent = -1;
                else
                    last_percent = percent;
            }
        }
        if (failed)
            send("storage record file err", last_percent < 0 ? 0 : last_percent);
        else if (percent >= 0)
            send("download percent", percent);
    }

    void finish()
    {
        bool ok = false;
        {
            std::lock_guard<std::mutex> g(file_lock);
            if (!running || !writer.is_open())
                return;
            ok = writer.close();
        }
        if (!ok) {
            send("storage record file err", last_percent < 0 ? 0 : last_percent);
            return;
        }
        send("download ok", 100);
        send("download close", 100);
    }

    // The link ended before the range did: the file keeps what arrived, and
    // the caller learns that the download is over, as with the maker's
    // devices that lose their link.
    void lost()
    {
        int percent = 0;
        {
            std::lock_guard<std::mutex> g(file_lock);
            if (!running || !writer.is_open())
                return;
            close_cut_file();
            percent = last_percent < 0 ? 0 : last_percent;
        }
        send("net error", percent);
        send("download close", percent);
    }

    // Under file_lock. What arrived so far stays readable: a transport stream
    // cut short plays up to its last whole picture. A file without any
    // picture would be an empty one no player opens: it goes.
    void close_cut_file()
    {
        const bool empty = writer.is_open() && writer.pictures() == 0;
        writer.close();
        if (empty)
            std::remove(path.c_str());
    }

    void send(const char *text, int percent)
    {
        const sdk_status_callback cb = progress;
        void *u = user;
        if (!running || !cb)
            return;
        Json::Value v(Json::objectValue);
        v["status"] = text;
        v["percent"] = percent;
        cb(write_styled(v).c_str(), u);
    }

    onvif_device *dev;
    session_handle *handle;
    std::atomic<bool> running{false};
    std::atomic<sdk_status_callback> progress{nullptr};
    std::atomic<void *> user{nullptr};
    std::mutex file_lock; // the writer, between the library's thread and stop()
    onvif_ts_writer writer;
    std::string path; // the file the writer was opened on
    int last_percent = -1;
    onvif_replay replay;
};

void *open_download(void *context, const char *json, sdk_status_callback status, void *user, bool byRecord)
{
    if (!context)
        return nullptr;
    auto *d = static_cast<onvif_device *>(context);
    Json::Value v;
    replay_range range;
    if (!parse_object(json, v) || !request_range(*d, v, byRecord, range))
        return nullptr;
    const std::string file = as_text(v["file name"]);
    if (file.empty())
        return nullptr;
    auto *dl = new onvif_download(d);
    if (dl->start(file, range, status, user) != 0) {
        delete dl;
        return nullptr;
    }
    d->add_session(dl);
    return dl;
}

} // namespace

extern "C" {

void *onvif_api_search_record_by_day(void *context, const char *json, sdk_search_callback callback, void *user)
{
    if (!context)
        return nullptr;
    auto *d = static_cast<onvif_device *>(context);
    Json::Value v;
    replay_range range;
    if (!parse_object(json, v) || !read_channel(v, range.channel) || !read_range(v, range) || !d->connection.logged_in)
        return nullptr;
    {
        std::lock_guard<std::mutex> g(d->lock);
        d->records.clear();
    }
    replay_range found;
    if (recorded_range(d->connection.handle, range, found)) {
        const uint32_t index = next_vendor_record_index();
        {
            std::lock_guard<std::mutex> g(d->lock);
            d->records[index] = onvif_found_record{found.channel, found.begin, found.end};
        }
        if (callback) {
            Json::Value r(Json::objectValue);
            r["index"] = index;
            r["time"] = time_text(found.begin) + " - " + time_text(found.end);
            r["size"] = 0; // the device does not tell
            r["type"] = 0;
            callback(write_styled(r).c_str(), user);
        }
    }
    if (callback)
        callback(nullptr, user);
    auto *s = new onvif_record_search(d);
    d->add_session(s);
    return s;
}

int onvif_api_stop_record_search(void *instance) { return stop_session_front(instance); }

void *onvif_api_start_remote_playback(const remote_playback_request *request)
{
    if (!request || !request->context)
        return nullptr;
    auto *d = static_cast<onvif_device *>(request->context);
    Json::Value v;
    replay_range range;
    if (!parse_object(request->json, v) || !request_range(*d, v, !as_text(v["record name"]).empty(), range))
        return nullptr;
    auto *p = new onvif_remote_playback(d);
    if (p->start(*request, range) != 0) {
        delete p;
        return nullptr;
    }
    d->add_session(p);
    return p;
}

int onvif_api_stop_playback(void *instance) { return stop_session_front(instance); }

int onvif_api_play_seek(void *instance, const char *json)
{
    if (!onvif_base_instance::live(instance))
        return -5;
    return inst(instance)->seek(json);
}

void *onvif_api_download_record_file(void *context, const char *json, sdk_status_callback status, void *user)
{
    return open_download(context, json, status, user, true);
}

void *onvif_api_download_record_by_time(void *context, const char *json, sdk_status_callback status, void *user)
{
    return open_download(context, json, status, user, false);
}

int onvif_api_stop_download(void *instance) { return stop_session_front(instance); }

} // extern "C"

} // namespace ydo
