/*
 * Produces real encoded media for tests and checks what comes back. make_rtp_media encodes a
 * synthetic picture or tone with FFmpeg, sends it through the RTP muxer into memory, and returns
 * the packets with their SDP. interleave wraps one such packet for RTSP over TCP, while join
 * flattens a received frame into contiguous bytes. Those bytes can go to video_decoder, which
 * keeps its state between feeds, or to decode_audio, which opens a fresh decoder per call.
 */
#include "media_fixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace rtsp_test {
namespace {

// One entry per write of the muxer, so packet boundaries survive. RTCP sender reports arrive here
// too, so an entry is not necessarily media.
struct packet_sink {
    std::vector<std::vector<uint8_t>> packets;
};

int write_cb(void *opaque, uint8_t *buf, int size)
{
    static_cast<packet_sink *>(opaque)->packets.emplace_back(buf, buf + size);
    return size;
}

AVCodecID codec_id(media_kind k)
{
    switch (k) {
    case media_kind::h264: return AV_CODEC_ID_H264;
    case media_kind::h265: return AV_CODEC_ID_HEVC;
    case media_kind::mjpeg: return AV_CODEC_ID_MJPEG;
    case media_kind::aac: return AV_CODEC_ID_AAC;
    case media_kind::pcma: return AV_CODEC_ID_PCM_ALAW;
    case media_kind::pcmu: return AV_CODEC_ID_PCM_MULAW;
    }
    return AV_CODEC_ID_NONE;
}

// FFmpeg reports failure as a negative number; zero and positive results pass, which matters for
// avformat_write_header, where 1 is also success.
void check(int r, const char *what)
{
    if (r < 0) {
        char msg[128];
        av_strerror(r, msg, sizeof msg);
        throw std::runtime_error(std::string(what) + ": " + msg);
    }
}

} // namespace

