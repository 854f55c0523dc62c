/*
 * Plays a media file on a worker thread: packets are read and decoded through FFmpeg, and each
 * picture updates the counters, the played time and the kept last frame. Pausing, stepping,
 * seeking and stopping set fields under the mutex and signal the condition variable; the worker
 * acts on them in its loop. The mutex is let go while a packet is read and while a callback runs,
 * so a seek that came meanwhile is looked for again afterwards. A joined stream can be started
 * anew, which opens the file again.
 */
#include "hiksdk_media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>

namespace hiksdk {

namespace {

struct input {
    AVFormatContext *fmt = nullptr;
    AVCodecContext *dec = nullptr;
    int video = -1;

    // Stops at the first step that fails and leaves what was made so far to the destructor, whose
    // free functions accept null.
    bool open(const std::string &path)
    {
        if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
            return false;
        if (avformat_find_stream_info(fmt, nullptr) < 0)
            return false;
        video = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video < 0)
            return false;
        const AVCodec *codec = avcodec_find_decoder(fmt->streams[video]->codecpar->codec_id);
        if (!codec)
            return false;
        dec = avcodec_alloc_context3(codec);
        if (!dec || avcodec_parameters_to_context(dec, fmt->streams[video]->codecpar) < 0)
            return false;
        return avcodec_open2(dec, codec, nullptr) == 0;
    }
    ~input()
    {
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
    }
};

// The picture as JPEG through FFmpeg's MJPEG encoder.
std::vector<uint8_t> encode_jpeg(const AVFrame *picture)
{
    std::vector<uint8_t> out;
    if (!picture || picture->format != AV_PIX_FMT_YUV420P)
        return out;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVCodecContext *enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!enc)
        return out;
    enc->width = picture->width;
    enc->height = picture->height;
    // Same plane layout as YUV420P with full-range levels, so the picture is relabelled below, not
    // converted.
    enc->pix_fmt = AV_PIX_FMT_YUVJ420P;
    enc->time_base = AVRational{1, 25};
    AVPacket *pkt = av_packet_alloc();
    // The clone shares the pixel buffers but has fields of its own, so format and pts can change
    // without touching the caller's frame.
    AVFrame *f = av_frame_clone(picture);
    if (f && avcodec_open2(enc, codec, nullptr) == 0) {
        f->format = AV_PIX_FMT_YUVJ420P;
        f->pts = 0;
        // The null frame ends the input, so the encoder hands out the packet of this one picture
        // at once.
        if (avcodec_send_frame(enc, f) == 0 && avcodec_send_frame(enc, nullptr) == 0 &&
            avcodec_receive_packet(enc, pkt) == 0)
            out.assign(pkt->data, pkt->data + pkt->size);
    }
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&enc);
    return out;
}

} // namespace

media_stream::media_stream(std::string path, bool loop) : path_(std::move(path)), loop_(loop) {}

media_stream::~media_stream()
{
    stop();
    save_to({});
    av_frame_free(&last_);
}

bool media_stream::readable(const std::string &path)
{
    input in;
    return in.open(path);
}

uint32_t media_stream::file_duration_ms(const std::string &path)
{
    input in;
    if (!in.open(path) || in.fmt->duration <= 0)
        return 0;
    return uint32_t(std::min<int64_t>(in.fmt->duration / 1000, INT32_MAX));
}

void media_stream::start(std::function<bool()> online, std::function<void()> on_end)
{
    if (thread_.joinable())
        return;
    online_ = std::move(online);
    on_end_ = std::move(on_end);
    stop_ = false;
    thread_ = std::thread([this] { run(); });
}

void media_stream::stop()
{
    {
        // Set under the mutex so that the worker cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard<std::mutex> g(mu_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach(); // asked from its own callback: it ends on its next turn
        else
            thread_.join();
    }
}

void media_stream::pause(bool paused)
{
    std::lock_guard<std::mutex> g(mu_);
    paused_ = paused;
    if (!paused) {
        stepping_ = false;
        steps_ = 0;
    }
    cv_.notify_all();
}

void media_stream::step()
{
    std::lock_guard<std::mutex> g(mu_);
    paused_ = false; // a step from a pause shows the next picture too
    stepping_ = true;
    ++steps_;
    cv_.notify_all();
}

void media_stream::seek_ms(uint32_t ms)
{
    std::lock_guard<std::mutex> g(mu_);
    seek_ms_ = ms;
    // Shown at once; the next picture with a timestamp replaces it, and that one may lie earlier,
    // at the key frame before the target.
    played_ms_ = ms;
    cv_.notify_all();
}

