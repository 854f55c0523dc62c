#pragma once
// Record download (a found record, or a time range of a channel) and record
// file conversion of the maker's SDK.

#include "playback_api.h"
#include "wrapper_context.h"

#include "ydnet.h"
#include "ydplay.h"

namespace ydw {

// Status text of a download status code.
const char *download_status_text(int code);

// The description of what to download: channel (0), stream type (4), the
// found record (8), record type (28), record types (36 or 56), and in layout
// 3 a 64-bit value at 84. Layout 1 is 64 bytes, 2 is 84 and 3 is 92.
struct download_source_block {
    unsigned char bytes[92];
    int layout;
};
size_t download_block_size(int layout); // 0 for a layout outside 1 to 3

class download_record : public base_instance {
public:
    explicit download_record(wrapper_device_context *context);
    ~download_record() override;

    // By time: "Size" is `size`, and `text` is the record type list (layout
    // 3). By file, layout 3: `text` is the row's JSON text.
    int start(const download_source_block &block, const char *json, sdk_status_callback status, void *user,
              bool byFile, int64_t size, const std::string &text);
    int stop() override;

    uint64_t login_handle = 0;
    uint64_t download = 0;
    sdk_status_callback status_cb = nullptr;
    void *user = nullptr;
    int32_t channel = 0;
    std::string record_text; // `text` of the start, which the SDK is pointed at

    static void on_download_status(int code, uint32_t value, int64_t reserved, void *self);
    static void on_download_text(const char *text, void *self, int64_t a, int64_t b);
    static int on_download_data(const void *data, int64_t length, void *self, int64_t reserved);
};

class convert_file_type : public base_instance {
public:
    convert_file_type();
    ~convert_file_type() override;

    int start(const char *json, sdk_status_callback progress, void *user);
    int stop() override;

    YdPlayPort player = 0;
    void *user = nullptr;
    sdk_status_callback progress_cb = nullptr;

    static int on_conversion_progress(int progress, void *self);
};

} // namespace ydw
