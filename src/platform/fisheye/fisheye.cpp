/*
 * Turns I420 fisheye pictures into RGB32 views and hands them to the window's draw function.
 * Control calls change only the mode, the angles and the scan or drag state of a handle; their
 * effect appears with the next picture. That picture call advances a running scan, rebuilds the
 * pixel table if its inputs changed, converts the colours through the table and then draws. A
 * handle must be created first, and until init gives it a window the pictures are computed but not
 * drawn. Calls on one handle take turns on its mutex, except creation and release.
 */
#include "fisheye.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
// Horizontal field in degrees. The upper limit stays well below 180, where the tangent in ptzPixel
// would grow without bound and the focal length would fall to zero.
constexpr double kMinFov = 15.0, kMaxFov = 150.0, kDefaultFov = 90.0;
constexpr double kMaxTilt = 90.0;
constexpr double kDefaultTilt = 60.0;
// Angle range of the panoramas' rows, from the rim inwards.
constexpr double kPanoramaTopTilt = 90.0, kPanoramaBottomTilt = 10.0;

// The object behind a handle. The view fields say what is wanted, the t fields what the table was
// last built from; tableCurrent compares the two sets.
struct Fisheye {
  std::mutex mutex;
  FishEyeWindow* window = nullptr;
  int mode = FISHEYE_MODE_OFF;
  double pan = 0, tilt = kDefaultTilt, fov = kDefaultFov;
  bool scanning = false;
  // Degrees of pan added per corrected picture, so the scan's pace follows the picture rate.
  double scanStep = 0;
  // Mouse drag.
  bool dragging = false;
  float dragX = 0, dragY = 0;
  // Table and what it was built for.
  std::vector<std::int32_t> lumaIndex, chromaIndex;  // -1: outside the circle (black)
  // No known mode is -1, so the first picture always builds a table.
  int tMode = -1, tSrcW = 0, tSrcH = 0, tYStride = 0, tUVStride = 0, tDstW = 0, tDstH = 0;
  double tPan = 0, tTilt = 0, tFov = 0;
  int builds = 0;
  int lastW = 0, lastH = 0;  // last target size, for mouse movements
  std::vector<std::uint32_t> out;
};

double wrapDeg(double a) {
  // fmod keeps the sign of its argument: -370 gives -10, which becomes 350.
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}

// Source pixel of the ray at angle theta from the axis and azimuth phi, or
// false outside the circle.
bool project(double theta, double phi, double cx, double cy, double radius, int w, int h, int* sx, int* sy) {
  // The small tolerance keeps a ray on the rim from being lost to rounding.
  if (theta < 0 || theta > kPi / 2 + 1e-9) return false;
  // Distance from the centre grows linearly with the angle: with a radius of 500, 45 degrees lands
  // 250 pixels out.
  const double r = radius * theta / (kPi / 2);
  const int x = static_cast<int>(std::floor(cx + r * std::cos(phi)));
  const int y = static_cast<int>(std::floor(cy + r * std::sin(phi)));
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  *sx = x;
  *sy = y;
  return true;
}

// Source pixel seen through a virtual camera with the given pan, tilt and
// horizontal field, at (u, v) of a vw x vh view.
bool ptzPixel(double pan, double tilt, double fov, int u, int v, int vw, int vh, double cx, double cy,
              double radius, int w, int h, int* sx, int* sy) {
  // Focal length in pixels: a 640 wide view with a 90 degree field gives 320.
  const double f = (vw / 2.0) / std::tan(fov * kDeg / 2);
  double x = (u + 0.5 - vw / 2.0), y = (v + 0.5 - vh / 2.0), z = f;
  const double n = std::sqrt(x * x + y * y + z * z);
  x /= n, y /= n, z /= n;
  // Tilt about the y axis, then pan about the lens axis: the view's centre
  // points at (sin t cos p, sin t sin p, cos t). Image "up" is towards the rim.
  const double t = tilt * kDeg, p = pan * kDeg;
  // Right vector of the view: along the azimuth direction; down vector: towards the centre.
  const double fx = std::sin(t) * std::cos(p), fy = std::sin(t) * std::sin(p), fz = std::cos(t);
  const double rx = -std::sin(p), ry = std::cos(p), rz = 0;
  // down = towards the lens axis = -(d forward / d tilt)
  const double dx = -std::cos(t) * std::cos(p), dy = -std::cos(t) * std::sin(p), dz = std::sin(t);
  // Sum of the forward, right and down vectors, weighted by the ray's own coordinates. At pan 0
  // and tilt 60 the central ray is about (0.87, 0, 0.5), which is 60 degrees from the axis, so it
  // lands two thirds of the radius to the right of the circle's centre.
  const double wx = z * fx + x * rx + y * dx;
  const double wy = z * fy + x * ry + y * dy;
  const double wz = z * fz + x * rz + y * dz;
  // Rounding can push wz slightly past 1, for which acos would return NaN.
  const double theta = std::acos(std::max(-1.0, std::min(1.0, wz)));
  const double phi = std::atan2(wy, wx);
  return project(theta, phi, cx, cy, radius, w, h, sx, sy);
}

