/* What a window handle given to the cloud library's streams points to on
 * this platform: the window record of the platform's window stand-in. */
#ifndef YD_CLOUD_WINDOW_H
#define YD_CLOUD_WINDOW_H

#include "window_record.h"

#endif
