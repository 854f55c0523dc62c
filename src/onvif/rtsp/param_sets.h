#pragma once
// Stateless bit-stream routines: H.264 and H.265 sequence parameter sets
// (for the picture size) and the JPEG header of an RTP/JPEG frame.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtsp {

struct sps_bit_reader {
    const uint8_t *data = nullptr;
    uint32_t size = 0;
    uint32_t pos = 0; // in bits
    bool ok = true;

    uint32_t u(int n);
    uint32_t ue();
    int32_t se();
};

struct h264_hrd {
    uint32_t cpb_cnt_minus1, bit_rate_scale, cpb_size_scale;
    uint32_t bit_rate_value_minus1[32], cpb_size_value_minus1[32], cbr_flag[32];
    uint32_t initial_cpb_removal_delay_length_minus1, cpb_removal_delay_length_minus1,
        dpb_output_delay_length_minus1, time_offset_length;
};

struct h264_vui {
    uint8_t aspect_ratio_info_present_flag;
    uint32_t aspect_ratio_idc, sar_width, sar_height;
    uint8_t overscan_info_present_flag, overscan_appropriate_flag, video_signal_type_present_flag;
    uint32_t video_format;
    uint8_t video_full_range_flag, colour_description_present_flag;
    uint32_t colour_primaries, transfer_characteristics, matrix_coefficients;
    uint8_t chroma_loc_info_present_flag;
    uint32_t chroma_sample_loc_type_top_field, chroma_sample_loc_type_bottom_field;
    uint8_t timing_info_present_flag;
    uint32_t num_units_in_tick, time_scale;
    uint8_t fixed_frame_rate_flag, nal_hrd_parameters_present_flag;
    h264_hrd hrd;
    uint8_t vcl_hrd_parameters_present_flag, low_delay_hrd_flag, pic_struct_present_flag,
        bitstream_restriction_flag, motion_vectors_over_pic_boundaries_flag;
    uint32_t max_bytes_per_pic_denom, max_bits_per_mb_denom, log2_max_mv_length_horizontal,
        log2_max_mv_length_vertical, max_num_reorder_frames, max_dec_frame_buffering;
};

struct h264_sps {
    uint32_t profile_idc;
    uint8_t constraint_set0_flag, constraint_set1_flag, constraint_set2_flag, constraint_set3_flag;
    uint32_t level_idc, seq_parameter_set_id;
    int32_t chroma_format_idc;
    uint8_t seq_scaling_matrix_present_flag;
    uint32_t seq_scaling_list_present_flag[8];
    int scaling_list_4x4[6][16];
    uint8_t use_default_scaling_matrix_4x4_flag[6];
    uint32_t bit_depth_luma_minus8, bit_depth_chroma_minus8;
    uint32_t log2_max_frame_num_minus4, pic_order_cnt_type, log2_max_pic_order_cnt_lsb_minus4;
    uint8_t delta_pic_order_always_zero_flag;
    int32_t offset_for_non_ref_pic, offset_for_top_to_bottom_field;
    uint32_t num_ref_frames_in_pic_order_cnt_cycle;
    int32_t offset_for_ref_frame[256];
    uint32_t max_num_ref_frames;
    uint8_t gaps_in_frame_num_value_allowed_flag;
    uint32_t pic_width_in_mbs_minus1, pic_height_in_map_units_minus1;
    uint8_t frame_mbs_only_flag, mb_adaptive_frame_field_flag, direct_8x8_inference_flag, frame_cropping_flag;
    uint32_t frame_crop_left_offset, frame_crop_right_offset, frame_crop_top_offset, frame_crop_bottom_offset;
    uint8_t vui_parameters_present_flag;
    h264_vui vui;
    uint32_t separate_colour_plane_flag;
    // Whether the reader was still within the data after the cropping fields
    // (everything the picture size needs).
    uint8_t size_fields_ok;
};

// Removes emulation-prevention bytes (00 00 03 -> 00 00).
void unescape_rbsp(const uint8_t *data, size_t size, std::vector<uint8_t> &out);

// Reads the SPS payload (after the one-byte NAL header) into a zero-filled record.
void parse_h264_sps(sps_bit_reader &reader, h264_sps &sps);

struct h265_sps_info {
    int width = 0, height = 0, general_profile_idc = 0, general_level_idc = 0;
};
// data: the SPS payload after the two-byte NAL header.
// The largest picture side an H.265 stream can carry: the highest level's
// picture size (35,651,584 samples) allows no side beyond sqrt(8 * that).
constexpr int64_t k_max_h265_dimension = 16888;

bool parse_h265_sps(const uint8_t *data, size_t length, h265_sps_info &info);

// Builds the JPEG header for RTP/JPEG scan data; returns its length. `out` must
// hold at least 473 + 69 * table_count bytes.
uint32_t make_jpeg_header(uint8_t *out, uint8_t type, uint16_t width_blocks, uint16_t height_blocks,
                          const uint8_t *qtables, int table_count, uint16_t restart_interval);

} // namespace rtsp