bool media_stream::save_to(const std::string &file)
{
    std::lock_guard<std::mutex> g(mu_);
    // run() writes with the same mutex held, so the old file is not closed in the middle of a
    // packet.
    if (save_) {
        std::fclose(save_);
        save_ = nullptr;
    }
    if (file.empty())
        return true;
    save_ = std::fopen(file.c_str(), "wb");
    return save_ != nullptr;
}

std::vector<uint8_t> media_stream::jpeg()
{
    std::lock_guard<std::mutex> g(mu_);
    return encode_jpeg(last_);
}

bool media_stream::wait_pictures(int n, int ms)
{
    std::unique_lock<std::mutex> l(mu_);
    return cv_.wait_for(l, std::chrono::milliseconds(ms), [&] { return pictures_ >= n; });
}

void media_stream::run()
{
    input in;
    if (!in.open(path_))
        return;
    AVStream *st = in.fmt->streams[in.video];
    if (in.fmt->duration > 0)
        duration_ms_ = uint32_t(in.fmt->duration / 1000);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool ended = false;
    std::unique_lock<std::mutex> l(mu_);
    while (!stop_) {
        bool online = true;
        if (online_) {
            // Asked without the mutex: the callback may take a lock whose holder is calling
            // save_to() on this stream, and the two would then wait for each other.
            l.unlock();
            online = online_();
            l.lock();
        }
        if (seek_ms_ >= 0) {
            const int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
            // In a time base of 1/90000, 2000 ms become 180000 ticks, counted from the stream's
            // own start time.
            const int64_t ts = start + av_rescale_q(seek_ms_, AVRational{1, 1000}, st->time_base);
            // Goes to a key frame at or before the target, where decoding can begin; the flush
            // then drops what the decoder holds from the old position.
            av_seek_frame(in.fmt, in.video, ts, AVSEEK_FLAG_BACKWARD);
            avcodec_flush_buffers(in.dec);
            seek_ms_ = -1;
            ended = false;
        }
        const bool held = paused_ || (stepping_ && steps_ == 0);
        if (!online || held || ended) {
            // A pause, step, seek or stop wakes this early; a change of online() signals nothing,
            // so it is asked again after each interval.
            cv_.wait_for(l, std::chrono::milliseconds(frame_interval_ms()));
            continue;
        }
        l.unlock();
        const int got = av_read_frame(in.fmt, pkt);
        l.lock();
        if (seek_ms_ >= 0) {
            // A seek came while reading: what was read is from before it.
            if (got >= 0)
                av_packet_unref(pkt);
            continue;
        }
        if (got < 0) {
            if (loop_) {
                av_seek_frame(in.fmt, in.video, 0, AVSEEK_FLAG_BACKWARD);
                avcodec_flush_buffers(in.dec);
                continue;
            }
            // The thread stays alive and idle after the end, so a later seek makes it play again.
            ended = true;
            if (on_end_) {
                l.unlock();
                on_end_();
                l.lock();
            }
            continue;
        }
        if (pkt->stream_index != in.video) {
            av_packet_unref(pkt);
            continue;
        }
        if (save_)
            std::fwrite(pkt->data, 1, size_t(pkt->size), save_);
        bool decoded = false;
        if (avcodec_send_packet(in.dec, pkt) == 0) {
            while (avcodec_receive_frame(in.dec, frame) == 0) {
                decoded = true;
                width_ = frame->width;
                height_ = frame->height;
                if (frame->pts != AV_NOPTS_VALUE) {
                    const int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
                    played_ms_ = uint32_t(av_rescale_q(frame->pts - start, st->time_base, AVRational{1, 1000}));
                }
                av_frame_free(&last_);
                last_ = av_frame_clone(frame);
                ++pictures_;
                if (stepping_ && steps_ > 0)
                    --steps_;
                av_frame_unref(frame);
            }
        }
        av_packet_unref(pkt);
        if (decoded) {
            cv_.notify_all();
            // Paces the stream. Only a stop or a seek cuts the wait short; a pause is noticed
            // after it.
            cv_.wait_for(l, std::chrono::milliseconds(frame_interval_ms()), [&] { return stop_ || seek_ms_ >= 0; });
        }
    }
    l.unlock();
    av_frame_free(&frame);
    av_packet_free(&pkt);
}

} // namespace hiksdk
