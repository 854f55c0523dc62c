/*
 * Reads H.264 and H.265 sequence parameter sets and writes the JPEG header that goes before a
 * frame's scan data. The H.264 path takes bytes already cleaned by unescape_rbsp and walks them
 * with sps_bit_reader, while the H.265 path has a reader that drops the escape bytes as it goes.
 * In both, fields have no fixed offsets: each one must be read, even if unused, for the next to be
 * found. A read past the end clears the reader's ok flag, which stays cleared, so callers can
 * check it after a run of reads. make_jpeg_header is independent of these parsers and puts its
 * segments together from fixed Huffman tables and the caller's quantization tables.
 */
#include "param_sets.h"

#include <cstring>

namespace rtsp {

// Takes n bits, highest first. At pos 10 the bit comes from byte 1, shifted down by 7 - 2 = 5.
// After the end, or once ok is false, it gives 0 and moves no further, so a 0 counts as data only
// while ok holds. n may be 0, which ue() uses, and up to 32.
uint32_t sps_bit_reader::u(int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        if (!ok || pos >= size * 8u) {
            ok = false;
            return 0;
        }
        uint32_t bit = (data[pos >> 3] >> (7 - (pos & 7))) & 1u;
        ++pos;
        v = (v << 1) | bit;
    }
    return v;
}

// Exp-Golomb code: count the zeros up to the first 1, then read as many bits again. "00101" has
// two zeros and then 01, so it gives 4 - 1 + 1 = 4.
uint32_t sps_bit_reader::ue()
{
    int zeros = 0;
    while (ok && u(1) == 0) {
        // Past the end u(1) also returns 0, so this check keeps missing data from counting as a
        // leading zero.
        if (!ok)
            return 0;
        // At most 31 zeros are accepted, which keeps the result within 2^32 - 2 and so inside 32
        // bits.
        if (++zeros > 31) {
            ok = false;
            return 0;
        }
    }
    if (!ok)
        return 0;
    uint64_t v = (uint64_t(1) << zeros) - 1 + u(zeros);
    return ok ? static_cast<uint32_t>(v) : 0;
}

// Maps the unsigned codes 0, 1, 2, 3, 4 to 0, 1, -1, 2, -2. ue() never exceeds 2^32 - 2, so k + 1
// cannot wrap.
int32_t sps_bit_reader::se()
{
    uint32_t k = ue();
    if (k & 1)
        return static_cast<int32_t>((k + 1) / 2);
    return -static_cast<int32_t>(k / 2);
}

namespace {

// Maps the order in which coefficients are sent to row-by-row positions: the third one sent, j =
// 2, goes to index 4, the start of the second row.
const uint8_t k_zigzag4x4[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};

void read_scaling_list(sps_bit_reader &r, int *list, int size, uint8_t &use_default)
{
    // Each entry is coded as a difference from the one before, starting from 8. Once next becomes
    // 0 no more deltas are in the stream, and the last value fills the rest of the list.
    int last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0) {
            int delta = r.se();
            next = (last + delta + 256) % 256;
            // A first delta of -8 gives (8 - 8 + 256) % 256 = 0, which asks for the default list.
            // The list itself is then filled with 8s, so readers must look at the flag before the
            // values.
            if (j == 0 && next == 0)
                use_default = 1;
        }
        int value = next == 0 ? last : next;
        // With a null list the values are only consumed, to keep the reader in step with the
        // stream.
        if (list && size == 16)
            list[k_zigzag4x4[j]] = value;
        last = value;
        if (!r.ok)
            return;
    }
}

void read_hrd(sps_bit_reader &r, h264_hrd &h)
{
    h.cpb_cnt_minus1 = r.ue();
    h.bit_rate_scale = r.u(4);
    h.cpb_size_scale = r.u(4);
    // The count is stored less one, hence <=. It comes from the stream, so the loop is also held
    // to 32 entries and ends when the data runs out.
    for (uint32_t i = 0; i <= h.cpb_cnt_minus1 && i < 32 && r.ok; ++i) {
        h.bit_rate_value_minus1[i] = r.ue();
        h.cpb_size_value_minus1[i] = r.ue();
        h.cbr_flag[i] = r.u(1);
    }
    h.initial_cpb_removal_delay_length_minus1 = r.u(5);
    h.cpb_removal_delay_length_minus1 = r.u(5);
    h.dpb_output_delay_length_minus1 = r.u(5);
    h.time_offset_length = r.u(5);
}