void buildTable(Fisheye& fe, int w, int h, int ys, int uvs, int dw, int dh) {
  const std::size_t count = static_cast<std::size_t>(dw) * dh;
  // Every entry starts as black, so pixels whose ray misses the source need no further handling
  // and nothing remains of an earlier target size.
  fe.lumaIndex.assign(count, -1);
  fe.chromaIndex.assign(count, -1);
  const double cx = w / 2.0, cy = h / 2.0, radius = std::min(w, h) / 2.0;
  auto put = [&](int u, int v, int sx, int sy) {
    const std::size_t i = static_cast<std::size_t>(v) * dw + u;
    // Offsets include the strides, which is why a stride change also calls for a new table. With
    // strides 640 and 320, source pixel (101, 51) gives luma 32741 and chroma 25 * 320 + 50 =
    // 8050.
    fe.lumaIndex[i] = sy * ys + sx;
    fe.chromaIndex[i] = (sy / 2) * uvs + sx / 2;
  };
  for (int v = 0; v < dh; ++v) {
    for (int u = 0; u < dw; ++u) {
      int sx = 0, sy = 0;
      bool ok = false;
      switch (fe.mode) {
        case FISHEYE_MODE_PANORAMA_360:
        case FISHEYE_MODE_PANORAMA_180: {
          const double span = fe.mode == FISHEYE_MODE_PANORAMA_360 ? 360.0 : 180.0;
          // The full panorama has the pan at its left edge, the half panorama has it in the
          // middle. A negative start is harmless to sine and cosine.
          const double start = fe.mode == FISHEYE_MODE_PANORAMA_360 ? fe.pan : fe.pan - 90.0;
          const double phi = (start + span * (u + 0.5) / dw) * kDeg;
          // Rows are sampled at their centres: of 8 rows, the first looks at 85 degrees and the
          // last at 15.
          const double theta =
              (kPanoramaTopTilt + (kPanoramaBottomTilt - kPanoramaTopTilt) * (v + 0.5) / dh) * kDeg;
          ok = project(theta, phi, cx, cy, radius, w, h, &sx, &sy);
          break;
        }
        case FISHEYE_MODE_PTZ:
          ok = ptzPixel(fe.pan, fe.tilt, fe.fov, u, v, dw, dh, cx, cy, radius, w, h, &sx, &sy);
          break;
        case FISHEYE_MODE_QUAD_PTZ: {
          // At least 1, so a target one pixel wide or high does not divide by zero below.
          const int qw = std::max(1, dw / 2), qh = std::max(1, dh / 2);
          // An odd size leaves one column or row over, which the limit of 1 gives to the right or
          // lower view: at width 5, column 4 becomes column 2 of the right view.
          const int qx = std::min(1, u / qw), qy = std::min(1, v / qh);
          const int quadrant = qy * 2 + qx;
          ok = ptzPixel(fe.pan + 90.0 * quadrant, fe.tilt, fe.fov, u - qx * qw, v - qy * qh, qw, qh, cx, cy,
                        radius, w, h, &sx, &sy);
          break;
        }
        default: {  // original circle, and off: the whole picture scaled
          sx = std::min(w - 1, static_cast<int>(static_cast<long long>(u) * w / dw));
          sy = std::min(h - 1, static_cast<int>(static_cast<long long>(v) * h / dh));
          ok = true;
          break;
        }
      }
      if (ok) put(u, v, sx, sy);
    }
  }
  // Record the inputs last used; a new input to the table must be added here and in tableCurrent,
  // or pictures would keep using an outdated table.
  fe.tMode = fe.mode, fe.tSrcW = w, fe.tSrcH = h, fe.tYStride = ys, fe.tUVStride = uvs;
  fe.tDstW = dw, fe.tDstH = dh, fe.tPan = fe.pan, fe.tTilt = fe.tilt, fe.tFov = fe.fov;
  ++fe.builds;
}

bool tableCurrent(const Fisheye& fe, int w, int h, int ys, int uvs, int dw, int dh) {
  // Exact comparison of the doubles works because buildTable stored plain copies of them.
  return fe.tMode == fe.mode && fe.tSrcW == w && fe.tSrcH == h && fe.tYStride == ys && fe.tUVStride == uvs &&
         fe.tDstW == dw && fe.tDstH == dh && fe.tPan == fe.pan && fe.tTilt == fe.tilt && fe.tFov == fe.fov;
}

