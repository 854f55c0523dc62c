/*
 * Decodes one frame at a time through a single FFmpeg context that is opened lazily, because the
 * codec is known only from a frame's header. decode() checks the lengths, lets open() choose
 * hardware or software, and passes the frame to decode_once(), which sends one packet and takes at
 * most one picture. A hardware failure while opening or decoding moves m_mode to software_only,
 * and no code here moves it back. m_state says whether the context can be used; close() leaves it
 * alone, so whoever calls close() to reopen or give up must set it afterwards.
 */
#include "decoder_ffmpeg.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include "config_record.h"
#include "log.h"

namespace yd_cloud {

namespace {

// A codec outside these three gives AV_CODEC_ID_NONE, on which open() enters decoder_failed before
// any context is allocated.
AVCodecID codec_id_of(uint8_t codec)
{
    if (frame_codec::is_h264(codec))
        return AV_CODEC_ID_H264;
    if (frame_codec::is_h265(codec))
        return AV_CODEC_ID_HEVC;
    if (frame_codec::is_mjpeg(codec))
        return AV_CODEC_ID_MJPEG;
    return AV_CODEC_ID_NONE;
}

// The hardware format when the codec offers it; otherwise none, which fails
// the decode and so brings the software fall-back.
AVPixelFormat pick_hardware_format(AVCodecContext *ctx, const AVPixelFormat *offered)
{
    // FFmpeg calls this as a plain function, so the decoder comes back through ctx->opaque, which
    // open_hardware() sets before avcodec_open2 can run. The offered list ends with
    // AV_PIX_FMT_NONE.
    const auto *self = static_cast<const decoder_ffmpeg *>(ctx->opaque);
    for (const AVPixelFormat *p = offered; *p != AV_PIX_FMT_NONE; ++p)
        if (self && *p == self->hardware_pixel_format())
            return *p;
    return AV_PIX_FMT_NONE;
}

} // namespace

decoder_ffmpeg::decoder_ffmpeg(int32_t mode, std::string hardware_device)
    : decoder_base(mode), m_hw_device_name(std::move(hardware_device))
{
}

decoder_ffmpeg::~decoder_ffmpeg()
{
    close();
}

// Can be called repeatedly and on a half-opened decoder: FFmpeg's free functions accept null
// members and set them to null, so failed opens simply return false and leave the cleanup to
// open(). The value -1 in m_hw_pix_fmt means no hardware format was chosen, and decode_once() then
// skips the transfer from device memory.
int decoder_ffmpeg::close()
{
    av_frame_free(&m_frame);
    av_frame_free(&m_transfer);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
    av_buffer_unref(&m_hw_device);
    m_codec = nullptr;
    m_hw_pix_fmt = -1;
    return 0;
}

// Opens at most once per state: an open decoder returns 0 at once, and a failed one stays unusable
// without trying again. The frame supplies the codec and, for hardware, the parameter sets, so its
// header must be complete.
int decoder_ffmpeg::open(const yd_frame &frame)
{
    if (m_state == decoder_open)
        return 0;
    if (m_state == decoder_failed)
        return decode_result::unusable;
    const yd_frame_header h = yd_frame_header::from(frame.data());
    const AVCodecID id = codec_id_of(h.codec());
    if (id == AV_CODEC_ID_NONE) {
        close();
        m_state = decoder_failed;
        return decode_result::unusable;
    }
    bool opened = false;
    if (m_mode != software_only) {
        // The stated length is cut to the bytes that follow the header, so the record builders do
        // not get a length past the frame.
        const size_t length = std::min<size_t>(h.payload_length(), frame.size - yd_frame_header::size);
        opened = open_hardware(h, frame.data() + yd_frame_header::size, length);
        if (!opened) {
            // The failed attempt may have left a context or device behind; open_software()
            // overwrites m_context, so these must be released first. With m_mode changed,
            // decode_once() also stops rewriting start codes.
            close();
            m_mode = software_only;
        }
    }
    if (!opened)
        opened = open_software(id);
    if (!opened) {
        close();
        m_state = decoder_failed;
        return decode_result::unusable;
    }
    m_state = decoder_open;
    return 0;
}

// Prepares a context for H.264 or H.265 only; Motion JPEG returns false here and so goes to
// software. The steps before open_common() matter: the pixel format, the extradata, get_format and
// the device must all be in place when the codec opens.
bool decoder_ffmpeg::open_hardware(const yd_frame_header &h, const uint8_t *payload, size_t length)
{
    const AVCodecID id = codec_id_of(h.codec());
    if (id != AV_CODEC_ID_H264 && id != AV_CODEC_ID_HEVC)
        return false;
    m_codec = avcodec_find_decoder(id);
    if (!m_codec || !(m_context = avcodec_alloc_context3(m_codec)))
        return false;
    m_context->opaque = this;
    const AVHWDeviceType type = av_hwdevice_find_type_by_name(m_hw_device_name.c_str());
    if (type == AV_HWDEVICE_TYPE_NONE)
        return false;
    // The list of configurations ends with null, which here means that this codec cannot use the
    // wanted device type through a device context.
    for (int i = 0;; ++i) {
        const AVCodecHWConfig *config = avcodec_get_hw_config(m_codec, i);
        if (!config)
            return false;
        if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && config->device_type == type) {
            m_hw_pix_fmt = config->pix_fmt;
            break;
        }
    }
    // The configuration record is built from the first frame's payload and becomes the extradata.
    // It goes with the length-prefixed units that decode_once() sends in hardware mode, in place
    // of start codes.
    std::vector<uint8_t> record(config_record_room(length));
    size_t record_length = record.size();
    if (id == AV_CODEC_ID_H264)
        build_avc_config_record(payload, length, record.data(), record_length);
    else
        build_hevc_config_record(payload, length, record.data(), record_length);