void read_vui(sps_bit_reader &r, h264_vui &v)
{
    v.aspect_ratio_info_present_flag = r.u(1);
    if (v.aspect_ratio_info_present_flag) {
        v.aspect_ratio_idc = r.u(8);
        // Only the value 255 is followed by an explicit width and height; for other values those
        // two fields are not in the stream.
        if (v.aspect_ratio_idc == 255) {
            v.sar_width = r.u(16);
            v.sar_height = r.u(16);
        }
    }
    v.overscan_info_present_flag = r.u(1);
    if (v.overscan_info_present_flag)
        v.overscan_appropriate_flag = r.u(1);
    v.video_signal_type_present_flag = r.u(1);
    if (v.video_signal_type_present_flag) {
        v.video_format = r.u(3);
        v.video_full_range_flag = r.u(1);
        v.colour_description_present_flag = r.u(1);
        if (v.colour_description_present_flag) {
            v.colour_primaries = r.u(8);
            v.transfer_characteristics = r.u(8);
            v.matrix_coefficients = r.u(8);
        }
    }
    v.chroma_loc_info_present_flag = r.u(1);
    if (v.chroma_loc_info_present_flag) {
        v.chroma_sample_loc_type_top_field = r.ue();
        v.chroma_sample_loc_type_bottom_field = r.ue();
    }
    v.timing_info_present_flag = r.u(1);
    if (v.timing_info_present_flag) {
        v.num_units_in_tick = r.u(32);
        v.time_scale = r.u(32);
        v.fixed_frame_rate_flag = r.u(1);
    }
    v.nal_hrd_parameters_present_flag = r.u(1);
    if (v.nal_hrd_parameters_present_flag)
        read_hrd(r, v.hrd);
    // Both parameter sets are read into the same hrd, so when both are present the second read
    // overwrites what the first stored.
    v.vcl_hrd_parameters_present_flag = r.u(1);
    if (v.vcl_hrd_parameters_present_flag)
        read_hrd(r, v.hrd);
    // This bit is in the stream only if at least one of the two sets was.
    if (v.nal_hrd_parameters_present_flag || v.vcl_hrd_parameters_present_flag)
        v.low_delay_hrd_flag = r.u(1);
    v.pic_struct_present_flag = r.u(1);
    v.bitstream_restriction_flag = r.u(1);
    if (v.bitstream_restriction_flag) {
        v.motion_vectors_over_pic_boundaries_flag = r.u(1);
        v.max_bytes_per_pic_denom = r.ue();
        v.max_bits_per_mb_denom = r.ue();
        v.log2_max_mv_length_horizontal = r.ue();
        v.log2_max_mv_length_vertical = r.ue();
        v.max_num_reorder_frames = r.ue();
        v.max_dec_frame_buffering = r.ue();
    }
}

} // namespace

// Removes the 03 that follows two zero bytes: 00 00 03 01 becomes 00 00 01. The zero count
// restarts after a removed byte, so 00 00 03 00 00 03 gives four zeros. out is cleared first and
// must not be the storage that data points into.
void unescape_rbsp(const uint8_t *data, size_t size, std::vector<uint8_t> &out)
{
    out.clear();
    out.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && data[i] == 0x03) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        out.push_back(data[i]);
    }
}