inline std::uint8_t clamp8(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// BT.601 limited range.
inline std::uint32_t rgbOf(int y, int u, int v) {
  // Fixed point with 256 as one; adding 128 before the shift rounds. Luma 16 with neutral chroma
  // gives 0, and 235 gives 65390 >> 8 = 255.
  const int c = (y - 16) * 298, d = u - 128, e = v - 128;
  const int r = (c + 409 * e + 128) >> 8;
  const int g = (c - 100 * d - 208 * e + 128) >> 8;
  const int b = (c + 516 * d + 128) >> 8;
  return 0xff000000u | (std::uint32_t(clamp8(r)) << 16) | (std::uint32_t(clamp8(g)) << 8) | clamp8(b);
}

void moveView(Fisheye& fe, double dPan, double dTilt) {
  fe.pan = wrapDeg(fe.pan + dPan);
  // Tilt stops at the axis (0) and at the rim (90) instead of wrapping as pan does.
  fe.tilt = std::max(0.0, std::min(kMaxTilt, fe.tilt + dTilt));
}

// A factor below 1 narrows the field and so magnifies: 90 * 0.8 = 72.
void zoomView(Fisheye& fe, double factor) { fe.fov = std::max(kMinFov, std::min(kMaxFov, fe.fov * factor)); }

bool finite(float v) { return std::isfinite(v); }

}  // namespace

extern "C" {

// Answers null when memory runs out, as an exception must not leave through the C interface here.
FishEyeHandle fishEyeCreate() { return new (std::nothrow) Fisheye; }

int fishEyeInit(FishEyeHandle handle, const FishEyeInit* init, std::int32_t mode) {
  if (!handle || !init) return -1;
  auto* fe = static_cast<Fisheye*>(handle);
  std::lock_guard<std::mutex> lock(fe->mutex);
  // Only the pointer is kept, and each picture reads through it, so the window record must outlive
  // its use by the handle.
  fe->window = init->window;
  // An unknown mode becomes "off" here, while fishEyeSetMode refuses it and keeps the current one.
  fe->mode = fisheye::modeKnown(mode) ? mode : FISHEYE_MODE_OFF;
  return 0;
}

int fishEyeSetMode(FishEyeHandle handle, std::int32_t mode) {
  if (!handle || !fisheye::modeKnown(mode)) return -1;
  auto* fe = static_cast<Fisheye*>(handle);
  std::lock_guard<std::mutex> lock(fe->mutex);
  fe->mode = mode;
  return 0;
}

int fishEyeCorrect(FishEyeHandle handle, const FishEyeSource* s, void* /*work_area*/, const FishEyeTarget* t) {
  if (!handle || !s || !t) return -1;
  auto* fe = static_cast<Fisheye*>(handle);
  std::lock_guard<std::mutex> lock(fe->mutex);
  if (s->format != FISHEYE_FORMAT_I420 || !s->plane[0] || !s->plane[1] || !s->plane[2]) return -1;
  const int w = s->width[0], h = s->height[0];
  const int ys = s->stride[0], us = s->stride[1];
  // Both chroma planes must share one stride because a single chroma index serves U and V.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || ys < w || us < (w + 1) / 2 || s->stride[2] != us ||
      s->width[1] < w / 2 || s->height[1] < h / 2)
    return -1;
  // Written as a negated condition so that a NaN size, for which every comparison is false, is
  // refused too.
  if (!(t->width >= 1 && t->height >= 1 && t->width <= 16384 && t->height <= 16384)) return -1;
  const int dw = static_cast<int>(t->width), dh = static_cast<int>(t->height);
  fe->lastW = dw, fe->lastH = dh;
  // Must come before the table check, so that this picture already shows the new pan. A running
  // scan therefore rebuilds the table for each picture.
  if (fe->scanning) moveView(*fe, fe->scanStep, 0);
  if (!tableCurrent(*fe, w, h, ys, us, dw, dh)) buildTable(*fe, w, h, ys, us, dw, dh);
  fe->out.resize(static_cast<std::size_t>(dw) * dh);
  const std::uint8_t *Y = s->plane[0], *U = s->plane[1], *V = s->plane[2];
  for (std::size_t i = 0; i < fe->out.size(); ++i) {
    const std::int32_t l = fe->lumaIndex[i];
    if (l < 0) {
      fe->out[i] = 0xff000000u;
      continue;
    }
    const std::int32_t c = fe->chromaIndex[i];
    fe->out[i] = rgbOf(Y[l], U[c], V[c]);
  }
  // Runs with the mutex held: draw must not call back into the same handle, which would lock it
  // twice.
  if (fe->window && fe->window->draw) fe->window->draw(fe->window->user, fe->out.data(), dw, dh, dw * 4);
  return 0;
}

