/*
 * Writes frames to a record file, or reads them back, in MP4 or the private format behind one
 * m_file pointer. open_as() settles mode and format, and write_frame() and read_frame() each work
 * only in their own mode. On writing, key frames drive the progress report, the first two frames
 * are kept for a cover made on the media pool, and non-AAC audio bound for MP4 passes through a
 * PCM buffer and an AAC encoder. close() must run to write the sound still held back; the
 * destructor calls it.
 */
#include "recorder.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "decoder_base.h"
#include "media_pool.h"
#include "mp4_record_file.h"
#include "private_record_file.h"
#include "yd_picture.h"

namespace yd_cloud {

namespace {

// Counted for the first key frame, and in place of a gap that is too large.
constexpr uint64_t first_progress_ms = 40;
// A jump larger than this between key frames is a gap in the recording
// (the device lost frames, or the clock was set), not recorded time.
constexpr uint64_t progress_gap_ms = 3000;
constexpr int32_t pcm_bits = 16;

// Index of the first character after the last separator of either kind: 3 for "/a/b.mp4", 0 for a
// bare name.
size_t name_start(const std::string &path)
{
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? 0 : sep + 1;
}

// The directory part of `path`: without its file name and the separators
// before it. A path directly under the root keeps the root.
std::string directory_part(const std::string &path)
{
    std::string dir = path.substr(0, name_start(path));
    while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    if (dir.empty() && !path.empty() && (path[0] == '/' || path[0] == '\\') && name_start(path) > 0)
        dir = "/";
    return dir;
}

// Both kinds count for progress, so a recording with virtual key frames reports more often than at
// its full key frames alone.
bool key_like(uint8_t type) { return type == yd_frame_header::type_key || type == yd_frame_header::type_virtual_key; }

// Runs as a pool job and has no caller to report to: when a decode fails, no cover file is
// written. A virtual key frame in second place is decoded after the first, and its picture
// replaces the first one.
void save_cover_picture(yd_frame first, yd_frame second, const std::string &path)
{
    decode_slot slot(software_only);
    yd_picture picture;
    if (slot.decode(first, picture) != decode_result::picture)
        return;
    if (!second.empty() && yd_frame_header::from(second.data()).frame_type() == yd_frame_header::type_virtual_key) {
        yd_picture later;
        if (slot.decode(second, later) != decode_result::picture)
            return;
        picture = std::move(later);
    }
    picture_target target;
    target.mode = picture_target::mode_file;
    target.path = path;
    target.format = picture_format_from_path(path);
    picture.save(target, 0, 0);
}

} // namespace

recorder::~recorder() { close(); }

// Returns the extension with its dot, or an empty string. Anything from a colon on is cut first,
// so "b.mp4:x" gives ".mp4". A name whose only dot comes first, such as ".mp4", has no extension.
std::string recorder::file_extension(const std::string &path)
{
    std::string name = path.substr(name_start(path));
    const size_t colon = name.find(':');
    if (colon != std::string::npos)
        name.resize(colon);
    if (name == "..")
        return std::string();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return std::string();
    return name.substr(dot);
}

// Creates the missing directories of the path as a side effect. A bare file name has no directory
// part and is refused with error_directory.
int32_t recorder::check_write_target(const char *path)
{
    if (!path)
        return error_null_argument;
    const std::string p(path);
    if (file_extension(p).empty())
        return error_no_extension;
    const std::string dir = directory_part(p);
    if (dir.empty())
        return error_directory;
    std::error_code ec;
    const auto d = std::filesystem::u8path(dir);
    if (!std::filesystem::is_directory(d, ec)) {
        std::filesystem::create_directories(d, ec);
        // The outcome is judged by whether the directory now exists, not by the error code, so one
        // created by someone else in the meantime also counts.
        if (!std::filesystem::is_directory(d, ec))
            return error_directory;
    }
    return ok;
}

int32_t recorder::open(const char *path, const char *cover_path, int32_t max_file_mib, bool read_mode)
{
    return open_as(path, cover_path, max_file_mib, read_mode, true);
}

int32_t recorder::open_private_for_reading(const char *path)
{
    return open_as(path, nullptr, 0, true, false);
}

// Checks the path before touching the recorder, so a bad path leaves an open file open. After the
// checks the previous file is closed, and it stays closed if the new one fails to open.
int32_t recorder::open_as(const char *path, const char *cover_path, int32_t max_file_mib, bool read_mode,
                          bool format_by_name)
{
    if (!path)
        return error_null_argument;
    const std::string p(path);
    const std::string ext = file_extension(p);
    if (ext.empty())
        return error_no_extension;
    std::error_code ec;
    if (read_mode) {
        if (!std::filesystem::exists(std::filesystem::u8path(p), ec))
            return error_no_file;
    } else {
        const int32_t checked = check_write_target(path);
        if (checked != ok)
            return checked;
    }
    // Must be set before open_file(), which picks the file class by it. The comparison is
    // case-sensitive: ".MP4" gets the private format.
    m_is_mp4 = format_by_name && ext == ".mp4";
    m_read_mode = read_mode;
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    const int32_t rc = open_file(p);
    if (rc != ok)
        return rc;
    m_path = p;
    m_cover_path = cover_path ? cover_path : "";
    m_max_file_mib = max_file_mib;
    return ok;
}

// On failure m_file is left null, which the frame methods take as no file open. The nothrow
// allocation turns lack of memory into a code instead of an exception.
int32_t recorder::open_file(const std::string &path)
{
    if (m_is_mp4)
        m_file.reset(new (std::nothrow) CYdMP4RecordFile());
    else
        m_file.reset(new (std::nothrow) CYdPrivateRecordFile());
    if (!m_file)
        return error_no_memory;
    if (m_file->open(path.c_str(), m_read_mode ? 1 : 0, true, nullptr) != 0) {
        m_file.reset();
        return error_open;
    }
    return ok;
}

// A day change reported by the file gives error_write although the frame is stored; m_frame_lost
// stays false then and is true only when the write itself failed.
int32_t recorder::write_frame(const yd_frame &frame)
{
    m_frame_lost = false;
    if (!m_file || m_read_mode || frame.type != frame_event_kind::media || frame.empty() ||
        frame.size < yd_frame_header::size)
        return error_no_extension;
    const yd_frame_header h = yd_frame_header::from(frame.data());
    if (!yd_frame_header::has_magic(h.bytes) || h.payload_length() > frame.size - yd_frame_header::size)
        return error_write;

    // Progress and cover come before the write, so they also count a frame whose write then fails.
    if (progress_callback && key_like(h.frame_type()))
        report_progress(h);
    take_cover_picture(frame);
    m_day_changed = false;
    // Audio is converted just for MP4, and only when it is not AAC yet. The other path writes the
    // header and the stated payload, leaving out any bytes behind them.
    const int32_t rc = m_is_mp4 && h.is_audio() && h.codec() != frame_codec::aac
                           ? transcode_to_aac(frame)
                           : write_record(frame.data(), yd_frame_header::size + h.payload_length());
    m_frame_lost = rc != ok;
    return rc == ok && m_day_changed ? error_write : rc;
}

int32_t recorder::write_record(const uint8_t *record, size_t length)
{
    const int rc = m_file->write_frame(record, length);
    // The file's report of its clock's day change comes with the frame in
    // the file: the rest of an AAC frame's records go on being written, and
    // write_frame tells the change at the end.
    if (rc == CBaseRecordFile::day_changed) {
        m_day_changed = true;
        return ok;
    }
    return rc == 0 ? ok : error_write;
}

// Adds up recorded time between key frames in milliseconds. With stamps at 1000, 3000 and 9000 ms
// the reports are 40, 2040 and 2080: the last step of 6000 exceeds the limit and counts as 40.
void recorder::report_progress(const yd_frame_header &h)
{
    const uint64_t t = h.time_stamp() / 1000;
    if (m_progress_last == 0) {
        m_progress_total = first_progress_ms;
    } else {
        // The difference is taken in the direction that stays positive, because an unsigned
        // subtraction would wrap when the clock goes back.
        uint64_t gap = t > m_progress_last ? t - m_progress_last : m_progress_last - t;
        if (gap > progress_gap_ms)
            gap = first_progress_ms;
        m_progress_total += gap;
    }
    m_progress_last = t;
    char text[64];
    std::snprintf(text, sizeof text, "{\"recorded ms\":%lld}", static_cast<long long>(m_progress_total));
    progress_callback(text, progress_user);
}

// Keeps the first frame and waits for the second, since it may be the virtual key frame that
// completes the picture.
void recorder::take_cover_picture(const yd_frame &frame)
{
    if (m_cover_path.empty() || m_cover_taken)
        return;
    if (m_kept_frame.empty()) {
        m_kept_frame = yd_frame_from_record(frame.data(), frame.size);
        return;
    }
    yd_frame second = yd_frame_from_record(frame.data(), frame.size);
    m_cover_taken = true;
    // The job holds the frames and the path by value and uses no member, so it can run after the
    // recorder is closed or destroyed.
    media_pool().post([first = std::move(m_kept_frame), second = std::move(second), path = m_cover_path]() {
        save_cover_picture(first, second, path);
    });
    // A moved-from frame has no promised content; assigning a new one makes it empty again.
    m_kept_frame = yd_frame();
}

// Collects decoded PCM and encodes it in blocks of the encoder's input size. What does not fill a
// block waits for the next frame: with blocks of 2048 bytes, 5000 readable bytes give two blocks
// and leave 904.
int32_t recorder::transcode_to_aac(const yd_frame &frame)
{
    const yd_frame_header h = yd_frame_header::from(frame.data());
    // The first audio frame fixes rate, channels, sequence and start time for the whole recording.
    // The taken flag is set before the allocation, so a failed one is not repeated and the audio
    // is then written unconverted.
    if (!m_converter && !m_aac_sequence_taken) {
        m_aac_sequence_taken = true;
        m_aac_sequence = static_cast<int32_t>(h.sequence());
        m_aac_time = h.absolute_time();
        m_aac_rate = h.sample_rate() ? static_cast<int32_t>(h.sample_rate()) : 8000;
        m_aac_channels = h.channels() ? h.channels() : 1;
        m_aac_bits = h.bits_per_sample() ? h.bits_per_sample() : 16;
        m_converter.reset(new (std::nothrow) audio_converter(frame_codec::aac));
        if (m_converter) {
            m_converter->open_aac_encoder(m_aac_rate, m_aac_channels, m_aac_bits);
            // The duration is in microseconds: 2048 input bytes of mono sound at 8000 Hz give 2048
            // * 8 * 1000000 / (16 * 1 * 8000) = 128000.
            m_aac_input_size = m_converter->aac_input_size();
            // The encoder's input is always 16-bit PCM, whatever bit count
            // the G.711 header states.
            m_aac_frame_duration = static_cast<uint64_t>(double(m_aac_input_size) * 8 * 1000000.0 /
                                                         (double(pcm_bits) * m_aac_channels * m_aac_rate));
        }
    }
    if (!m_converter)
        return write_record(frame.data(), yd_frame_header::size + h.payload_length());
    if (m_aac_input_size <= 0)
        return error_write;
    m_converter->decode_to_pcm(frame, m_pcm);
    const size_t step = static_cast<size_t>(m_aac_input_size);
    while (m_pcm.readable() >= step) {
        m_output.read_pos = m_output.write_pos = 0;
        int32_t length = 0;
        if (m_converter->encode_from_pcm(reinterpret_cast<const int16_t *>(m_pcm.read_ptr()), m_aac_input_size,
                                         m_output, length, false) != audio_converter::ok) {
            // After an error the waiting PCM is dropped, so the same block is not tried again with
            // the next frame.
            m_pcm.read_pos = m_pcm.write_pos = 0;
            return error_write;
        }
        m_pcm.read_pos += step;
        if (m_pcm.readable() == 0)
            m_pcm.read_pos = m_pcm.write_pos = 0;
        // The encoder's output has room for a frame header in front; the AAC bytes start behind
        // it.
        if (write_aac_frames(m_output.data + yd_frame_header::size, size_t(length)) != ok) {
            m_pcm.read_pos = m_pcm.write_pos = 0;
            return error_write;
        }
    }
    return ok;
}

// Splits the encoder's output into its ADTS frames and gives each a record and header of its own.
// A frame length of 0 means that no whole frame can be found, and ends the loop that could
// otherwise not advance.
int32_t recorder::write_aac_frames(const uint8_t *adts, size_t length)
{
    while (length > 0) {
        const size_t n = adts_frame_length(adts, length);
        if (n == 0)
            return error_write;
        m_aac_record.assign(yd_frame_header::size + n, 0);
        yd_frame_header h;
        h.set_magic();
        h.set_frame_type(yd_frame_header::type_audio);
        h.set_codec(frame_codec::aac);
        // Sequence and time are counted on from the first audio frame instead of being taken from
        // the input, because one input frame may yield no output or several AAC frames. Each
        // record adds exactly one frame duration.
        h.set_sequence(static_cast<uint32_t>(++m_aac_sequence));
        h.set_payload_length(static_cast<uint32_t>(n));
        m_aac_time += m_aac_frame_duration;
        h.set_absolute_time(m_aac_time);
        h.set_time_stamp(m_aac_time);
        h.set_sample_rate(static_cast<uint32_t>(m_aac_rate));
        h.set_channels(static_cast<uint8_t>(m_aac_channels));
        h.set_bits_per_sample(static_cast<uint8_t>(m_aac_bits));
        h.set_unit_length(static_cast<uint16_t>(n));
        std::memcpy(m_aac_record.data(), h.bytes, yd_frame_header::size);
        std::memcpy(m_aac_record.data() + yd_frame_header::size, adts, n);
        if (write_record(m_aac_record.data(), m_aac_record.size()) != ok)
            return error_write;
        adts += n;
        length -= n;
    }
    return ok;
}

void recorder::finish_aac()
{
    // The encoder holds back its last input and the PCM buffer a partial
    // frame: without this the recording's last fraction of a second of
    // sound would be lost.
    if (!m_file || m_read_mode || !m_converter || m_aac_input_size <= 0)
        return;
    // The partial PCM block must go in before the flush, which ends the encoder's stream. Errors
    // are not reported, since the file is about to be closed anyway.
    int32_t length = 0;
    if (m_pcm.readable() > 0) {
        m_output.read_pos = m_output.write_pos = 0;
        if (m_converter->encode_from_pcm(reinterpret_cast<const int16_t *>(m_pcm.read_ptr()),
                                         static_cast<int32_t>(m_pcm.readable()), m_output, length,
                                         false) == audio_converter::ok)
            write_aac_frames(m_output.data + yd_frame_header::size, size_t(length));
        m_pcm.read_pos = m_pcm.write_pos = 0;
    }
    m_output.read_pos = m_output.write_pos = 0;
    if (m_converter->flush(m_output, length) == audio_converter::ok)
        write_aac_frames(m_output.data + yd_frame_header::size, size_t(length));
}

// Any failure to read gives the same end_of_data frame as the real end, so callers can loop until
// they see it.
yd_frame recorder::read_frame()
{
    yd_frame end;
    end.type = frame_event_kind::end_of_data;
    if (!m_file || !m_read_mode)
        return end;
    if (m_read_buffer.empty())
        m_read_buffer.resize(read_buffer_size);
    // Passed in as the room available and read back as the record's length. The second try is made
    // only if the reported length is larger than the buffer and within max_read_size.
    size_t capacity = m_read_buffer.size();
    int rc = m_file->read_frame(m_read_buffer.data(), capacity);
    if (rc != 0 && capacity > m_read_buffer.size() && capacity <= max_read_size) {
        // A record larger than the buffer stays where it is in the file and
        // its length is reported: take it with a buffer of that size.
        m_read_buffer.resize(capacity);
        rc = m_file->read_frame(m_read_buffer.data(), capacity);
    }
    if (rc != 0)
        return end;
    yd_frame frame = yd_frame_from_record(m_read_buffer.data(), capacity);
    return frame.empty() ? end : frame;
}

// Returns the recorder to its initial state so that it can be opened again, and does no harm when
// nothing is open. The progress callback is cleared too, so it has to be set anew for the next
// recording.
int32_t recorder::close()
{
    int32_t rc = ok;
    if (m_file) {
        // The remaining sound is written through m_file, so this must come before the file closes,
        // and before the converter and the PCM buffer are discarded below.
        if (m_is_mp4)
            finish_aac();
        // A failed close matters for a recording, whose data may be incomplete; after reading it
        // is ignored.
        if (m_file->close() != 0 && !m_read_mode)
            rc = error_write;
        m_file.reset();
    }
    m_converter.reset();
    m_pcm = buffer();
    m_output = buffer();
    m_aac_record = std::vector<uint8_t>();
    m_read_buffer = std::vector<uint8_t>();
    m_kept_frame = yd_frame();
    m_path.clear();
    m_cover_path.clear();
    m_is_mp4 = m_read_mode = m_cover_taken = m_aac_sequence_taken = false;
    m_max_file_mib = 0;
    m_aac_input_size = 0;
    m_aac_frame_duration = 0;
    m_aac_sequence = 0;
    m_aac_time = 0;
    m_aac_rate = m_aac_channels = m_aac_bits = 0;
    m_progress_last = m_progress_total = 0;
    progress_callback = nullptr;
    progress_user = nullptr;
    return rc;
}

} // namespace yd_cloud