// The reader must cover unescaped bytes starting at the profile byte, after the NAL header; it is
// rewound here, so earlier reads do not matter. Fields the stream leaves out keep what the
// caller's struct held, apart from the two defaults set here. There is no return value: check
// size_fields_ok before using the sizes.
void parse_h264_sps(sps_bit_reader &r, h264_sps &s)
{
    r.ok = true;
    r.pos = 0;
    // Profiles outside the list below do not send the chroma format; 1 (4:2:0) then stands.
    s.chroma_format_idc = 1;
    s.profile_idc = r.u(8);
    s.constraint_set0_flag = r.u(1);
    s.constraint_set1_flag = r.u(1);
    s.constraint_set2_flag = r.u(1);
    s.constraint_set3_flag = r.u(1);
    // Skips the four bits between the constraint flags and the level, so that level_idc starts on
    // a byte boundary.
    r.u(4);
    s.level_idc = r.u(8);
    s.seq_parameter_set_id = r.ue();
    if (s.profile_idc == 100 || s.profile_idc == 110 || s.profile_idc == 122 || s.profile_idc == 144) {
        s.chroma_format_idc = static_cast<int32_t>(r.ue());
        if (s.chroma_format_idc == 3)
            s.separate_colour_plane_flag = r.u(1);
        s.bit_depth_luma_minus8 = r.ue();
        s.bit_depth_chroma_minus8 = r.ue();
        r.u(1); // qpprime_y_zero_transform_bypass_flag
        s.seq_scaling_matrix_present_flag = r.u(1);
        if (s.seq_scaling_matrix_present_flag) {
            for (int i = 0; i < 8 && r.ok; ++i) {
                s.seq_scaling_list_present_flag[i] = r.u(1);
                if (s.seq_scaling_list_present_flag[i]) {
                    if (i < 6)
                        read_scaling_list(r, s.scaling_list_4x4[i], 16, s.use_default_scaling_matrix_4x4_flag[i]);
                    else {
                        // The 8x8 lists are not kept, but they must still be read or the fields
                        // after them would be taken from the wrong bits.
                        uint8_t unused = 0;
                        read_scaling_list(r, nullptr, 64, unused);
                    }
                }
            }
        }
    }
    s.log2_max_frame_num_minus4 = r.ue();
    s.pic_order_cnt_type = r.ue();
    if (s.pic_order_cnt_type == 0) {
        s.log2_max_pic_order_cnt_lsb_minus4 = r.ue();
    } else if (s.pic_order_cnt_type == 1) {
        s.delta_pic_order_always_zero_flag = r.u(1);
        s.offset_for_non_ref_pic = r.se();
        s.offset_for_top_to_bottom_field = r.se();
        s.num_ref_frames_in_pic_order_cnt_cycle = r.ue();
        // The stream sets the count, so the loop is held to 256 entries and stops when the data
        // runs out.
        for (uint32_t i = 0; i < s.num_ref_frames_in_pic_order_cnt_cycle && i < 256 && r.ok; ++i)
            s.offset_for_ref_frame[i] = r.se();
    }
    s.max_num_ref_frames = r.ue();
    s.gaps_in_frame_num_value_allowed_flag = r.u(1);
    // Sizes are kept as coded: macroblocks and map units less one, with the crop offsets apart.
    // Nothing is turned into pixels here.
    s.pic_width_in_mbs_minus1 = r.ue();
    s.pic_height_in_map_units_minus1 = r.ue();
    s.frame_mbs_only_flag = r.u(1);
    if (!s.frame_mbs_only_flag)
        s.mb_adaptive_frame_field_flag = r.u(1);
    s.direct_8x8_inference_flag = r.u(1);
    s.frame_cropping_flag = r.u(1);
    if (s.frame_cropping_flag) {
        s.frame_crop_left_offset = r.ue();
        s.frame_crop_right_offset = r.ue();
        s.frame_crop_top_offset = r.ue();
        s.frame_crop_bottom_offset = r.ue();
    }
    // Taken before the VUI is read, so an SPS that is cut or damaged only in its VUI still counts
    // as having usable sizes, even though r.ok ends up false.
    s.size_fields_ok = r.ok;
    s.vui_parameters_present_flag = r.u(1);
    // Set before read_vui, which overwrites it only when the stream carries a colour description.
    s.vui.matrix_coefficients = 2;
    if (s.vui_parameters_present_flag)
        read_vui(r, s.vui);
}

namespace {

// H.265 reader that drops emulation-prevention bytes (00 00 03). A read past
// the end gives zeros and clears ok, as the H.264 reader does, so a cut SPS
// is refused instead of giving sizes made of padding.
struct h265_bit_reader {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    // Unread bits of cur; at 0 the next read has to fetch a byte.
    int bits_left = 0;
    // The run of zero bytes lasts across fetches, because an escape sequence may span several
    // reads.
    int zeros = 0;
    uint8_t cur = 0;
    bool ok = true;

