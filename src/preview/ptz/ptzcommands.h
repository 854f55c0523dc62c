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
