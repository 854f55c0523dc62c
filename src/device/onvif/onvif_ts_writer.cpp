#include "onvif_ts_writer.h"

#include "media_frame.h"

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

namespace ydo {

namespace {
constexpr AVRational kMpegClock{1, 90000};
} // namespace

onvif_ts_writer::~onvif_ts_writer()
{
    close();
}

bool onvif_ts_writer::open(const std::string &path)
{
    close();
    failed_ = false;
    header_ = false;
    codec_ = 0;
    pictures_ = 0;
    last_pts_ = -1;
    if (path.empty() || avformat_alloc_output_context2(&out_, nullptr, "mpegts", path.c_str()) < 0 || !out_)
        return false;
    packet_ = av_packet_alloc();
    if (!packet_ || avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        close();
        return false;
    }
    return true;
}

bool onvif_ts_writer::start_stream(int codecId, int width, int height)
{
    AVStream *s = avformat_new_stream(out_, nullptr);
    if (!s)
        return false;
    s->time_base = kMpegClock;
    s->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    s->codecpar->codec_id = AVCodecID(codecId);
    s->codecpar->width = width;
    s->codecpar->height = height;
    if (avformat_write_header(out_, nullptr) < 0)
        return false;
    header_ = true;
    codec_ = codecId;
    return true;
}

bool onvif_ts_writer::write(const uint8_t *frame, size_t length)
{
    if (!out_ || failed_)
        return !failed_;
    ydplay::FrameHeader h;
    if (!ydplay::parseFrame(frame, length, h) || !h.isVideo())
        return true;
    AVCodecID id = AV_CODEC_ID_NONE;
    switch (ydplay::videoCodecOf(h.codec)) {
    case ydplay::VideoCodec::H264: id = AV_CODEC_ID_H264; break;
    case ydplay::VideoCodec::H265: id = AV_CODEC_ID_HEVC; break;
    default: return true; // a transport stream carries no JPEG pictures
    }
    if (!header_) {
        if (!h.isKey())
            return true;
        if (!start_stream(id, h.width, h.height)) {
            failed_ = true;
            return false;
        }
        first_us_ = h.playTime();
    }
    if (id != codec_)
        return true; // the device changed codec mid-stream: the file keeps its first
    // Times run from the first picture; one that does not rise moves up a
    // tick, since the container needs them rising.
    const uint64_t at = h.playTime() >= first_us_ ? h.playTime() - first_us_ : 0;
    int64_t pts = av_rescale_q(int64_t(at), AVRational{1, 1000000}, kMpegClock);
    if (pts <= last_pts_)
        pts = last_pts_ + 1;
    last_pts_ = pts;
    av_packet_unref(packet_);
    if (av_new_packet(packet_, int(h.payload_length)) < 0) {
        failed_ = true;
        return false;
    }
    std::memcpy(packet_->data, frame + ydplay::kFrameHeaderSize, h.payload_length);
    packet_->pts = packet_->dts = av_rescale_q(pts, kMpegClock, out_->streams[0]->time_base);
    packet_->stream_index = 0;
    if (h.isKey())
        packet_->flags |= AV_PKT_FLAG_KEY;
    if (av_interleaved_write_frame(out_, packet_) < 0) {
        failed_ = true;
        return false;
    }
    ++pictures_;
    return true;
}

bool onvif_ts_writer::close()
{
    if (!out_)
        return false;
    bool ok = header_ && !failed_;
    if (header_)
        ok = av_write_trailer(out_) >= 0 && ok;
    if (out_->pb)
        ok = avio_closep(&out_->pb) >= 0 && ok;
    avformat_free_context(out_);
    out_ = nullptr;
    av_packet_free(&packet_);
    header_ = false;
    return ok;
}

} // namespace ydo