    // Loads the next byte that is not an escape byte. It loops because dropping one means looking
    // at the byte after it, and returns false if the data ends there.
    bool fetch()
    {
        while (pos < size) {
            uint8_t b = data[pos++];
            if (zeros >= 2 && b == 0x03) {
                zeros = 0;
                continue;
            }
            zeros = b == 0 ? zeros + 1 : 0;
            cur = b;
            bits_left = 8;
            return true;
        }
        return false;
    }
    uint32_t u(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (bits_left == 0 && !fetch()) {
                ok = false;
                v <<= 1;
                continue;
            }
            --bits_left;
            v = (v << 1) | ((cur >> bits_left) & 1u);
        }
        return v;
    }
    uint32_t ue()
    {
        int zeros_count = 0;
        while (u(1) == 0) {
            // The ok test ends the loop on exhausted data, where u(1) would go on giving 0. The
            // limit of 31 keeps the value inside 32 bits.
            if (!ok || ++zeros_count > 31) {
                ok = false;
                return 0;
            }
        }
        return static_cast<uint32_t>((uint64_t(1) << zeros_count) - 1 + u(zeros_count));
    }
};

} // namespace

// data starts after the NAL header, with its escape bytes still in place. info is filled along the
// way: profile and level are written before the sizes are checked, and the sizes before the bit
// depths, so use it only when the result is true.
bool parse_h265_sps(const uint8_t *data, size_t length, h265_sps_info &info)
{
    if (!data || length < 20)
        return false;
    h265_bit_reader r{data, length};
    r.u(4); // sps_video_parameter_set_id
    uint32_t max_sub_layers_minus1 = r.u(3);
    r.u(1);
    // Besides refusing a bad stream, this keeps the loops below inside the 8-entry arrays.
    if (max_sub_layers_minus1 > 6)
        return false;
    // profile_tier_level
    r.u(2); // general_profile_space
    r.u(1); // general_tier_flag
    info.general_profile_idc = static_cast<int>(r.u(5));
    r.u(32);
    r.u(32);
    r.u(16); // 48 constraint and reserved bits
    info.general_level_idc = static_cast<int>(r.u(8));
    bool profile_present[8] = {}, level_present[8] = {};
    for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
        profile_present[i] = r.u(1);
        level_present[i] = r.u(1);
    }
    // With sub-layers present, the flag pairs are padded to 8 entries: for a value of 2, two real
    // pairs and six skipped ones make 16 bits. With none, the padding is absent as well.
    if (max_sub_layers_minus1 > 0)
        for (uint32_t i = max_sub_layers_minus1; i < 8; ++i)
            r.u(2);
    // A sub-layer profile takes 88 bits (32 + 32 + 24) and a level 8. Both are skipped, and only
    // where their flag said they are present.
    for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
        if (profile_present[i]) {
            r.u(32);
            r.u(32);
            r.u(24);
        }
        if (level_present[i])
            r.u(8);
    }
    if (r.ue() > 15)
        return false;
    uint32_t chroma = r.ue();
    if (chroma > 3)
        return false;
    if (chroma == 3)
        r.u(1);
    // Sizes and crop offsets are up to 32 bits each: the arithmetic is done in
    // 64 bits, and a size the stream cannot carry is refused, not wrapped.
    int64_t width = r.ue();
    int64_t height = r.ue();
    if (r.u(1)) {
        // The declarators are evaluated from left to right, so the four reads follow the stream's
        // order.
        const int64_t left = r.ue(), right = r.ue(), top = r.ue(), bottom = r.ue();
        // Crop offsets count chroma samples, so they are scaled by the subsampling. In 4:2:0, a
        // height of 1088 with a bottom offset of 4 gives 1088 - 2 * 4 = 1080.
        const int64_t sub_w = (chroma == 1 || chroma == 2) ? 2 : 1;
        const int64_t sub_h = chroma == 1 ? 2 : 1;
        const int64_t crop_w = sub_w * (left + right), crop_h = sub_h * (top + bottom);
        if (crop_w >= width || crop_h >= height)
            return false;
        width -= crop_w;
        height -= crop_h;
    }
    // ok is tested here because a read past the end returns zeros, not an error.
    if (!r.ok || width <= 0 || height <= 0 || width > k_max_h265_dimension || height > k_max_h265_dimension)
        return false;
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    const uint32_t luma_depth = r.ue(), chroma_depth = r.ue();
    // Streams whose luma and chroma bit depths differ are refused, as are those cut off before
    // these two fields.
    return r.ok && luma_depth == chroma_depth;
}

