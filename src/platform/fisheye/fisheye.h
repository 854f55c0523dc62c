// Fisheye dewarping: the six calls the renderers make, and the records they
// hand over. A handle keeps one remap table (target pixel -> source pixel),
// built again only when the mode, the picture size, the target size or the
// virtual view changes; every picture is then one pass over that table.
//
// Geometry: an equidistant fisheye looking down from a ceiling, its circle
// centred in the picture with the radius of half the picture's shorter side,
// covering 180 degrees (90 from the axis to the rim).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Display modes. 41 is "off": the picture is drawn as it comes, scaled.
enum FishEyeMode : std::int32_t {
  FISHEYE_MODE_ORIGINAL = 0,     // the fisheye circle as it is, scaled to the target
  FISHEYE_MODE_PANORAMA_360 = 1, // columns run once round the azimuth from the view's pan
  FISHEYE_MODE_PANORAMA_180 = 2, // the half round the view's pan
  FISHEYE_MODE_PTZ = 3,          // one virtual PTZ view
  FISHEYE_MODE_QUAD_PTZ = 4,     // four virtual views, 90 degrees apart
  FISHEYE_MODE_OFF = 41,
};

// Format code of an I420 picture in FishEyeSource.
constexpr std::int32_t FISHEYE_FORMAT_I420 = 20;

struct FishEyeSource {
  std::int32_t format;         // FISHEYE_FORMAT_I420
  std::uint8_t reserved0[4];
  const std::uint8_t* plane[3];
  std::uint8_t reserved1[12];
  std::int32_t width[3];
  std::int32_t height[3];
  std::int32_t stride[3];
  std::uint8_t reserved2[24];
};

struct FishEyeTarget {
  std::int32_t x;
  std::int32_t y;
  float width;
  float height;
};

// Where the dewarped picture goes. The maker's library paints into a window
// of the system; here the "window" is this sink: the library calls `draw` with
// a top-down RGB32 picture of the target's size (valid during the call only).
struct FishEyeWindow {
  void (*draw)(void* user, const std::uint32_t* rgb, int width, int height, int stride_bytes);
  void* user;
};

struct FishEyeInit {
  std::uint8_t reserved0[40];
  FishEyeWindow* window;
  std::uint8_t reserved1[8];
};

// Control record: kind 0 PTZ (code = direction 0..10, speed, zoom direction,
// start flag), kind 1 mouse (code 0 move, 1 wheel, 2 left down, 3 left up,
// 4 left double click, 5 right double click; x, y in target pixels, wheel delta).
struct FishEyeControl {
  std::uint8_t reserved0[4];
  std::int32_t kind;
  std::uint8_t reserved1[8];
  std::int32_t code;
  float x_or_speed;
  float y_or_zoom;
  union {
    float mouse_delta;
    std::uint8_t start;
  };
  std::uint8_t reserved2[256];
};

constexpr std::size_t FISHEYE_WORK_AREA_SIZE = 952;

typedef void* FishEyeHandle;

FishEyeHandle fishEyeCreate();
int fishEyeInit(FishEyeHandle handle, const FishEyeInit* init, std::int32_t mode);
int fishEyeSetMode(FishEyeHandle handle, std::int32_t mode);
int fishEyeCorrect(FishEyeHandle handle, const FishEyeSource* source, void* work_area,
                   const FishEyeTarget* target);
// 1 accepted, 0 refused.
std::uint8_t fishEyeUIControl(FishEyeHandle handle, const FishEyeControl* control);
void fishEyeRealese(FishEyeHandle* handle);

}  // extern "C"

static_assert(sizeof(FishEyeSource) == 104 && offsetof(FishEyeSource, plane) == 8 &&
                  offsetof(FishEyeSource, width) == 44 && offsetof(FishEyeSource, height) == 56 &&
                  offsetof(FishEyeSource, stride) == 68,
              "fisheye source record");
static_assert(sizeof(FishEyeTarget) == 16 && offsetof(FishEyeTarget, width) == 8, "fisheye target record");
static_assert(sizeof(FishEyeInit) == 56 && offsetof(FishEyeInit, window) == 40, "fisheye init record");
static_assert(sizeof(FishEyeControl) == 288 && offsetof(FishEyeControl, kind) == 4 &&
                  offsetof(FishEyeControl, code) == 16 && offsetof(FishEyeControl, x_or_speed) == 20 &&
                  offsetof(FishEyeControl, y_or_zoom) == 24 && offsetof(FishEyeControl, start) == 28 &&
                  offsetof(FishEyeControl, mouse_delta) == 28,
              "fisheye control record");

namespace fisheye {

// Whether `mode` is one this library shows (41 included).
bool modeKnown(std::int32_t mode);

// What a handle looks at and how often its table was built (for tests).
struct ViewState {
  double pan_deg;   // azimuth of the view
  double tilt_deg;  // angle from the lens axis
  double fov_deg;   // horizontal field of a PTZ view
  int mode;
  int table_builds;
};
bool viewState(FishEyeHandle handle, ViewState* out);

}  // namespace fisheye