std::uint8_t fishEyeUIControl(FishEyeHandle handle, const FishEyeControl* c) {
  if (!handle || !c) return 0;
  auto* fe = static_cast<Fisheye*>(handle);
  std::lock_guard<std::mutex> lock(fe->mutex);
  // Checked for both kinds, so even a button record with a NaN position is refused.
  if (!finite(c->x_or_speed) || !finite(c->y_or_zoom)) return 0;
  if (c->kind == 0) {
    if (c->code < 0 || c->code > 10 || c->x_or_speed < 0) return 0;
    // One step per start; the speed (0.1 per unit of the caller's speed) sets its size.
    const double step = 10.0 * std::max(0.1f, c->x_or_speed);
    // start shares its storage with mouse_delta; kind decides which of them is valid.
    const bool start = c->start != 0;
    // Pan and tilt signs by direction code, with tilt counted downwards and negated in the call.
    // Code 2 at speed 0.5 has a step of 5 and raises tilt 60 to 65.
    static const int dirs[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    if (c->code < 8) {
      // Up turns towards the rim (the horizon of a ceiling camera), down towards the axis.
      if (start) moveView(*fe, dirs[c->code][0] * step, -dirs[c->code][1] * step);
    } else if (c->code < 10) {
      // A nonzero zoom value overrides the code; otherwise 8 zooms in and 9 out. The two factors
      // are reciprocal, so in and out cancel unless a limit was hit.
      const double dir = c->y_or_zoom != 0 ? c->y_or_zoom : (c->code == 8 ? 1.0 : -1.0);
      if (start) zoomView(*fe, dir > 0 ? 0.8 : 1.25);
    } else {
      // Unlike the other codes, a record without the start flag has an effect here: it ends the
      // scan.
      fe->scanning = start;
      fe->scanStep = step / 10.0;
    }
    return 1;
  }
  if (c->kind == 1) {
    if (!finite(c->mouse_delta)) return 0;
    const float x = c->x_or_speed, y = c->y_or_zoom;
    switch (c->code) {
      case 0:  // move: a drag turns the view by the part of the field crossed
        // The last size is zero until a picture has been accepted, and is the divisor below.
        if (fe->dragging && fe->lastW > 0 && fe->lastH > 0) {
          // Dragging 64 pixels right in a 640 wide target at a field of 90 turns the pan by -9
          // degrees.
          const double dPan = -(x - fe->dragX) / fe->lastW * fe->fov;
          // The height cancels out, so both axes turn by the same angle per pixel.
          const double dTilt = (y - fe->dragY) / fe->lastH * fe->fov * fe->lastH / fe->lastW;
          moveView(*fe, dPan, dTilt);
        }
        // Each move becomes the new reference, so the next one adds only its own distance.
        fe->dragX = x, fe->dragY = y;
        return 1;
      case 1:  // wheel: 120 per notch, forward zooms in
        // One notch forward takes 90 to 81, one back takes it to 100.
        zoomView(*fe, std::pow(0.9, c->mouse_delta / 120.0));
        return 1;
      case 2:
        fe->dragging = true, fe->dragX = x, fe->dragY = y;
        return 1;
      case 3:
        fe->dragging = false;
        return 1;
      case 4:
      case 5:  // double clicks put the view back where it started
        fe->pan = 0, fe->tilt = kDefaultTilt, fe->fov = kDefaultFov, fe->scanning = false;
        return 1;
      default:
        return 0;
    }
  }
  return 0;
}

// Takes no lock, so no other call may still be using the handle. Clearing the caller's variable
// makes a second release through it do nothing, but other copies of the handle stay dangling.
void fishEyeRealese(FishEyeHandle* handle) {
  if (!handle || !*handle) return;
  delete static_cast<Fisheye*>(*handle);
  *handle = nullptr;
}

}  // extern "C"

namespace fisheye {

bool modeKnown(std::int32_t mode) {
  // Values 5 to 40 lie between the two accepted ranges and are refused.
  return (mode >= FISHEYE_MODE_ORIGINAL && mode <= FISHEYE_MODE_QUAD_PTZ) || mode == FISHEYE_MODE_OFF;
}

bool viewState(FishEyeHandle handle, ViewState* out) {
  if (!handle || !out) return false;
  auto* fe = static_cast<Fisheye*>(handle);
  // The lock makes the copied values belong together, even while another thread moves the view.
  std::lock_guard<std::mutex> lock(fe->mutex);
  *out = ViewState{fe->pan, fe->tilt, fe->fov, fe->mode, fe->builds};
  return true;
}

}  // namespace fisheye