namespace {

const uint8_t lum_dc_codelens[] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t lum_dc_symbols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t lum_ac_codelens[] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
const uint8_t lum_ac_symbols[] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const uint8_t chm_dc_codelens[] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const uint8_t chm_dc_symbols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t chm_ac_codelens[] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const uint8_t chm_ac_symbols[] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Writes one Huffman table segment and returns the position after it. lens holds how many codes
// there are of each length from 1 to 16, so its sum must equal nsyms. In table_class_id the high
// half is 0 for DC or 1 for AC, and the low half is the table number.
uint8_t *huffman(uint8_t *p, const uint8_t *lens, const uint8_t *syms, size_t nsyms, uint8_t table_class_id)
{
    *p++ = 0xFF;
    *p++ = 0xC4;
    // The length counts itself (2 bytes) and the id byte, but not the marker: 12 symbols give 3 +
    // 16 + 12 = 31. The high byte is written as 0, so nsyms may be 236 at most.
    const size_t len = 3 + 16 + nsyms;
    *p++ = 0;
    *p++ = static_cast<uint8_t>(len);
    *p++ = table_class_id;
    std::memcpy(p, lens, 16);
    p += 16;
    std::memcpy(p, syms, nsyms);
    return p + nsyms;
}

} // namespace

// Nothing checks the room in out: the fixed segments take 467 bytes, each quantization table 69
// and a restart interval 6, so two tables with an interval need 611. qtables must hold table_count
// runs of 64 bytes, one after another.
uint32_t make_jpeg_header(uint8_t *out, uint8_t type, uint16_t width_blocks, uint16_t height_blocks,
                          const uint8_t *qtables, int table_count, uint16_t restart_interval)
{
    uint8_t *p = out;
    *p++ = 0xFF;
    *p++ = 0xD8;
    for (int i = 0; i < table_count; ++i) {
        *p++ = 0xFF;
        *p++ = 0xDB;
        *p++ = 0;
        *p++ = 0x43;
        *p++ = static_cast<uint8_t>(i);
        std::memcpy(p, qtables + 64 * i, 64);
        p += 64;
    }
    // An interval of 0 means no restart markers, and the segment is left out.
    if (restart_interval) {
        *p++ = 0xFF;
        *p++ = 0xDD;
        *p++ = 0;
        *p++ = 4;
        *p++ = static_cast<uint8_t>(restart_interval >> 8);
        *p++ = static_cast<uint8_t>(restart_interval);
    }
    // Dimensions come in blocks of 8 pixels: 240 blocks are 1920, written high byte first as 07
    // 80. The luma sampling byte further down ignores bit 0x40 of type: 0 and 0x40 give 0x21
    // (chroma halved across only), other types 0x22 (halved both ways).
    const uint32_t w = uint32_t(width_blocks) * 8, h = uint32_t(height_blocks) * 8;
    *p++ = 0xFF;
    *p++ = 0xC0;
    *p++ = 0;
    *p++ = 17;
    *p++ = 8;
    *p++ = static_cast<uint8_t>(h >> 8);
    *p++ = static_cast<uint8_t>(h);
    *p++ = static_cast<uint8_t>(w >> 8);
    *p++ = static_cast<uint8_t>(w);
    *p++ = 3;
    *p++ = 1;
    *p++ = (type & ~0x40) == 0 ? 0x21 : 0x22;
    *p++ = 0;
    // With any count other than two, the chroma components share table 0 with luma.
    const uint8_t chroma_table = table_count == 2 ? 1 : 0;
    for (uint8_t c = 2; c <= 3; ++c) {
        *p++ = c;
        *p++ = 0x11;
        *p++ = chroma_table;
    }
    // The ids must match the scan header below, where the first component uses DC and AC table 0
    // and the other two use table 1 (0x11).
    p = huffman(p, lum_dc_codelens, lum_dc_symbols, sizeof lum_dc_symbols, 0x00);
    p = huffman(p, lum_ac_codelens, lum_ac_symbols, sizeof lum_ac_symbols, 0x10);
    p = huffman(p, chm_dc_codelens, chm_dc_symbols, sizeof chm_dc_symbols, 0x01);
    p = huffman(p, chm_ac_codelens, chm_ac_symbols, sizeof chm_ac_symbols, 0x11);
    *p++ = 0xFF;
    *p++ = 0xDA;
    *p++ = 0;
    *p++ = 12;
    *p++ = 3;
    *p++ = 1;
    *p++ = 0;
    *p++ = 2;
    *p++ = 0x11;
    *p++ = 3;
    *p++ = 0x11;
    *p++ = 0;
    *p++ = 63;
    *p++ = 0;
    // The scan header is the last segment, so the entropy-coded data belongs directly at out plus
    // this length.
    return static_cast<uint32_t>(p - out);
}

} // namespace rtsp
