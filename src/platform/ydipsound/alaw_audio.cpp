#include "alaw_audio.h"

#include "decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <vector>

namespace ydipsound {

namespace {

struct Input {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwrContext *swr = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    ~Input()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

} // namespace

bool fileToAlaw(const std::string &path, std::string *out, int maxSeconds)
{
    out->clear();
    Input in;
    if (!in.packet || !in.frame || path.empty())
        return false;
    if (avformat_open_input(&in.format, path.c_str(), nullptr, nullptr) < 0)
        return false;
    if (avformat_find_stream_info(in.format, nullptr) < 0)
        return false;
    const int stream = av_find_best_stream(in.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0)
        return false;
    const AVCodecParameters *par = in.format->streams[stream]->codecpar;
    const AVCodec *dec = avcodec_find_decoder(par->codec_id);
    if (!dec || !(in.codec = avcodec_alloc_context3(dec)) ||
        avcodec_parameters_to_context(in.codec, par) < 0 || avcodec_open2(in.codec, dec, nullptr) < 0)
        return false;

    ydplay::AudioEncoder encoder;
    if (!encoder.open(ydplay::AudioCodec::Alaw, kRate))
        return false;
    const std::size_t limit = std::size_t(maxSeconds > 0 ? maxSeconds : 1) * kRate;
    std::vector<std::int16_t> pcm;
    std::vector<std::vector<std::uint8_t>> units;
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);

    auto convert = [&](AVFrame *frame) -> bool {
        if (!in.swr) {
            if (swr_alloc_set_opts2(&in.swr, &mono, AV_SAMPLE_FMT_S16, kRate, &frame->ch_layout,
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                    nullptr) < 0 ||
                swr_init(in.swr) < 0)
                return false;
        }
        const int room = swr_get_out_samples(in.swr, frame ? frame->nb_samples : 0);
        if (room <= 0)
            return true;
        const std::size_t at = pcm.size();
        pcm.resize(at + std::size_t(room));
        auto *dst = reinterpret_cast<std::uint8_t *>(pcm.data() + at);
        const int n = swr_convert(in.swr, &dst, room, frame ? const_cast<const std::uint8_t **>(frame->extended_data) : nullptr,
                                  frame ? frame->nb_samples : 0);
        pcm.resize(at + std::size_t(n > 0 ? n : 0));
        return true;
    };
    auto drain = [&]() -> bool {
        int r;
        while ((r = avcodec_receive_frame(in.codec, in.frame)) == 0) {
            const bool ok = convert(in.frame);
            av_frame_unref(in.frame);
            if (!ok)
                return false;
        }
        return r == AVERROR(EAGAIN) || r == AVERROR_EOF;
    };

    while (pcm.size() < limit && av_read_frame(in.format, in.packet) >= 0) {
        const bool ours = in.packet->stream_index == stream;
        // A damaged packet is skipped, as a player would.
        if (ours)
            avcodec_send_packet(in.codec, in.packet);
        av_packet_unref(in.packet);
        if (ours && !drain())
            return false;
    }
    avcodec_send_packet(in.codec, nullptr);
    if (!drain())
        return false;
    if (in.swr)
        convert(nullptr);
    if (pcm.size() > limit)
        pcm.resize(limit);
    // Whole packets: the tail is padded with silence.
    const std::size_t padded = (pcm.size() + kPacketSamples - 1) / kPacketSamples * kPacketSamples;
    pcm.resize(padded, 0);
    if (pcm.empty() || !encoder.encode(pcm.data(), pcm.size(), units))
        return false;
    for (const auto &u : units)
        out->append(reinterpret_cast<const char *>(u.data()), u.size());
    return !out->empty();
}

bool pcmToAlaw(const std::int16_t *samples, std::size_t count, int rate, std::string *out)
{
    out->clear();
    if (!samples || count == 0 || rate <= 0 || rate > 384000)
        return false;
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    SwrContext *swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, kRate, &mono, AV_SAMPLE_FMT_S16, rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        return false;
    }
    std::vector<std::int16_t> pcm(std::size_t(swr_get_out_samples(swr, int(count))) + kPacketSamples);
    auto *dst = reinterpret_cast<std::uint8_t *>(pcm.data());
    const auto *src = reinterpret_cast<const std::uint8_t *>(samples);
    int n = swr_convert(swr, &dst, int(pcm.size()), &src, int(count));
    if (n >= 0) {
        auto *tail = reinterpret_cast<std::uint8_t *>(pcm.data() + n);
        const int more = swr_convert(swr, &tail, int(pcm.size()) - n, nullptr, 0);
        n += more > 0 ? more : 0;
    }
    swr_free(&swr);
    if (n <= 0)
        return false;
    pcm.resize(std::size_t(n));
    ydplay::AudioEncoder encoder;
    std::vector<std::vector<std::uint8_t>> units;
    pcm.resize((pcm.size() + kPacketSamples - 1) / kPacketSamples * kPacketSamples, 0);
    if (!encoder.open(ydplay::AudioCodec::Alaw, kRate) || !encoder.encode(pcm.data(), pcm.size(), units))
        return false;
    for (const auto &u : units)
        out->append(reinterpret_cast<const char *>(u.data()), u.size());
    return !out->empty();
}

} // namespace ydipsound
