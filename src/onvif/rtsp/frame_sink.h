#pragma once
// Appends one frame record to a frame-buffer stream (the frame-buffer pool
// copies it once).

#include "buffer_view.h"

namespace yd_buffer {
class stream_base;
}

namespace rtsp::rtsp_client {
void append_to_stream(yd_buffer::stream_base &stream, const hl::frame_record &frame);
}