    AVCodecParameters *par = avcodec_parameters_alloc();
    if (!par)
        return false;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_NONE;
    par->width = h.width();
    par->height = h.height();
    if (record_length > 0) {
        // FFmpeg requires extradata to come from its own allocator and to be followed by zeroed
        // padding, since bit readers may run past the end. The padding is not counted in
        // extradata_size.
        par->extradata = static_cast<uint8_t *>(av_mallocz(record_length + AV_INPUT_BUFFER_PADDING_SIZE));
        if (par->extradata) {
            std::memcpy(par->extradata, record.data(), record_length);
            par->extradata_size = static_cast<int>(record_length);
        }
    }
    // The context takes its own copy of the extradata, so the parameters are freed on success and
    // failure alike.
    const int r = avcodec_parameters_to_context(m_context, par);
    avcodec_parameters_free(&par);
    if (r < 0)
        return false;
    m_context->get_format = pick_hardware_format;
    if (av_hwdevice_ctx_create(&m_hw_device, type, nullptr, nullptr, 0) < 0)
        return false;
    // The context gets a reference of its own; m_hw_device keeps the other, and close() drops
    // both.
    if (!(m_context->hw_device_ctx = av_buffer_ref(m_hw_device)))
        return false;
    return open_common();
}

bool decoder_ffmpeg::open_software(int codec_id)
{
    const auto id = static_cast<AVCodecID>(codec_id);
    // No parameters and no extradata: the decoder reads the parameter sets
    // in band.
    m_codec = avcodec_find_decoder(id);
    if (!m_codec || !(m_context = avcodec_alloc_context3(m_codec)))
        return false;
    m_context->opaque = this;
    return open_common();
}

bool decoder_ffmpeg::open_common()
{
    // Frames are reference-counted in this FFmpeg without asking; the option
    // is set where it still exists.
    av_opt_set_int(m_context, "refcounted_frames", 1, 0);
    {
        std::lock_guard<std::mutex> lock(codec_open_lock());
        if (avcodec_open2(m_context, m_codec, nullptr) != 0)
            return false;
    }
    m_frame = av_frame_alloc();
    m_transfer = av_frame_alloc();
    m_packet = av_packet_alloc();
    return m_frame && m_transfer && m_packet;
}

int decoder_ffmpeg::decode(yd_frame &frame, yd_picture &out)
{
    // The size is checked before the header is read, and the payload length before it is used.
    // With 500 bytes behind the header, a stated 400 is accepted and a stated 600 makes the frame
    // lost. The INT32_MAX limit is there because AVPacket::size is an int.
    if (frame.empty() || frame.size < yd_frame_header::size)
        return decode_result::frame_lost;
    const yd_frame_header h = yd_frame_header::from(frame.data());
    // A length past the frame's bytes is not read.
    if (h.payload_length() > frame.size - yd_frame_header::size || h.payload_length() > uint32_t(INT32_MAX))
        return decode_result::frame_lost;
    if (m_state != decoder_open && open(frame) == decode_result::unusable)
        return decode_result::unusable;
    return decode_once(frame, out);
}

