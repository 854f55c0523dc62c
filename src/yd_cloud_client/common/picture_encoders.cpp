#include "picture_encoders.h"

#include <csetjmp>
#include <cstring>

#include <png.h>
#include <turbojpeg.h>

namespace yd_cloud {

namespace {

void put_le(std::vector<uint8_t> &out, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
}

bool encode_bmp(const uint8_t *bgr, int32_t width, int32_t height, std::vector<uint8_t> &out) {
  if (!bgr || width <= 0 || height <= 0) return false;
  uint64_t row = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
  uint64_t image = row * uint64_t(height);
  if (image + 54 > 0xFFFFFFFFull) return false;
  out.assign(size_t(54 + image), 0);
  out[0] = 'B';
  out[1] = 'M';
  put_le(out, 2, uint32_t(54 + image), 4);
  put_le(out, 10, 54, 4);
  put_le(out, 14, 40, 4);
  put_le(out, 18, uint32_t(width), 4);
  put_le(out, 22, uint32_t(height), 4);  // bottom-up rows
  put_le(out, 26, 1, 2);
  put_le(out, 28, 24, 2);
  put_le(out, 34, uint32_t(image), 4);
  put_le(out, 38, 2835, 4);  // 72 dpi
  put_le(out, 42, 2835, 4);
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(out.data() + 54 + row * uint64_t(height - 1 - y), bgr + uint64_t(y) * uint64_t(width) * 3,
                size_t(width) * 3);
  return true;
}

void png_append(png_structp png, png_bytep data, png_size_t length) {
  auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

bool encode_png(const uint8_t *bgr, int32_t width, int32_t height, std::vector<uint8_t> &out) {
  if (!bgr || width <= 0 || height <= 0) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  out.clear();
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return false;
  }
  png_set_write_fn(png, &out, png_append, nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  for (int32_t y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(bgr + uint64_t(y) * uint64_t(width) * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool encode_jpeg(const uint8_t *bgr, int32_t width, int32_t height, std::vector<uint8_t> &out) {
  if (!bgr || width <= 0 || height <= 0) return false;
  tjhandle tj = tjInitCompress();
  if (!tj) return false;
  unsigned char *jpeg = nullptr;
  unsigned long size = 0;
  // libjpeg's customary default quality, as the encoder is given no options.
  int r = tjCompress2(tj, bgr, width, width * 3, height, TJPF_BGR, &jpeg, &size, TJSAMP_420, 75, 0);
  bool ok = r == 0 && jpeg && size > 0;
  if (ok) out.assign(jpeg, jpeg + size);
  if (jpeg) tjFree(jpeg);
  tjDestroy(tj);
  return ok;
}

}  // namespace

image_encoder find_image_encoder(const std::string &mime) {
  if (mime == "image/png") return encode_png;
  if (mime == "image/jpeg") return encode_jpeg;
  if (mime == "image/bmp") return encode_bmp;
  return nullptr;
}

const picture_encoders &gdiplus_instance() {
  static const picture_encoders state = [] {
    picture_encoders s;
    s.png = find_image_encoder("image/png");
    s.jpeg = find_image_encoder("image/jpeg");
    s.bmp = find_image_encoder("image/bmp");
    return s;
  }();
  return state;
}

}  // namespace yd_cloud
