#pragma once
// Command names the PTZ pages share.

#include <QString>

// The command of a lens button's PTZ type code (10 zoom in ... 15 iris
// close); empty for other codes.
inline QString lensCommandOf(int type)
{
    static const char *const cmds[] = {"Ptz_Cmd_ZoomAdd",  "Ptz_Cmd_ZoomMinus", "Ptz_Cmd_FocusMinus",
                                       "Ptz_Cmd_FocusAdd", "Ptz_Cmd_IrisAdd",   "Ptz_Cmd_IrisMinus"};
    return type >= 10 && type <= 15 ? QString::fromLatin1(cmds[type - 10]) : QString();
}

// Pad and lens commands go out only with a speed the devices accept.
inline bool ptzSpeedInRange(int speed) { return speed >= 0 && speed <= 100; }

// The part of a device's speed range the commands may carry: a slider over
// the device's whole range (1-255, say) would start above 100, where every
// pad and lens press is dropped without a word.
struct PtzSpeedSpan {
    int min, max;
};
inline PtzSpeedSpan ptzSpeedSpan(int min, int max)
{
    const int lo = min < 0 ? 0 : min > 100 ? 100 : min;
    const int hi = max < lo ? lo : max > 100 ? 100 : max;
    return {lo, hi};
}
