#pragma once
// The image encoders behind picture saving: 24-bit BMP written here, PNG by
// libpng and JPEG by libjpeg-turbo at its default quality. They are looked
// up once per process by MIME type, as the savers expect.

#include <cstdint>
#include <string>
#include <vector>

namespace yd_cloud {

// Encodes a top-down image of blue, green, red bytes (stride width x 3).
using image_encoder = bool (*)(const uint8_t *bgr, int32_t width, int32_t height, std::vector<uint8_t> &out);

struct picture_encoders {
  image_encoder png = nullptr;
  image_encoder jpeg = nullptr;
  image_encoder bmp = nullptr;
  // The encoder of a save format (0 BMP, 1 PNG, else JPEG); may be null.
  image_encoder for_format(int32_t format) const { return format == 0 ? bmp : format == 1 ? png : jpeg; }
};

// Made on the first call (thread-safe), kept to the end of the process.
const picture_encoders &gdiplus_instance();

// The encoders under the MIME types they answer to.
image_encoder find_image_encoder(const std::string &mime);

}  // namespace yd_cloud
