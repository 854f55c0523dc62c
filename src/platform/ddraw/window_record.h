/* What a window handle points to on this platform, which has no system
 * window handles to give: a window record of the caller's. A memory window
 * is a pixel buffer of the caller's (0xAARRGGBB, alpha 0xFF), an X11 window
 * is a window on a display the caller opened. Rendering writes the pixels and
 * then counts the picture in `presented` (read it with an atomic load). */
#ifndef YD_WINDOW_RECORD_H
#define YD_WINDOW_RECORD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { YD_CLOUD_WINDOW_MEMORY = 1, YD_CLOUD_WINDOW_X11 = 2 };

typedef struct yd_cloud_window {
  uint32_t kind;
  /* Memory windows: 0 hidden. A caller that hides or shows the window while
   * it is drawn into writes it with an atomic store (release), after changing
   * the window's place or size while it was hidden. */
  int32_t visible;
  /* Memory windows: where the window lies on the screen; its size is the
   * pixel buffer's. */
  int32_t left, top, right, bottom;
  uint32_t *pixels;
  int32_t stride; /* bytes per row */
  /* X11 windows. */
  void *display;
  unsigned long window;
  uint64_t presented;
} yd_cloud_window;

#ifdef __cplusplus
}
#endif

#endif