// Decodes the same frame again in software, so the frame that exposed the failure still gets its
// chance. The recursion through decode() ends after one round: m_mode is then software_only, and a
// second failure returns frame_lost. Setting decoder_unopened is what makes decode() open a new
// context.
int decoder_ffmpeg::fall_back(yd_frame &frame, yd_picture &out)
{
    if (m_mode != hardware_first)
        return decode_result::frame_lost;
    YDC_WARN(play, "[{}] hardware decoding failed, software from now on", m_log_prefix);
    close();
    m_mode = software_only;
    m_state = decoder_unopened;
    return decode(frame, out);
}

int decoder_ffmpeg::decode_once(yd_frame &frame, yd_picture &out)
{
    const yd_frame_header h = yd_frame_header::from(frame.data());
    uint8_t *payload = frame.data() + yd_frame_header::size;
    const size_t length = h.payload_length();

    // The packet borrows the frame's bytes and has no buffer reference; unref first resets the
    // fields left from the previous frame.
    av_packet_unref(m_packet);
    m_packet->data = payload;
    m_packet->size = static_cast<int>(length);
    m_packet->pts = m_packet->dts = static_cast<int64_t>(h.time_stamp());
    m_packet->pos = -1;

    // The payload is changed in place for the hardware decoder, and the positions are kept to undo
    // it. Without the restoring step, fall_back() would hand the software decoder data without
    // start codes. In software mode the list stays empty.
    std::vector<size_t> prefixes;
    if (m_mode != software_only)
        prefixes = start_codes_to_lengths(payload, length);
    // The packet does not own its bytes, so the codec takes a padded copy
    // here; the payload is whole again before anything else happens.
    int sent = avcodec_send_packet(m_context, m_packet);
    bool received = false;
    if (sent == AVERROR(EAGAIN)) {
        // A picture waits that was not taken: take it, then hand the packet
        // in again.
        received = avcodec_receive_frame(m_context, m_frame) == 0;
        sent = avcodec_send_packet(m_context, m_packet);
    }
    lengths_to_start_codes(payload, prefixes);
    // The pointer is cleared so that the packet does not keep an address inside a frame that its
    // owner may release.
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (sent < 0 && !received)
        return fall_back(frame, out);

    if (!received) {
        const int r = avcodec_receive_frame(m_context, m_frame);
        if (r == AVERROR(EAGAIN))
            return decode_result::no_picture_yet;
        if (r < 0)
            return fall_back(frame, out);
    }

    AVFrame *picture = m_frame;
    // A hardware picture lies in device memory and has to be copied to m_transfer before its
    // planes can be read; a software picture is used directly.
    if (m_hw_pix_fmt != -1 && m_frame->format == m_hw_pix_fmt) {
        if (av_hwframe_transfer_data(m_transfer, m_frame, 0) < 0) {
            av_frame_unref(m_frame);
            return fall_back(frame, out);
        }
        picture = m_transfer;
    }
    if (picture->format == AV_PIX_FMT_NONE) {
        av_frame_unref(m_frame);
        av_frame_unref(m_transfer);
        return decode_result::no_picture_yet;
    }
    // The picture must be built before the unrefs below, which drop the references to the planes
    // it is built from.
    out = yd_picture(picture, &h);
    if (!m_logged && !out.empty()) {
        m_logged = true;
        YDC_INFO(play,
                 "[{}] ffmpeg decoder channel:{}, flag:{}, type:{}, w:{}, h:{}, y:{}, uv:{}, w:{}, h:{}, format:{}",
                 m_log_prefix, h.channel(), m_mode != software_only ? 1 : 0, h.codec(), m_context->width,
                 m_context->height, out.buffer()->y_stride, out.buffer()->uv_stride, out.width(), out.height(),
                 picture->format);
    }
    av_frame_unref(m_frame);
    av_frame_unref(m_transfer);
    return decode_result::picture;
}

} // namespace yd_cloud