// The packet limit max_packet includes the RTP header. Throws std::runtime_error when no encoder
// exists or a checked step fails.
rtp_media make_rtp_media(media_kind kind, int frames, int width, int height, int max_packet)
{
    const bool video = kind == media_kind::h264 || kind == media_kind::h265 || kind == media_kind::mjpeg;
    // The H.264 and H.265 encoders are picked by name because the preset, tune and x265-params
    // options set below are private to them.
    const AVCodec *enc = nullptr;
    if (kind == media_kind::h264)
        enc = avcodec_find_encoder_by_name("libx264");
    else if (kind == media_kind::h265)
        enc = avcodec_find_encoder_by_name("libx265");
    else
        enc = avcodec_find_encoder(codec_id(kind));
    if (!enc)
        throw std::runtime_error("no encoder");
    AVCodecContext *c = avcodec_alloc_context3(enc);
    // Puts the parameter sets or audio configuration in extradata instead of the stream. They are
    // copied to the muxer's stream below, and from there reach the SDP.
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (video) {
        c->width = width;
        c->height = height;
        c->time_base = AVRational{1, 25};
        c->framerate = AVRational{25, 1};
        c->pix_fmt = kind == media_kind::mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        c->gop_size = 10;
        // Without B-frames, packets leave in display order.
        c->max_b_frames = 0;
        c->bit_rate = 400000;
        if (kind == media_kind::mjpeg)
            av_opt_set(c->priv_data, "huffman", "default", 0); // RTP/JPEG carries no Huffman tables
        if (kind == media_kind::h264) {
            av_opt_set(c->priv_data, "preset", "ultrafast", 0);
            av_opt_set(c->priv_data, "tune", "zerolatency", 0);
        } else if (kind == media_kind::h265) {
            av_opt_set(c->priv_data, "preset", "ultrafast", 0);
            av_opt_set(c->priv_data, "tune", "zerolatency", 0);
            av_opt_set(c->priv_data, "x265-params", "log-level=none:repeat-headers=0", 0);
        }
    } else {
        c->sample_rate = kind == media_kind::aac ? 16000 : 8000;
        av_channel_layout_default(&c->ch_layout, 1);
        c->sample_fmt = kind == media_kind::aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
        c->time_base = AVRational{1, c->sample_rate};
        c->bit_rate = 32000;
    }
    check(avcodec_open2(c, enc, nullptr), "open encoder");

    AVFormatContext *oc = nullptr;
    check(avformat_alloc_output_context2(&oc, nullptr, "rtp", nullptr), "rtp muxer");
    AVStream *st = avformat_new_stream(oc, nullptr);
    avcodec_parameters_from_context(st->codecpar, c);
    // Only a hint: avformat_write_header replaces it with the RTP clock, which is why drain
    // rescales timestamps. Video frame 1 at 1/25 s becomes 3600 at 90 kHz.
    st->time_base = c->time_base;
    packet_sink sink;
    const int buf_size = 64 * 1024;
    auto *iobuf = static_cast<uint8_t *>(av_malloc(buf_size));
    oc->pb = avio_alloc_context(iobuf, buf_size, 1, &sink, nullptr, write_cb, nullptr);
    oc->pb->max_packet_size = max_packet;
    oc->packet_size = max_packet;
    AVDictionary *opts = nullptr;
    // 8 and 0 are the static RTP payload types of PCMA and PCMU.
    if (kind == media_kind::pcma || kind == media_kind::pcmu)
        av_dict_set(&opts, "payload_type", kind == media_kind::pcma ? "8" : "0", 0);
    check(avformat_write_header(oc, &opts), "write header");
    av_dict_free(&opts);

    rtp_media out;
    char sdp[4096];
    AVFormatContext *ctxs[1] = {oc};
    av_sdp_create(ctxs, 1, sdp, sizeof sdp);
    out.sdp = sdp;

    AVFrame *f = av_frame_alloc();
    AVPacket *pkt = av_packet_alloc();
    // One frame sent may yield no packet or several, so this reads until the encoder has nothing
    // ready.
    auto drain = [&] {
        while (avcodec_receive_packet(c, pkt) == 0) {
            av_packet_rescale_ts(pkt, c->time_base, st->time_base);
            pkt->stream_index = 0;
            check(av_write_frame(oc, pkt), "write frame");
            av_packet_unref(pkt);
        }
    };
    for (int i = 0; i < frames; ++i) {
        if (video) {
            f->format = c->pix_fmt;
            f->width = width;
            f->height = height;
            check(av_frame_get_buffer(f, 0), "frame buffer");
            // A diagonal gradient that shifts by 3 per frame, so pictures differ. The cast wraps:
            // x=200, y=100, i=10 gives 330, stored as 74.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    f->data[0][y * f->linesize[0] + x] = static_cast<uint8_t>(x + y + i * 3);
            for (int p = 1; p < 3; ++p)
                for (int y = 0; y < height / 2; ++y)
                    std::memset(f->data[p] + y * f->linesize[p], 128 + (i % 20), width / 2);
            f->pts = i;
        } else {
            f->format = c->sample_fmt;
            // PCM encoders report a frame size of 0; 160 samples are then 20 ms at 8000 Hz.
            f->nb_samples = c->frame_size ? c->frame_size : 160;
            av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
            f->sample_rate = c->sample_rate;
            check(av_frame_get_buffer(f, 0), "audio buffer");
            for (int s = 0; s < f->nb_samples; ++s) {
                // The phase runs on across frames: with 160 samples, frame 0 ends at 7.95 and
                // frame 1 starts at 8.0, so the tone has no jump.
                double v = std::sin((i * f->nb_samples + s) * 0.05) * 0.3;
                if (c->sample_fmt == AV_SAMPLE_FMT_FLTP)
                    reinterpret_cast<float *>(f->data[0])[s] = static_cast<float>(v);
                else
                    reinterpret_cast<int16_t *>(f->data[0])[s] = static_cast<int16_t>(v * 32767);
            }
            f->pts = int64_t(i) * f->nb_samples;
        }
        check(avcodec_send_frame(c, f), "send frame");
        // The encoder may still hold a reference to the data, so each round allocates a new buffer
        // rather than overwriting the old one.
        av_frame_unref(f);
        drain();
    }
    // A null frame starts flushing; the drain after it collects packets the encoder was holding
    // back.
    avcodec_send_frame(c, nullptr);
    drain();
    av_write_trailer(oc);
    avio_flush(oc->pb);
    out.frames = frames;
    out.packets = std::move(sink.packets);

    av_packet_free(&pkt);
    av_frame_free(&f);
    // Freed through the context because FFmpeg may have replaced the buffer passed in.
    // avio_context_free does not free it, so this must come first.
    av_freep(&oc->pb->buffer);
    avio_context_free(&oc->pb);
    avformat_free_context(oc);
    avcodec_free_context(&c);
    return out;
}

