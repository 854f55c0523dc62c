#include "media_clip.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>

namespace vendorsim {

std::shared_ptr<const MediaClip> MediaClip::load(const std::string &path)
{
    AVFormatContext *in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    std::shared_ptr<MediaClip> clip;
    const int stream = avformat_find_stream_info(in, nullptr) >= 0
                           ? av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                           : -1;
    const AVCodecParameters *par = stream >= 0 ? in->streams[stream]->codecpar : nullptr;
    if (par && (par->codec_id == AV_CODEC_ID_H264 || par->codec_id == AV_CODEC_ID_HEVC)) {
        clip = std::make_shared<MediaClip>();
        clip->path = path;
        clip->h265 = par->codec_id == AV_CODEC_ID_HEVC;
        clip->width = par->width;
        clip->height = par->height;
        const AVRational tb = in->streams[stream]->time_base;
        AVPacket *pkt = av_packet_alloc();
        int64_t first = AV_NOPTS_VALUE;
        uint64_t frameNo = 0;
        const AVRational rate = in->streams[stream]->avg_frame_rate;
        const uint64_t step = rate.num > 0 ? uint64_t(1000000) * uint64_t(rate.den) / uint64_t(rate.num) : 40000;
        while (pkt && av_read_frame(in, pkt) >= 0) {
            if (pkt->stream_index == stream && pkt->size > 0) {
                MediaUnit u;
                u.bytes.assign(pkt->data, pkt->data + pkt->size);
                u.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
                const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
                if (ts != AV_NOPTS_VALUE) {
                    if (first == AV_NOPTS_VALUE)
                        first = ts;
                    u.time_us = uint64_t(av_rescale_q(ts - first, tb, AVRational{1, 1000000}));
                } else {
                    u.time_us = frameNo * step;
                }
                u.file_offset = pkt->pos > 0 ? uint64_t(pkt->pos) : 0;
                clip->units.push_back(std::move(u));
                ++frameNo;
            }
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        // Presentation order may differ from decoding order; the clip lasts
        // until its latest picture plus one frame.
        for (const MediaUnit &u : clip->units)
            clip->duration_us = std::max(clip->duration_us, u.time_us + step);
        if (clip->units.empty())
            clip.reset();
    }
    if (clip && in->pb)
        clip->file_size = uint64_t(std::max<int64_t>(avio_size(in->pb), 0));
    avformat_close_input(&in);
    return clip;
}

size_t MediaClip::key_index_at(std::uint64_t time_us) const
{
    size_t found = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i].time_us > time_us)
            break;
        if (units[i].key)
            found = i;
    }
    return found;
}

std::pair<std::uint64_t, std::uint64_t> MediaClip::byte_span(std::uint64_t from_us, std::uint64_t to_us) const
{
    if (units.empty())
        return {0, file_size};
    const std::uint64_t begin = units[key_index_at(from_us)].file_offset;
    std::uint64_t end = file_size;
    for (const MediaUnit &u : units)
        if (u.time_us >= to_us && u.file_offset > begin) {
            end = u.file_offset;
            break;
        }
    return {begin, end > begin ? end - begin : 0};
}

} // namespace vendorsim
