#pragma once
// Steps every session of the wrapper takes the same way.

#include "wrapper_context.h"

#include "ydplay.h"

#include <cstring>

namespace ydw {

// Hands the player the window it draws into, with the decoding choice and
// the names its log lines carry (`logName` may be null).
inline void set_player_window(YdPlayPort player, void *window, bool disableHardwareDecode, const char *logName,
                              uint32_t channel)
{
    YdPlayWndInfo wnd;
    std::memset(&wnd, 0, sizeof wnd);
    wnd.disable_hardware_decode = disableHardwareDecode ? 1 : 0;
    wnd.log_name = logName;
    wnd.channel = channel;
    YdPlaySetPlayWndEx(player, window, &wnd);
}

} // namespace ydw
