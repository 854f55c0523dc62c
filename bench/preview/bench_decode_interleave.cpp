// What a frame costs the player's decoder when a wall decodes many live
// streams in turn, against one stream decoded back to back: the same clip
// (made with the simulator's encoder settings), the same decoder set-up
// (ydplay::VideoDecoder, as every cell opens it), the same number of frames,
// one thread. Only the order differs: with N streams each decoder gets one
// frame and then waits while the N - 1 others get theirs, as a live wall's
// cells do between two pictures of their stream, so its reference pictures,
// tables and buffers have left the core's cache by the time its next frame
// comes. A reference decoding one stream flat out (`ffmpeg -threads 1 -f
// null`) keeps them in the cache from one frame to the next; this figure is
// the part of a wall's cost per frame that such a reference does not pay.
//
// Prints, for 1, 2, 4, 16 and 64 streams, CPU seconds per decoded frame
// (this thread's clock) and its ratio to one stream; beside it ffmpeg
// -threads 1 -f null decoding the same clip (start-up subtracted).
// Arguments: [size, default 640x360] [frames, default 3200].
#include "decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

double threadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double childrenCpu()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The clip as the simulator's SDK face makes it: testsrc, x264 without
// B-frames, a key frame a second.
bool makeClip(const QString &path, const QString &size, int seconds)
{
    QProcess p;
    p.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       QString("testsrc=size=%1:rate=25").arg(size), "-t", QString::number(seconds), "-pix_fmt",
                       "yuv420p", "-c:v", "libx264", "-bf", "0", "-g", "25", "-f", "h264", path});
    return p.waitForFinished(300000) && p.exitCode() == 0;
}

// The clip's access units, as a device sends them one to a frame.
std::vector<QByteArray> accessUnits(const QByteArray &stream)
{
    std::vector<QByteArray> units;
    AVCodecParserContext *parser = av_parser_init(AV_CODEC_ID_H264);
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!parser || !ctx) {
        av_parser_close(parser);
        avcodec_free_context(&ctx);
        return units;
    }
    const auto *data = reinterpret_cast<const std::uint8_t *>(stream.constData());
    int at = 0;
    std::uint8_t *out = nullptr;
    int outSize = 0;
    while (at < stream.size()) {
        const int used = av_parser_parse2(parser, ctx, &out, &outSize, data + at, stream.size() - at,
                                          AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used <= 0 && outSize <= 0)
            break;
        at += std::max(used, 0);
        if (outSize > 0)
            units.emplace_back(reinterpret_cast<const char *>(out), outSize);
    }
    av_parser_parse2(parser, ctx, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (outSize > 0)
        units.emplace_back(reinterpret_cast<const char *>(out), outSize);
    av_parser_close(parser);
    avcodec_free_context(&ctx);
    return units;
}

// CPU seconds per picture of `frames` frames spread over `streams` decoders
// taking one frame each in turn; 0 when a decoder refused a frame or the
// pictures were not one per frame.
double interleaved(const std::vector<QByteArray> &units, int streams, long frames)
{
    std::vector<std::unique_ptr<ydplay::VideoDecoder>> decoders;
    for (int i = 0; i < streams; ++i) {
        decoders.push_back(std::make_unique<ydplay::VideoDecoder>());
        if (!decoders.back()->open(ydplay::VideoCodec::H264))
            return 0;
    }
    const long rounds = frames / streams;
    long pictures = 0;
    const auto counted = [&](const AVFrame *) { ++pictures; };
    // Each decoder's first key frame and its start-up are left out, as the
    // reference's start-up is.
    const std::size_t warm = 25;
    for (std::size_t k = 0; k < warm; ++k)
        for (auto &d : decoders)
            if (!d->decode(reinterpret_cast<const std::uint8_t *>(units[k].constData()), std::size_t(units[k].size()),
                           std::int64_t(k), counted))
                return 0;
    pictures = 0;
    const double c0 = threadCpu();
    for (long k = 0; k < rounds; ++k) {
        const QByteArray &u = units[(warm + std::size_t(k)) % units.size()];
        for (auto &d : decoders)
            if (!d->decode(reinterpret_cast<const std::uint8_t *>(u.constData()), std::size_t(u.size()),
                           std::int64_t(k), counted))
                return 0;
    }
    const double used = threadCpu() - c0;
    return pictures == rounds * streams && pictures > 0 ? used / double(pictures) : 0;
}

// ffmpeg -threads 1 -f null decoding `frames` frames of the clip, less a
// run decoding one (its start-up).
double ffmpegPerFrame(const QString &clip, long frames)
{
    auto run = [&](long n) {
        const double c0 = childrenCpu();
        QProcess p;
        p.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-threads", "1", "-i", clip, "-frames:v",
                           QString::number(n), "-f", "null", "-"});
        p.waitForFinished(600000);
        return p.exitCode() == 0 ? childrenCpu() - c0 : -1;
    };
    const double all = run(frames);
    const double one = run(1);
    return all > 0 && one >= 0 && frames > 1 ? (all - one) / double(frames - 1) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString size = argc > 1 ? QString(argv[1]) : QString("640x360");
    const long frames = argc > 2 ? std::max(64L, QString(argv[2]).toLong()) : 3200L;
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.h264");
    // A clip long enough that no stream wraps round within the timed frames.
    if (!makeClip(clip, size, int(frames / 25 + 3))) {
        std::printf("bench_decode_interleave: ffmpeg could not make the clip\n");
        return 1;
    }
    QFile f(clip);
    if (!f.open(QIODevice::ReadOnly)) {
        std::printf("bench_decode_interleave: the clip cannot be read\n");
        return 1;
    }
    const std::vector<QByteArray> units = accessUnits(f.readAll());
    if (units.size() < std::size_t(frames) + 25) {
        std::printf("bench_decode_interleave: the clip has %zu frames, fewer than asked\n", units.size());
        return 1;
    }
    const double ref = ffmpegPerFrame(clip, frames);
    double one = 0;
    QStringList figures;
    for (int streams : {1, 2, 4, 16, 64}) {
        const double perFrame = interleaved(units, streams, frames);
        if (perFrame <= 0) {
            std::printf("bench_decode_interleave: %d streams: a decoder refused a frame or lost a picture\n", streams);
            return 1;
        }
        if (streams == 1)
            one = perFrame;
        std::printf("%d stream(s) in turn: %.5f CPU s/frame, %.2fx one stream, %.2fx ffmpeg\n", streams, perFrame,
                    perFrame / one, ref > 0 ? perFrame / ref : 0.0);
        figures << QString("%1 streams %2 (%3x)").arg(streams).arg(perFrame, 0, 'f', 5).arg(perFrame / one, 0, 'f', 2);
    }
    std::printf("bench_decode_interleave: %s H.264, %ld frames, one thread: CPU s per decoded frame %s; reference "
                "ffmpeg -threads 1 -f null on the same clip %.5f CPU s per frame\n",
                qPrintable(size), frames, qPrintable(figures.join(", ")), ref);
    return 0;
}