// The header is '$', the channel and a big-endian 16-bit length: 1400 bytes give 0x05 0x78. A
// packet must not exceed 65535 bytes.
std::vector<uint8_t> interleave(const std::vector<uint8_t> &packet, uint8_t channel)
{
    std::vector<uint8_t> out{'$', channel, static_cast<uint8_t>(packet.size() >> 8),
                             static_cast<uint8_t>(packet.size())};
    out.insert(out.end(), packet.begin(), packet.end());
    return out;
}

std::vector<uint8_t> join(const hl::frame_record &frame)
{
    std::vector<uint8_t> out;
    for (const auto &v : frame)
        out.insert(out.end(), v.data, v.data + v.size);
    return out;
}

struct video_decoder::impl {
    AVCodecContext *c = nullptr;
    AVPacket *pkt = nullptr;
    AVFrame *frame = nullptr;
};

video_decoder::video_decoder(media_kind kind) : d_(new impl)
{
    const AVCodec *dec = avcodec_find_decoder(codec_id(kind));
    d_->c = avcodec_alloc_context3(dec);
    // Makes the decoder report damaged input as an error, so feed() can return false.
    d_->c->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM;
    avcodec_open2(d_->c, dec, nullptr);
    d_->pkt = av_packet_alloc();
    d_->frame = av_frame_alloc();
}

video_decoder::~video_decoder()
{
    av_frame_free(&d_->frame);
    av_packet_free(&d_->pkt);
    avcodec_free_context(&d_->c);
}

// True means no error, not that a picture came out; decoded() tells that. Pictures counted before
// a failure in the same call stay counted.
bool video_decoder::feed(const uint8_t *data, size_t size)
{
    // The copy gives the decoder the zeroed padding it needs after the data, which the caller's
    // buffer need not have.
    av_new_packet(d_->pkt, static_cast<int>(size));
    std::memcpy(d_->pkt->data, data, size);
    int r = avcodec_send_packet(d_->c, d_->pkt);
    av_packet_unref(d_->pkt);
    if (r < 0)
        return false;
    // Emptying the decoder here leaves it ready to accept the next packet.
    for (;;) {
        r = avcodec_receive_frame(d_->c, d_->frame);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        // A damaged picture can still be returned as a success, so its flags are checked as well.
        if (d_->frame->decode_error_flags || (d_->frame->flags & AV_FRAME_FLAG_CORRUPT))
            return false;
        ++decoded_;
        width_ = d_->frame->width;
        height_ = d_->frame->height;
        av_frame_unref(d_->frame);
    }
}

// Returns the samples per channel of the first decoded frame, or -1 when none comes out; 160 bytes
// of PCMA give 160.
int decode_audio(media_kind kind, const uint8_t *data, size_t size, int sample_rate)
{
    const AVCodec *dec = avcodec_find_decoder(codec_id(kind));
    AVCodecContext *c = avcodec_alloc_context3(dec);
    // G.711 data carries neither rate nor channel count, so both are set before opening; the input
    // is taken as mono.
    c->sample_rate = sample_rate;
    av_channel_layout_default(&c->ch_layout, 1);
    avcodec_open2(c, dec, nullptr);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *f = av_frame_alloc();
    av_new_packet(pkt, static_cast<int>(size));
    std::memcpy(pkt->data, data, size);
    int samples = -1;
    if (avcodec_send_packet(c, pkt) == 0 && avcodec_receive_frame(c, f) == 0)
        samples = f->nb_samples;
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&c);
    return samples;
}

} // namespace rtsp_test
